#pragma once
// The song's one-letter commands.
#include "duriz/state.h"

#include <string>

namespace duriz {

// Performs the command named by komento; a character that names none does nothing.
void perform(Duriz& d, char komento);

// What the run passed over, as one line ("SONG.kpl line N: ... ignored (and K more ignored lines)"),
// or empty when nothing was.
std::string ignored_lines_note(const Duriz& d);

} // namespace duriz
