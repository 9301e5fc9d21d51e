#include "opl3/kernels.h"

#include "opl3/waves.h"

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's intrinsics start their unused results from themselves, which -Wmaybe-uninitialized takes for a fault.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#define FMKIT_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

namespace pc::opl3 {

bool have_avx512() {
    // FMKIT_OPL3_PLAIN=avx2 stops at the AVX2 kernels (the tests compare every level with the reference).
    const char* plain = std::getenv("FMKIT_OPL3_PLAIN");
    if (plain && *plain && *plain != '0') return false;
    return have_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}

namespace {

// A table of 256 16-bit entries held in eight registers: a lookup is four two-register permutes (64
// entries each, by the index's low six bits) and a choice among them by its bits 6 and 7, with no
// reads of memory: much faster than the gathers of the AVX2 kernels.
struct Table256 {
    __m512i r[8];
};

FMKIT_AVX512 inline Table256 load_table(const uint16_t* t) {
    Table256 x;
    for (int i = 0; i < 8; ++i) x.r[i] = _mm512_loadu_si512(t + 32 * i);
    return x;
}

FMKIT_AVX512 inline __m512i lookup(const Table256& t, __m512i idx) {
    const __m512i a = _mm512_permutex2var_epi16(t.r[0], idx, t.r[1]);
    const __m512i b = _mm512_permutex2var_epi16(t.r[2], idx, t.r[3]);
    const __m512i c = _mm512_permutex2var_epi16(t.r[4], idx, t.r[5]);
    const __m512i d = _mm512_permutex2var_epi16(t.r[6], idx, t.r[7]);
    const __mmask32 b6 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x40));
    const __mmask32 b7 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x80));
    return _mm512_mask_blend_epi16(b7, _mm512_mask_blend_epi16(b6, a, b), _mm512_mask_blend_epi16(b6, c, d));
}

struct SineTables {
    Table256 log_sine, exp;
};

// Wave 0 at 32 phases (only their low ten bits count) and levels, as wave<0> gives it: the quarter
// sine mirrored in the second quarter, its attenuation plus the level through the exponent step, the
// sign of the second half.
FMKIT_AVX512 inline __m512i sine_wave(const SineTables& t, __m512i ph, __m512i lv) {
    const __mmask32 mirror = _mm512_test_epi16_mask(ph, _mm512_set1_epi16(0x100));
    const __mmask32 neg = _mm512_test_epi16_mask(ph, _mm512_set1_epi16(0x200));
    const __m512i quarter = _mm512_mask_blend_epi16(mirror, ph, _mm512_xor_si512(ph, _mm512_set1_epi16(0xFF)));
    const __m512i l = _mm512_min_epi16(_mm512_add_epi16(lookup(t.log_sine, quarter), lv),
                                       _mm512_set1_epi16(kSilentLevel));
    const __m512i mag = _mm512_srlv_epi16(lookup(t.exp, l), _mm512_srli_epi16(l, 8));
    return _mm512_mask_sub_epi16(mag, neg, _mm512_set1_epi16(-1), mag); // ~mag where negative
}

FMKIT_AVX512 inline SineTables sine_tables(const Tables& tab) {
    return {load_table(tab.log_sine), load_table(tab.exp_mantissa)};
}

} // namespace

FMKIT_AVX512 void loud_sine_avx512(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src, const int16_t* lv,
                                   int16_t* o, int m) {
    const SineTables st = sine_tables(tab);
    const __m512i lanes = _mm512_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    __m512i lo = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(p)),
                                  _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(d)), lanes));
    const __m512i step16 = _mm512_set1_epi32(static_cast<int>(d * 16));
    __m512i hi = _mm512_add_epi32(lo, step16);
    const __m512i step32 = _mm512_set1_epi32(static_cast<int>(d * 32));
    for (int t = 0; t < m; t += 32) {
        // the last round reads and writes only the samples that are there
        const __mmask32 k = m - t >= 32 ? ~__mmask32{0} : (__mmask32{1} << (m - t)) - 1;
        __m512i ph = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_srli_epi32(lo, 9))),
                                        _mm512_cvtepi32_epi16(_mm512_srli_epi32(hi, 9)), 1);
        if (src) ph = _mm512_add_epi16(ph, _mm512_maskz_loadu_epi16(k, src + t));
        const __m512i out = sine_wave(st, ph, _mm512_maskz_loadu_epi16(k, lv + t));
        _mm512_mask_storeu_epi16(o + t, k, out);
        lo = _mm512_add_epi32(lo, step32);
        hi = _mm512_add_epi32(hi, step32);
    }
}

} // namespace pc::opl3

#else // no AVX-512 here: the plain loops under the same names

namespace pc::opl3 {

bool have_avx512() { return false; }

void loud_sine_avx512(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src, const int16_t* lv, int16_t* o,
                      int m) {
    loud_sine_avx2(tab, p, d, src, lv, o, m); // the best this processor has
}

} // namespace pc::opl3

#endif
