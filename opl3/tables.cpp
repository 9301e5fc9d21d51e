#include "opl3/tables.h"

#include <cmath>

namespace pc::opl3 {
namespace {

Tables build() {
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        t.log_sine[i] = static_cast<uint16_t>(std::lround(-std::log2(std::sin((i + 0.5) * M_PI / 512.0)) * 256.0));
        t.exp_mantissa[i] = static_cast<uint16_t>(2 * std::lround(1024.0 * std::exp2((255 - i) / 256.0)));
    }
    for (int p = 0; p < 1024; ++p) {
        int q = p & 0xFF;
        int att = t.log_sine[(p & 0x100) ? q ^ 0xFF : q];
        t.sine32[p] = static_cast<int16_t>(att | ((p & 0x200) ? 0x8000 : 0));
        t.sine_at[p] = static_cast<uint16_t>(att + ((p & 0x200) ? kSineLevels : 0));
    }
    for (int sum = 0; sum < kSineLevels; ++sum) {
        const int l = sum < 0xC00 ? sum : 0xC00;
        t.signed_level[sum] = static_cast<int16_t>(t.exp_mantissa[l & 0xFF] >> (l >> 8));
        t.signed_level[kSineLevels + sum] = static_cast<int16_t>(~t.signed_level[sum]);
    }
    return t;
}

} // namespace

const Tables& tables() {
    static const Tables t = build();
    return t;
}

int key_scale_level(int fnum_high) {
    if (fnum_high == 0) return 0;
    // 8 steps an octave below the top, rounded up: 64 + 8 log2(n / 16).
    return static_cast<int>(std::ceil(64.0 + 8.0 * std::log2(fnum_high / 16.0) - 1e-9));
}

} // namespace pc::opl3
