#include "opl3/kernels.h"

#include "opl3/waves.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace pc::opl3 {

bool have_avx2() {
    // FMKIT_OPL3_PLAIN=1 keeps to the plain loops (the tests compare both with the reference).
    const char* plain = std::getenv("FMKIT_OPL3_PLAIN");
    if (plain && *plain && *plain != '0' && std::strcmp(plain, "avx2") != 0) return false;
    return __builtin_cpu_supports("avx2");
}

namespace {

// n / ratio for 8 lanes, truncated towards zero, as |n| * mul >> shift.
__attribute__((target("avx2"))) inline __m256i divide8(__m256i n, __m256i mul, __m128i shift) {
    const __m256i sign = _mm256_srai_epi32(n, 31);
    const __m256i mag = _mm256_sub_epi32(_mm256_xor_si256(n, sign), sign);
    const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(mag, mul), shift);
    const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(mag, 32), mul), shift);
    const __m256i q = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
    return _mm256_sub_epi32(_mm256_xor_si256(q, sign), sign);
}

// The 16-bit pairs at the byte offsets bytes of lo's 16 bytes (the low four lanes) and of hi's.
__attribute__((target("avx2"))) inline __m256i pairs8(const int16_t* lo, const int16_t* hi, __m256i bytes) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo));
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1), bytes);
}

} // namespace

__attribute__((target("avx2"))) void resample_avx2(const Resampling& r, const int16_t* in_l, const int16_t* in_r,
                                                   int q, int32_t c, int16_t* lr, int n) {
    const __m256i mulv = _mm256_set1_epi32(static_cast<int>(r.mul)), ratio = _mm256_set1_epi32(r.ratio);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m128i sh = _mm_cvtsi32_si128(r.shift);
    const __m256i before = _mm256_set1_epi32(q - 1);
    // Four frames read at most 7 samples in a row where a frame takes at most 1.6 (a ratio of 640
    // and more: output rates from 31 kHz), within one 16-byte load.
    const bool near = r.ratio >= 640;
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,
                                            0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m256i pair_bytes = _mm256_set1_epi32(0x03020100);
    // Each frame's take and weight w, the remainder of its count: from one division, then stepped
    // eight frames at a time by 8192 = k8 ratio + r8, w carrying into the take where it reaches ratio.
    const __m256i count = _mm256_add_epi32(_mm256_set1_epi32(c), _mm256_setr_epi32(0, 1024, 2048, 3072, 4096, 5120, 6144, 7168));
    __m256i take = divide8(count, mulv, sh); // counts are never negative
    __m256i w = _mm256_sub_epi32(count, _mm256_mullo_epi32(take, ratio));
    const int32_t k8 = 8 * 1024 / r.ratio;
    const __m256i k8v = _mm256_set1_epi32(k8), r8v = _mm256_set1_epi32(8 * 1024 - k8 * r.ratio);
    const __m256i ratio_less = _mm256_set1_epi32(r.ratio - 1);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        bool filled = false;
        // Where the gathers are needed, eight frames that read only equal samples are those samples:
        // an interpolation between two equal values is exact. (Most of a rest's frames.)
        if (!near) {
            const int first = _mm256_cvtsi256_si32(take), last = _mm256_extract_epi32(take, 7);
            const int a = q + first - 1, len = last - first + 2; // in[a .. a + len) are read
            const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in_l + a));
            const __m256i rr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in_r + a));
            const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi16(l, _mm256_set1_epi16(in_l[a])),
                                                  _mm256_cmpeq_epi16(rr, _mm256_set1_epi16(in_r[a])));
            const uint32_t need = len >= 16 ? ~0u : (1u << (2 * len)) - 1;
            if (len <= 16 && (static_cast<uint32_t>(_mm256_movemask_epi8(same)) & need) == need) {
                const uint32_t frame = static_cast<uint16_t>(in_l[a]) | uint32_t{static_cast<uint16_t>(in_r[a])} << 16;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(lr + 2 * j), _mm256_set1_epi32(static_cast<int>(frame)));
                filled = true;
            }
        }
        if (!filled) {
            // the weights as int16 pairs (ratio - w, w), for the pairs of samples in[at - 1], in[at]
            const __m256i aw = _mm256_or_si256(_mm256_and_si256(_mm256_sub_epi32(ratio, w), low16), _mm256_slli_epi32(w, 16));
            __m256i pl, pr;
            if (near) {
                // Frames 0-3 read within the 8 samples from frame 0's in[at - 1], frames 4-7 within those
                // from frame 4's: two loads and a byte shuffle each, in place of the gathers.
                const int a = q + _mm256_cvtsi256_si32(take) - 1, a4 = q + _mm256_extract_epi32(take, 4) - 1;
                const __m256i off = _mm256_slli_epi32(_mm256_sub_epi32(take, _mm256_shuffle_epi32(take, 0)), 1);
                const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(off, spread), pair_bytes);
                pl = pairs8(in_l + a, in_l + a4, bytes), pr = pairs8(in_r + a, in_r + a4, bytes);
            } else {
                const __m256i idx = _mm256_add_epi32(before, take);
                pl = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in_l), idx, 2);
                pr = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in_r), idx, 2);
            }
            const __m256i ql = divide8(_mm256_madd_epi16(pl, aw), mulv, sh);
            const __m256i qr = divide8(_mm256_madd_epi16(pr, aw), mulv, sh);
            const __m256i frames = _mm256_or_si256(_mm256_and_si256(ql, low16), _mm256_slli_epi32(qr, 16));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lr + 2 * j), frames);
        }
        w = _mm256_add_epi32(w, r8v);
        const __m256i carry = _mm256_cmpgt_epi32(w, ratio_less); // -1 where w reached ratio
        w = _mm256_sub_epi32(w, _mm256_and_si256(carry, ratio));
        take = _mm256_sub_epi32(_mm256_add_epi32(take, k8v), carry);
    }
    resample(r, in_l, in_r, q, c + 1024 * j, lr + 2 * j, n - j);
}

__attribute__((target("avx2"))) void mix_faint_avx2(int16_t base, const int16_t* const* src, const int16_t* w,
                                                    int n, int16_t* o, int m) {
    int t = 0;
    for (; t + 16 <= m; t += 16) {
        __m256i sum = _mm256_set1_epi16(base);
        for (int k = 0; k < n; ++k) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[k] + t));
            sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(x, _mm256_set1_epi16(w[k])));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + t), sum);
    }
    mix_faint_plain(base, src, w, n, o, m, t);
}

__attribute__((target("avx2"))) void loud_sine_avx2(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src,
                                                    const int16_t* lv, int16_t* o, int m) {
    const __m256i lanes = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    __m256i phase = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(p)),
                                     _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(d)), lanes));
    const __m256i step8 = _mm256_set1_epi32(static_cast<int>(d * 8));
    const __m256i mask10 = _mm256_set1_epi32(0x3FF), mask13 = _mm256_set1_epi32(0x1FFF);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    int t = 0;
    for (; t + 8 <= m; t += 8) {
        __m256i ph = _mm256_srli_epi32(phase, 9);
        if (src) ph = _mm256_add_epi32(ph, _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t))));
        ph = _mm256_and_si256(ph, mask10);
        const __m256i entry = _mm256_i32gather_epi32(tab.sine32, ph, 4);
        const __m256i level = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lv + t)));
        const __m256i sum = _mm256_add_epi32(_mm256_and_si256(entry, mask13), level);
        // 16-bit entries read 32 bits at a time: the low half is the one asked for (the last has one after it)
        const __m256i mag = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(tab.signed_level), sum, 2), low16);
        const __m256i out = _mm256_xor_si256(mag, _mm256_srai_epi32(entry, 15));
        const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + t), packed);
        phase = _mm256_add_epi32(phase, step8);
    }
    for (; t < m; ++t) {
        const int ph = static_cast<int>((p + d * static_cast<uint32_t>(t + 1)) >> 9) + (src ? src[t] : 0);
        o[t] = wave<0>(tab, ph, lv[t]);
    }
}

} // namespace pc::opl3

#else // no AVX2 here: the plain loops under the same names

namespace pc::opl3 {

bool have_avx2() { return false; }

void resample_avx2(const Resampling& r, const int16_t* in_l, const int16_t* in_r, int q, int32_t c, int16_t* lr,
                   int n) {
    resample(r, in_l, in_r, q, c, lr, n);
}

void mix_faint_avx2(int16_t base, const int16_t* const* src, const int16_t* w, int n, int16_t* o, int m) {
    mix_faint_plain(base, src, w, n, o, m);
}

void loud_sine_avx2(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src, const int16_t* lv, int16_t* o,
                    int m) {
    if (src) loud<0, true>(tab, p, d, src, lv, o, m);
    else loud<0, false>(tab, p, d, nullptr, lv, o, m);
}

} // namespace pc::opl3

#endif
