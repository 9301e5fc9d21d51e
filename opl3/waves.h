#pragma once
// An operator's output: its waveform at a 10-bit phase, attenuated by its envelope level, through the
// chip's log-sine and exponent steps.
#include "opl3/tables.h"

#include <algorithm>
#include <cstdint>

namespace pc::opl3 {

// Level at which an operator's output has no magnitude left, only its sign: 0x180 attenuation, times 8.
inline constexpr int kSilentLevel = 0xC00;
inline constexpr int kMute = 0x1000; // the attenuation of a wave's flat parts

// Wave wf at phase with level (attenuation * 8, at most kSilentLevel): 0 (silence) .. +-4084.
template <int WF>
inline int16_t wave(const Tables& t, int phase, int level) {
    phase &= 0x3FF;
    if constexpr (WF == 0) return t.signed_level[t.sine_at[phase] + level]; // the common case, from its own tables
    const int quarter = phase & 0xFF;
    const int sine = t.log_sine[(phase & 0x100) ? quarter ^ 0xFF : quarter]; // sine mirrored in its 2nd quarter
    const int half = -((phase >> 9) & 1);                                     // -1 in the second half
    int att = 0, neg = 0;
    if constexpr (WF == 1) att = half ? kMute : sine;                         // half sine
    if constexpr (WF == 2) att = sine;                                        // absolute sine
    if constexpr (WF == 3) att = (phase & 0x100) ? kMute : t.log_sine[quarter]; // pulse sine
    if constexpr (WF == 4 || WF == 5) {                                       // even sines, at double speed
        const int fast = (phase << 1) & 0xFF;
        att = half ? kMute : t.log_sine[(phase & 0x80) ? fast ^ 0xFE : fast];
        if constexpr (WF == 4) neg = -((phase & 0x300) == 0x100);
    }
    if constexpr (WF == 6) neg = half;                                        // square
    if constexpr (WF == 7) att = (half ? (phase & 0x1FF) ^ 0x1FF : phase) << 3, neg = half; // log-saw
    const int l = std::min(att + level, kSilentLevel);
    return static_cast<int16_t>((t.exp_mantissa[l & 0xFF] >> (l >> 8)) ^ neg);
}

inline int16_t wave_any(const Tables& t, int wf, int phase, int level) {
    switch (wf) {
    case 0: return wave<0>(t, phase, level);
    case 1: return wave<1>(t, phase, level);
    case 2: return wave<2>(t, phase, level);
    case 3: return wave<3>(t, phase, level);
    case 4: return wave<4>(t, phase, level);
    case 5: return wave<5>(t, phase, level);
    case 6: return wave<6>(t, phase, level);
    default: return wave<7>(t, phase, level);
    }
}

// Where a silent wave is negative: (phase & mask) == value. Waves 0, 6, 7 in their second half, wave
// 4 in its second quarter; the others never (mask 0 and value 1 match nothing).
struct SignRule {
    int mask, value;
};
inline SignRule sign_rule(int wf) {
    if (wf == 4) return {0x300, 0x100};
    if (wf == 0 || wf >= 6) return {0x200, 0x200};
    return {0, 1};
}

} // namespace pc::opl3
