#pragma once
// The mouse driver's state: visibility counter, ranges, position and buttons.
#include <cstdint>

namespace pc {

struct Mouse {
    bool present = true;      // a host without a pointer device clears it
    int visibility = -1;      // the pointer shows while this is 0
    int16_t x = 0, y = 0;
    int16_t min_x = 0, max_x = 639, min_y = 0, max_y = 479;
    uint8_t buttons = 0;      // bit 0 left, bit 1 right
    uint32_t status_reads = 0; // how often the program asked for position and buttons

    void show() { if (visibility < 0) ++visibility; }
    void hide() { --visibility; }
    bool visible() const { return visibility == 0; }
    void set_x_range(int16_t lo, int16_t hi);
    void set_y_range(int16_t lo, int16_t hi);
    // Moves the pointer, held within the ranges.
    void move_to(int x, int y);
};

} // namespace pc
