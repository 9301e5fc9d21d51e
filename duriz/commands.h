#pragma once
// The song's one-letter commands.
#include "duriz/state.h"

namespace duriz {

// Performs the command named by komento; a character that names none does nothing.
void perform(Duriz& d, char komento);

} // namespace duriz
