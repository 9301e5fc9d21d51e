#pragma once
// The two staves and the notes written on them.
#include "duriz/state.h"

#include <cstdint>
#include <string>

namespace duriz {

// The ten staff lines and the label "Rivi:".
void viivasto(Duriz& d);
// Note token n of channel i, duration kesto, at the current x.
void piirra_nuotti(Duriz& d, const std::string& n, int i, int16_t kesto);

} // namespace duriz
