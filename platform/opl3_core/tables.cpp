#include "platform/opl3_core/tables.h"

#include <cmath>

namespace pc::opl3 {
namespace {

// -log2 of the first quarter of a sine, sampled at the middle of 256 steps, in 1/256 units.
int log_sine(int i) {
    double s = std::sin((i + 0.5) * M_PI / 512.0);
    return static_cast<int>(std::lround(-std::log2(s) * 256.0));
}

// One waveform's (attenuation, sign) at a 10-bit phase.
int16_t wave_entry(int wf, int phase) {
    constexpr int kSilent = 0x1000;
    const bool second_half = phase & 0x200;
    const bool falling = phase & 0x100; // second quarter of a half: the sine mirrored
    const int quarter = phase & 0xFF;
    const int sine = log_sine(falling ? quarter ^ 0xFF : quarter);
    // The doubled-speed waves (4, 5) run a whole sine period in the first half.
    const int fast = (phase << 1) & 0xFF;
    const int fast_sine = log_sine((phase & 0x80) ? fast ^ 0xFE : fast);
    int att = 0;
    bool negative = false;
    switch (wf) {
    case 0: att = sine; negative = second_half; break;                    // sine
    case 1: att = second_half ? kSilent : sine; break;                    // half sine
    case 2: att = sine; break;                                            // absolute sine
    case 3: att = falling ? kSilent : log_sine(quarter); break;           // pulse sine
    case 4: att = second_half ? kSilent : fast_sine; negative = (phase & 0x300) == 0x100; break; // even sine
    case 5: att = second_half ? kSilent : fast_sine; break;               // absolute even sine
    case 6: att = 0; negative = second_half; break;                       // square
    default: {                                                             // log-saw
        int p = second_half ? (phase & 0x1FF) ^ 0x1FF : phase;
        att = p << 3;
        negative = second_half;
    }
    }
    return static_cast<int16_t>(att | (negative ? 0x8000 : 0));
}

Tables build() {
    Tables t{};
    for (int wf = 0; wf < 8; ++wf)
        for (int p = 0; p < 1024; ++p) t.wave[wf][p] = wave_entry(wf, p);
    for (int i = 0; i < 256; ++i)
        t.exp_mantissa[i] = static_cast<uint16_t>(2 * std::lround(1024.0 * std::exp2((255 - i) / 256.0)));
    return t;
}

} // namespace

const Tables& tables() {
    static const Tables t = build();
    return t;
}

int multiplier_halves(int mult) {
    static constexpr uint8_t kRounded[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
    return mult == 0 ? 1 : 2 * kRounded[mult];
}

int key_scale_level(int fnum_high) {
    if (fnum_high == 0) return 0;
    // 8 steps an octave below the top, rounded up: 64 + 8 log2(n / 16).
    return static_cast<int>(std::ceil(64.0 + 8.0 * std::log2(fnum_high / 16.0) - 1e-9));
}

} // namespace pc::opl3
