#pragma once
// The parameter panel: labels, a bar per parameter growing down from y 300, the two key-scale-level
// bars, and a press in the panel band setting the parameter of the column under the pointer.
#include "revu/state.h"

#include <cstdint>

namespace revu {

void parametritekstit(Revu& e);
// Every bar from the state, then the key-scale-level bars; ends by showing the pointer.
void parametrit(Revu& e);
void kslparam(Revu& e);
// A press at (xkoord, ykoord) with 300 <= ykoord < 380 and 0 <= xkoord <= 639.
void vaihda(Revu& e, int16_t xkoord, int16_t ykoord);

// What a press at x in the panel band changes: column field (0 Mul .. 6 Eff) of the modulator
// (x 0..279) or the carrier (x 320..599), or the feedback byte (x 280..319); x 600..639 holds no
// parameter.
struct PanelTarget {
    enum Kind { None, Modulator, Feedback, Carrier } kind;
    int field; // of an operator
};
PanelTarget panel_target(int xkoord);
// The value a press at ykoord (300..379) gives: 0..15, or the level bits 0..63 for Vol.
uint8_t panel_value(const PanelTarget& t, int ykoord);
// The target's value now: the field, the level bits of Vol, the feedback byte; 0 for None.
uint8_t panel_current(const State& s, const PanelTarget& t);

// Draws one bar of a column: x..x+15, from y 300 down by len pixels, solid in colour.
void pylvas(Revu& e, int x, int len, int colour);
// Blacks out a column's bar area x..x+15, y 300..380.
void tyhjenna_sarake(Revu& e, int x);

} // namespace revu
