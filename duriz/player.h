#pragma once
// The player's run: start-up, the command loop over the song file, shutdown.
#include "duriz/state.h"

#include <string>

namespace duriz {

// Calibrates the delay, sets up the screen and the chip, opens argument + ".kpl", reads the mixer,
// switches to OPL3 mode and shows the volume.
void kaynnistys(Duriz& d, const std::string& argument);
// One pass of the command loop: a key, one command character and its command, the pass counter.
// False when the loop ends instead (end of the song or Esc).
bool kierros(Duriz& d);
// Closes the song, returns to the text screen, puts the volume back, leaves OPL3 mode, resets the chip.
void lopetus(Duriz& d);
// The whole run; a failure leaves it as a pc::RuntimeError.
void soita(Duriz& d, const std::string& argument);

} // namespace duriz
