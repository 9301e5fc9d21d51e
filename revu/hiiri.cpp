#include "revu/hiiri.h"

#include "platform/mouse_driver.h"

namespace revu {

void asetaXrajat(pc::Machine& m, int16_t low, int16_t hi) { pc::mouse_x_range(m, low, hi); }
void asetaYrajat(pc::Machine& m, int16_t low, int16_t hi) { pc::mouse_y_range(m, low, hi); }

bool vasennappi(pc::Machine& m) {
    int16_t x, y;
    uint8_t b;
    pc::mouse_status(m, x, y, b);
    return (b & 1) != 0;
}

void naytahiiri(pc::Machine& m) { pc::mouse_show(m); }
void piilotahiiri(pc::Machine& m) { pc::mouse_hide(m); }

// Only the key test and the button test look for new input; the position read that follows them
// belongs to the key or the press they found.
void lueXY(pc::Machine& m, int16_t& x, int16_t& y) { pc::mouse_position(m, x, y); }

void asetaXY(pc::Machine& m, int16_t x, int16_t y) { pc::mouse_set_position(m, x, y); }

} // namespace revu
