#pragma once
// Machine time: the count of output samples rendered so far.
#include <cstdint>

namespace pc {

struct Clock {
    uint32_t rate = 48000;
    uint64_t samples = 0;

    // The BIOS timer tick count at 0040:006C, 1193182 / 65536 ticks a second.
    uint32_t bios_ticks() const {
        return static_cast<uint32_t>(samples * 1193182ull / 65536ull / rate);
    }
    double ms() const { return samples * 1000.0 / rate; }
    // A moment given in milliseconds, as a sample count: none before 0 (or for no number at all), and
    // "never" (2^62 samples, some hundred thousand years, which a sum with the clock cannot wrap) for
    // one beyond it.
    uint64_t samples_at_ms(double ms) const {
        constexpr double kNever = 4611686018427387904.0; // 2^62
        double s = ms * rate / 1000.0 + 0.5;
        if (!(s >= 0)) return 0;
        return s >= kNever ? static_cast<uint64_t>(kNever) : static_cast<uint64_t>(s);
    }
};

} // namespace pc
