#include "opl3/kernels.h"

#include "opl3/waves.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
// reads of memory. This processor's gathers are much slower.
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

namespace {

// Up to 16 chains, one a lane: their feedback is still a chain of samples, but one for all of them.
FMKIT_AVX512 void chains16(const SineTables& st, Chain* c, int n, int m) {
    alignas(64) int32_t p[16] = {}, d[16] = {};
    alignas(64) int16_t sh[32] = {}, last[32] = {}, before[32] = {};
    alignas(32) int16_t lv[kSpan][16], out[kSpan][16];
    static const int16_t kNoLevels[kSpan] = {};
    for (int k = 0; k < 16; ++k) {
        const int16_t* from = k < n ? c[k].lv : kNoLevels;
        for (int t = 0; t < m; ++t) lv[t][k] = from[t];
    }
    for (int k = 0; k < n; ++k) {
        p[k] = static_cast<int32_t>(c[k].p), d[k] = static_cast<int32_t>(c[k].d);
        sh[k] = static_cast<int16_t>(c[k].sh), last[k] = c[k].o[-1], before[k] = c[k].o[-2];
    }
    __m512i phase = _mm512_load_si512(p);
    const __m512i step = _mm512_load_si512(d), shift = _mm512_load_si512(sh);
    __m512i a = _mm512_load_si512(last), b = _mm512_load_si512(before);
    for (int t = 0; t < m; ++t) {
        phase = _mm512_add_epi32(phase, step);
        const __m512i base = _mm512_castsi256_si512(_mm512_cvtepi32_epi16(_mm512_srli_epi32(phase, 9)));
        const __m512i ph = _mm512_add_epi16(base, _mm512_srav_epi16(_mm512_add_epi16(a, b), shift));
        const __m512i o = sine_wave(st, ph, _mm512_castsi256_si512(_mm256_load_si256(reinterpret_cast<const __m256i*>(lv[t]))));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out[t]), _mm512_castsi512_si256(o));
        b = a;
        a = o;
    }
    for (int k = 0; k < n; ++k) {
        c[k].p += c[k].d * static_cast<uint32_t>(m);
        for (int t = 0; t < m; ++t) c[k].o[t] = out[t][k];
    }
}

} // namespace

FMKIT_AVX512 void loud_chains_avx512(const Tables& tab, Chain* c, int n, int m) {
    const SineTables st = sine_tables(tab);
    for (int g = 0; g < n; g += 16) chains16(st, c + g, std::min(16, n - g), m);
}

} // namespace pc::opl3

#else // no AVX-512 here: the plain loops under the same names

namespace pc::opl3 {

bool have_avx512() { return false; }

void loud_sine_avx512(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src, const int16_t* lv, int16_t* o,
                      int m) {
    if (src) loud<0, true>(tab, p, d, src, lv, o, m);
    else loud<0, false>(tab, p, d, nullptr, lv, o, m);
}

void loud_chains_avx512(const Tables& tab, Chain* c, int n, int m) { loud_chains<0>(tab, c, n, m); }

} // namespace pc::opl3

#endif
