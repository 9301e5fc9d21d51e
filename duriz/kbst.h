#pragma once
// Timing and keyboard on machine time: the calibrated delay (one delay_atom lets one sample pass) and
// the BIOS keyboard.
#include "duriz/state.h"

#include <cstdint>

namespace duriz {

void delay_atom(Duriz& d);
// Counts the delay_atom calls that fit into one whole BIOS tick into delayfactor.
void inidelay(Duriz& d);
// Waits round(ms * delayfactor / 55) atoms, rendered as one block; nothing for ms <= 0.
void delay(Duriz& d, int16_t ms);
// The next key: its scan code for the grey keys (character E0h), else its character (0 for F keys).
uint8_t readkey(Duriz& d);
// A key is waiting; it stays in the buffer.
bool keypressed(Duriz& d);

} // namespace duriz
