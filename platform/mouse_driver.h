#pragma once
// The mouse driver's services as a program calls them (functions 1-4, 7 and 8). Without a pointer
// device they do nothing and report no button down.
#include "platform/machine.h"

#include <cstdint>

namespace pc {

void mouse_show(Machine& m);                                            // 1
void mouse_hide(Machine& m);                                            // 2
// 3: lets the host deliver input first, then reports position and buttons (bit 0 left).
void mouse_status(Machine& m, int16_t& x, int16_t& y, uint8_t& buttons);
// 3 for the position alone: where the pointer was at the last look for input. No new input is
// taken, so a read that belongs to a key or a press sees the pointer where that key or press found it.
void mouse_position(const Machine& m, int16_t& x, int16_t& y);
void mouse_set_position(Machine& m, int16_t x, int16_t y);              // 4
void mouse_x_range(Machine& m, int16_t lo, int16_t hi);                 // 7
void mouse_y_range(Machine& m, int16_t lo, int16_t hi);                 // 8

} // namespace pc
