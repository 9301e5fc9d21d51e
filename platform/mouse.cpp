#include "platform/mouse.h"

#include <algorithm>

namespace pc {

void Mouse::set_x_range(int16_t lo, int16_t hi) {
    min_x = std::min(lo, hi);
    max_x = std::max(lo, hi);
    move_to(x, y);
}

void Mouse::set_y_range(int16_t lo, int16_t hi) {
    min_y = std::min(lo, hi);
    max_y = std::max(lo, hi);
    move_to(x, y);
}

void Mouse::move_to(int nx, int ny) {
    x = static_cast<int16_t>(std::clamp<int>(nx, min_x, max_x));
    y = static_cast<int16_t>(std::clamp<int>(ny, min_y, max_y));
}

} // namespace pc
