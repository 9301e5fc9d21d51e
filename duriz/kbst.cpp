#include "duriz/kbst.h"

#include <cmath>

namespace duriz {
namespace {

uint8_t tick_low_byte(const Duriz& d) { return static_cast<uint8_t>(d.pc.clock.bios_ticks()); }

} // namespace

void delay_atom(Duriz& d) { d.pc.pass(1); }

void inidelay(Duriz& d) {
    d.delayfactor = 0;
    uint8_t b = tick_low_byte(d);
    // Polling the tick lets machine time go on as well, one sample a look.
    while (tick_low_byte(d) == b) d.pc.pass(1);
    b = static_cast<uint8_t>(b + 1);
    while (tick_low_byte(d) == b) {
        ++d.delayfactor;
        delay_atom(d);
    }
}

void delay(Duriz& d, int16_t ms) {
    d.pc.trace.delay(ms);
    // Widened past 32 bits: a product the calibration never yields on a DOS machine is still exact here.
    int64_t p = static_cast<int64_t>(ms) * d.delayfactor;
    long long count = std::llround(static_cast<double>(p) / 55.0);
    if (count < 1) return;
    d.pc.pass(static_cast<uint64_t>(count));
}

uint8_t readkey(Duriz& d) {
    while (!keypressed(d)) d.pc.pass(1);
    pc::Key k = d.pc.keys.pop();
    return k.ch == 0xE0 ? k.scan : k.ch;
}

bool keypressed(Duriz& d) {
    d.pc.poll();
    return d.pc.keys.waiting();
}

} // namespace duriz
