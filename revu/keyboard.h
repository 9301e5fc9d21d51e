#pragma once
// The piano keyboard across the screen in the band y 100..180, and the pitch of a press on it.
#include "revu/state.h"

#include <cstdint>

namespace revu {

// Clears the screen and draws 32 white keys and 23 black keys over them.
void koskettimet(Revu& e);
// Sets oktaavi (2..6) and f_luku from a press at (xkoord, ykoord) in the keyboard band.
void nuotti2fo(State& s, int16_t xkoord, int16_t ykoord);

} // namespace revu
