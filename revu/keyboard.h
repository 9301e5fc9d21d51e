#pragma once
// The piano keyboard across the screen in the band y 100..180, and the pitch of a press on it.
#include "revu/state.h"

#include <cstdint>

namespace revu {

// Clears the screen and draws 32 white keys and 23 black keys over them.
void koskettimet(Revu& e);
// Sets oktaavi (2..6) and f_luku from a press at (xkoord, ykoord) in the keyboard band.
void nuotti2fo(State& s, int16_t xkoord, int16_t ykoord);

// The key a press at (x, y) in the keyboard band plays: its note (0 C .. 11 B) and block, and the
// F-number nuotti2fo gives.
struct PianoKey {
    int note;
    uint8_t oktaavi;
    uint16_t f_luku;
};
PianoKey key_at(int x, int y);

} // namespace revu
