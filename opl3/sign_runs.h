#pragma once
// A silent operator's outputs by runs. Its output is the sign of its wave, which holds from one
// edge of the wave's halves (wave 4: quarters) to the next: each run between two edges is one fill,
// found with one division. A modulation of 0 or -1 (a silent modulator, or its own silent feedback)
// can turn a sample only where its phase lies on an edge itself, and those begin a run.
#include "opl3/kernels.h"
#include "opl3/waves.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pc::opl3 {

// The accumulator bits below a sign edge: the rules look at phase bit 9, and wave 4's at bit 8 too.
inline int edge_bits(SignRule r) { return (r.mask & 0x100) ? 17 : 18; }

// Runs pay while they are long: a step of at most an eighth of the distance between edges.
inline bool runs_pay(uint32_t d, SignRule r) { return d <= (1u << (edge_bits(r) - 3)); }

// o[t..m) of an operator at phase p + d (t + 1) (bits 9-18 the phase), with sign rule r: each
// sample the sign of its unmodulated phase, but those on an edge, which are mend(t, phase).
template <class Mend>
inline void sign_runs(uint32_t p, uint32_t d, SignRule r, int16_t* o, int t, int m, Mend mend) {
    const uint32_t below = (1u << edge_bits(r)) - 1, on_edge = below >> 9;
    while (t < m) {
        const uint32_t acc = p + d * static_cast<uint32_t>(t + 1);
        int end = m;
        if (d) {
            const uint32_t dist = (below + 1) - (acc & below); // to the next edge, 1 .. below + 1
            end = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(m), t + (dist + d - 1) / d));
        }
        const int ph = static_cast<int>(acc >> 9);
        // 0 or -1: every byte alike, a memset
        std::memset(o + t, (ph & r.mask) == r.value ? 0xFF : 0, sizeof(int16_t) * static_cast<size_t>(end - t));
        if (!(ph & on_edge)) { // on an edge: the run's first sample, and those after it that are too
            o[t] = mend(t, ph);
            for (int v = t + 1; v < end; ++v) {
                const int at = static_cast<int>((p + d * static_cast<uint32_t>(v + 1)) >> 9);
                if (at & on_edge) break;
                o[v] = mend(v, at);
            }
        }
        t = end;
    }
}

// sign_only by runs, where they pay, for a modulation src (or none) of 0 or -1 only.
inline void silent_runs(uint32_t p, uint32_t d, const int16_t* src, SignRule r, int16_t* o, int m) {
    if (!runs_pay(d, r)) return src ? sign_only<true>(p, d, src, r, o, m) : sign_only<false>(p, d, nullptr, r, o, m);
    auto neg = [&](int ph) { return static_cast<int16_t>(-((ph & r.mask) == r.value)); };
    if (src) sign_runs(p, d, r, o, 0, m, [&](int v, int ph) { return neg(ph + src[v]); });
    else sign_runs(p, d, r, o, 0, m, [&](int, int ph) { return neg(ph); });
}

// quiet_chain by runs, where they pay.
inline void quiet_chain_runs(const Chain& x, int m) {
    const SignRule r{x.mask, x.value};
    if (!runs_pay(x.d, r)) return quiet_chain(x, m);
    int16_t* o = x.o;
    auto neg = [&](int ph) { return static_cast<int16_t>(-((ph & r.mask) == r.value)); };
    auto faint = [](int16_t v) { return v == 0 || v == -1; };
    // Until both outputs fed back are 0 or -1 (the first two samples after a loud span), every one.
    int t = 0;
    for (; t < m && !(faint(o[t - 1]) && faint(o[t - 2])); ++t) {
        const int ph = static_cast<int>((x.p + x.d * static_cast<uint32_t>(t + 1)) >> 9);
        o[t] = neg(ph + ((o[t - 1] + o[t - 2]) >> x.sh));
    }
    sign_runs(x.p, x.d, r, o, t, m, [&](int v, int ph) { return neg(ph + ((o[v - 1] + o[v - 2]) >> x.sh)); });
}

} // namespace pc::opl3
