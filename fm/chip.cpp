#include "fm/chip.h"

namespace fm {

void osoiteviive(Chip& c) {
    for (int i = 0; i < c.waits.osoiteviive; ++i) c.bus.in(0x388);
}

void dataviive(Chip& c) {
    for (int i = 0; i < c.waits.dataviive; ++i) c.bus.in(0x388);
}

void sb_in(Chip& c, uint8_t reg, uint8_t data) {
    c.bus.out(0x388, reg);
    osoiteviive(c);
    c.bus.out(0x389, data);
    dataviive(c);
}

void sb_reset(Chip& c) {
    for (int r = 0x01; r <= 0xF5; ++r) sb_in(c, static_cast<uint8_t>(r), 0);
}

uint8_t kanava_offset(int numero) {
    static const uint8_t kOffsets[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    // Only 1..9 is ever asked for; anything else gets channel 1's offset.
    return numero >= 1 && numero <= 9 ? kOffsets[numero - 1] : 0x00;
}

void opl3_mode(Chip& c, bool on) {
    c.bus.out(0x38A, 5);
    osoiteviive(c);
    c.bus.out(0x389, on ? 1 : 0);
    dataviive(c);
}

} // namespace fm
