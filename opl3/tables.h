#pragma once
// Constant tables of the FM chip, built from their definitions when first needed.
#include <cstdint>

namespace pc::opl3 {

// The largest log-sine attenuation is 2137; levels go up to 0xC00.
inline constexpr int kSineLevels = 2138 + 0xC00;

struct Tables {
    // -log2 of the first quarter of a sine at the middle of each of 256 steps, in 1/256 units.
    uint16_t log_sine[256];
    // Mantissa of the log-to-linear step for the low 8 bits of a level: 2 * round(1024 * 2^((255 - i) / 256)).
    uint16_t exp_mantissa[256];
    // The whole sine (wave 0) per 10-bit phase, for the AVX2 kernels' gathers: attenuation in bits 0-12,
    // negative where the wave is.
    int32_t sine32[1024];
    // Wave 0 in one read of each: sine_at[phase] is the attenuation, plus kSineLevels in the negative
    // half, and signed_level[sine_at[phase] + level] the output. The first half is the magnitude for an
    // attenuation plus a level, exp_mantissa[l & 0xFF] >> (l >> 8) for l = min(sum, kSilentLevel) over
    // every sum the two can make (the AVX2 kernels gather it); the second its complement.
    uint16_t sine_at[1024];
    int16_t signed_level[2 * kSineLevels];
};

const Tables& tables();

// The frequency multiplier in halves: 1/2, 1 .. 10, 10, 12, 12, 15, 15.
inline int multiplier_halves(int mult) {
    constexpr uint8_t kHalves[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    return kHalves[mult & 15];
}
// Key-scale attenuation of an F-number's top four bits at octave 8, in 1/16 of the envelope's 0.75 dB step.
int key_scale_level(int fnum_high);

// Envelope increments: the chip steps an envelope on a pattern of eight timer phases per rate's two low bits.
// Below rate 52 a step is 0 or 1 (set bits of kSlowSteps); from 52 up it is 1 or 2 (set bits of kFastSteps add 1).
inline constexpr uint8_t kSlowSteps[4] = {0xAA, 0xBA, 0xEE, 0xFE};
inline constexpr uint8_t kFastSteps[4] = {0x00, 0x03, 0x33, 0x3F};

} // namespace pc::opl3
