#pragma once
// The operators' inner loops over a span: silent ones (only the sign of the wave shows), loud ones, and
// the chains of operators fed back on themselves. The loud sine also as vector code, chosen at run
// time where the processor has it: it gives exactly the samples of the plain loop.
#include "opl3/state.h"
#include "opl3/tables.h"
#include "opl3/waves.h"

#include <algorithm>
#include <cstdint>

namespace pc::opl3 {

inline constexpr int kSpan = 256; // chip samples rendered together, at most
inline constexpr int kLoudSpan = 256; // while an operator sounds: long spans share out the set-up of every slot

// The processor runs the AVX2 kernels (and FMKIT_OPL3_PLAIN does not ask for the plain ones).
bool have_avx2();
// And the AVX-512 ones (F, BW and VL; FMKIT_OPL3_PLAIN=avx2 stops at AVX2).
bool have_avx512();

// The resampler's frames 0..n-1 of a chunk: frame j has the count c + 1024 j, of which T = count / ratio
// more samples are taken after in[q], and interpolates between in[q + T - 1] and in[q + T] with weights
// ratio - w and w, w = count - T * ratio. Every division by ratio is n * mul >> shift (exact there).
struct Resampling {
    int ratio;
    uint32_t mul;
    int shift;
    int32_t divide(int32_t n) const {
        const uint32_t sign = static_cast<uint32_t>(n >> 31);
        const uint64_t mag = (static_cast<uint32_t>(n) ^ sign) - sign;
        return static_cast<int32_t>((static_cast<uint32_t>((mag * mul) >> shift) ^ sign) - sign);
    }
};

inline void resample(const Resampling& r, const int16_t* in_l, const int16_t* in_r, int q, int32_t c, int16_t* lr,
                     int n) {
    // take and w stepped frame by frame: 1024 = k1 ratio + r1, w carrying into take at ratio
    int32_t take = r.divide(c), w = c - take * r.ratio;
    const int32_t k1 = 1024 / r.ratio, r1 = 1024 - k1 * r.ratio;
    for (int j = 0; j < n; ++j) {
        const int32_t a = r.ratio - w;
        const int at = q + take;
        lr[2 * j] = static_cast<int16_t>(r.divide(in_l[at - 1] * a + in_l[at] * w));
        lr[2 * j + 1] = static_cast<int16_t>(r.divide(in_r[at - 1] * a + in_r[at] * w));
        w += r1;
        take += k1 + (w >= r.ratio);
        if (w >= r.ratio) w -= r.ratio;
    }
}
void resample_avx2(const Resampling& r, const int16_t* in_l, const int16_t* in_r, int q, int32_t c, int16_t* lr,
                   int n);

// o[t] = base + the sum of w[k] src[k][t] over k < n, for t from..m-1, in 16 bits (the sums must fit).
inline void mix_faint_plain(int16_t base, const int16_t* const* src, const int16_t* w, int n, int16_t* o, int m,
                            int from = 0) {
    for (int t = from; t < m; ++t) {
        int sum = base;
        for (int k = 0; k < n; ++k) sum += w[k] * src[k][t];
        o[t] = static_cast<int16_t>(sum);
    }
}
void mix_faint_avx2(int16_t base, const int16_t* const* src, const int16_t* w, int n, int16_t* o, int m);

// Wave 0 over m samples: o[t] = wave<0>(phase at t + src[t] (or 0 without src), lv[t]), the phase at
// t being (p + d * (t + 1)) >> 9.
void loud_sine_avx2(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src, const int16_t* lv, int16_t* o,
                    int m);
// The same samples from tables held in registers.
void loud_sine_avx512(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src, const int16_t* lv, int16_t* o,
                      int m);


// A silent operator's outputs: 0, or -1 where its (modulated) phase falls in the negative part.
template <bool Modulated>
inline void sign_only(uint32_t p, uint32_t d, const int16_t* src, SignRule r, int16_t* o, int m) {
    for (int t = 0; t < m; ++t) {
        const int ph = static_cast<int>((p + d * static_cast<uint32_t>(t + 1)) >> 9) + (Modulated ? src[t] : 0);
        o[t] = static_cast<int16_t>(-((ph & r.mask) == r.value));
    }
}

// A loud operator's outputs, its phase modulated by src (or not).
template <int WF, bool Modulated>
inline void loud(const Tables& tab, uint32_t p, uint32_t d, const int16_t* src, const int16_t* lv, int16_t* o, int m) {
    for (int t = 0; t < m; ++t)
        o[t] = wave<WF>(tab, static_cast<int>((p + d * static_cast<uint32_t>(t + 1)) >> 9) + (Modulated ? src[t] : 0),
                        lv[t]);
}

template <bool Modulated>
inline void loud_any(const Tables& tab, bool avx2, bool avx512, int wf, uint32_t p, uint32_t d, const int16_t* src,
                     const int16_t* lv, int16_t* o, int m) {
    if (wf == 0 && avx512) return loud_sine_avx512(tab, p, d, Modulated ? src : nullptr, lv, o, m);
    if (wf == 0 && avx2) return loud_sine_avx2(tab, p, d, Modulated ? src : nullptr, lv, o, m);
    switch (wf) {
    case 0: return loud<0, Modulated>(tab, p, d, src, lv, o, m);
    case 1: return loud<1, Modulated>(tab, p, d, src, lv, o, m);
    case 2: return loud<2, Modulated>(tab, p, d, src, lv, o, m);
    case 3: return loud<3, Modulated>(tab, p, d, src, lv, o, m);
    case 4: return loud<4, Modulated>(tab, p, d, src, lv, o, m);
    case 5: return loud<5, Modulated>(tab, p, d, src, lv, o, m);
    case 6: return loud<6, Modulated>(tab, p, d, src, lv, o, m);
    default: return loud<7, Modulated>(tab, p, d, src, lv, o, m);
    }
}

// Operators fed back on themselves depend only on their own past: they run together, a sample at a
// time, so that their chains overlap. WF < 0: each its own wave.
struct Chain {
    uint32_t p, d;
    int sh, wf, mask, value;
    const int16_t* lv;
    int16_t* o;
};

// Wave 0's chains, U samples of one chain after another: its last two outputs stay in registers, the
// other chains' steps overlap with its own.
template <int U>
inline int sine_chains(const Tables& tab, Chain* c, int n, int m) {
    int t = 0;
    for (; t + U <= m; t += U)
        for (int k = 0; k < n; ++k) {
            const Chain& x = c[k];
            int16_t* o = x.o + t;
            const int16_t* lv = x.lv + t;
            int last = o[-1], before = o[-2];
            for (int u = 0; u < U; ++u) {
                const int16_t v = wave<0>(tab, o[u] + ((last + before) >> x.sh), lv[u]);
                o[u] = v, before = last, last = v;
            }
        }
    return t;
}

template <int WF>
inline void loud_chains(const Tables& tab, Chain* c, int n, int m) {
    int from = 0;
    if constexpr (WF == 0) {
        // The phases do not depend on the feedback: each output's place holds its phase until then.
        for (int k = 0; k < n; ++k) {
            uint32_t p = c[k].p;
            for (int t = 0; t < m; ++t) p += c[k].d, c[k].o[t] = static_cast<int16_t>(p >> 9);
        }
        // Few chains overlap too little: each then runs longer stretches.
        from = n <= 3 ? sine_chains<4>(tab, c, n, m) : sine_chains<2>(tab, c, n, m);
        for (int t = from; t < m; ++t)
            for (int k = 0; k < n; ++k) {
                const Chain& x = c[k];
                x.o[t] = wave<0>(tab, x.o[t] + ((x.o[t - 1] + x.o[t - 2]) >> x.sh), x.lv[t]);
            }
        for (int k = 0; k < n; ++k) c[k].p += c[k].d * static_cast<uint32_t>(m);
        return;
    }
    for (int t = 0; t < m; ++t)
        for (int k = 0; k < n; ++k) {
            Chain& x = c[k];
            x.p += x.d;
            const int ph = static_cast<int>(x.p >> 9) + ((x.o[t - 1] + x.o[t - 2]) >> x.sh);
            x.o[t] = WF < 0 ? wave_any(tab, x.wf, ph, x.lv[t]) : wave<(WF < 0 ? 0 : WF)>(tab, ph, x.lv[t]);
        }
}

// Silent, an output is 0 or -1. (Its feedback is too, but for the first two samples after it fell
// silent, which still feed back what it gave when loud.) Once the two outputs fed back are 0 or -1,
// the feedback term is -1 when either is -1, else 0; it can change the output only at a sample whose
// phase p and p - 1 fall on different sides of the wave's sign. So each output is its phase's sign,
// mended in order at those few samples.
inline void quiet_chain(const Chain& x, int m) {
    int16_t* o = x.o;
    auto neg = [&](int ph) { return static_cast<int16_t>(-((ph & x.mask) == x.value)); };
    auto faint = [](int16_t v) { return v == 0 || v == -1; };
    int t = 0;
    for (; t < m && !(faint(o[t - 1]) && faint(o[t - 2])); ++t) {
        const int ph = static_cast<int>((x.p + x.d * static_cast<uint32_t>(t + 1)) >> 9);
        o[t] = neg(ph + ((o[t - 1] + o[t - 2]) >> x.sh));
    }
    int16_t other[kSpan];
    int16_t differ = 0;
    for (int u = t; u < m; ++u) {
        const int ph = static_cast<int>((x.p + x.d * static_cast<uint32_t>(u + 1)) >> 9);
        o[u] = neg(ph);
        other[u] = neg(ph - 1);
        differ |= static_cast<int16_t>(o[u] ^ other[u]);
    }
    if (!differ) return;
    // The mending goes in order, but skips whole blocks where no sample is on a side's edge.
    constexpr int kBlock = 16;
    for (int u = t; u < m; u += kBlock) {
        const int end = std::min(u + kBlock, m);
        int16_t any = 0;
        for (int v = u; v < end; ++v) any |= static_cast<int16_t>(o[v] ^ other[v]);
        if (!any) continue;
        for (int v = u; v < end; ++v)
            if (o[v] != other[v] && (o[v - 1] | o[v - 2])) o[v] = other[v];
    }
}


} // namespace pc::opl3
