// A silent operator's outputs by runs against the sample-by-sample definition: steps that put one,
// several or no samples on a sign edge, phases on an edge and about to wrap, every sign rule, and
// modulations of 0 and -1 from a modulator or the operator's own feedback.
#include "opl3/sign_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace pc::opl3;

int16_t neg(SignRule r, int ph) { return static_cast<int16_t>(-((ph & r.mask) == r.value)); }
int phase_at(uint32_t p, uint32_t d, int t) { return static_cast<int>((p + d * static_cast<uint32_t>(t + 1)) >> 9); }

const uint32_t kSteps[] = {0, 1, 300, 511, 512, 513, 1023, 2752, 9000, 1u << 14, 1u << 15, (1u << 15) + 1, 100000};
const int kWaves[] = {0, 4, 6, 7};

// Phases to start from for a step: zero, the sample before an edge of each kind, just past one, a
// wrap of the accumulator ahead, and a few at random.
std::vector<uint32_t> starts(uint32_t d, std::mt19937& rng) {
    std::vector<uint32_t> v = {0, 0x20000 - d, 0x40000 - d, 0x40000 - d + 200, 0x60000 - d, 0xFFFFFFFFu - 3 * d, 0x3FF00};
    for (int k = 0; k < 4; ++k) v.push_back(rng());
    return v;
}

std::string where(uint32_t p, uint32_t d, int wf, int m) {
    return "p " + std::to_string(p) + ", d " + std::to_string(d) + ", wave " + std::to_string(wf) + ", m " +
           std::to_string(m);
}

TEST(Opl3SignRuns, ModulatedByZeroOrMinusOneAsSampleBySample) {
    std::mt19937 rng(7);
    for (uint32_t d : kSteps)
        for (int wf : kWaves)
            for (uint32_t p : starts(d, rng))
                for (int m : {kSpan, 1, 37}) {
                    const SignRule r = sign_rule(wf);
                    // none, then -1 throughout, then 0 and -1 at random
                    for (int pattern = 0; pattern < 3; ++pattern) {
                        int16_t src[kSpan];
                        for (int t = 0; t < kSpan; ++t) src[t] = pattern == 1 ? -1 : pattern == 2 ? -int16_t(rng() & 1) : 0;
                        int16_t want[kSpan], got[kSpan + 2];
                        for (int t = 0; t < m; ++t) want[t] = neg(r, phase_at(p, d, t) + src[t]);
                        silent_runs(p, d, pattern ? src : nullptr, r, got, m);
                        for (int t = 0; t < m; ++t)
                            ASSERT_EQ(got[t], want[t]) << where(p, d, wf, m) << ", pattern " << pattern << ", sample " << t;
                    }
                }
}

TEST(Opl3SignRuns, FedBackAsSampleBySample) {
    std::mt19937 rng(11);
    // the two outputs fed back from the span before: silent, or still loud from a span that sounded
    const int16_t before[][2] = {{0, 0}, {-1, 0}, {0, -1}, {-1, -1}, {1200, -3000}, {-1, 2047}, {400, 0}};
    for (uint32_t d : kSteps)
        for (int wf : kWaves)
            for (uint32_t p : starts(d, rng))
                for (int sh : {2, 5, 8})
                    for (const auto& b : before) {
                        const SignRule r = sign_rule(wf);
                        int16_t want[kSpan + 2] = {b[0], b[1]}, got[kSpan + 2] = {b[0], b[1]};
                        for (int t = 0; t < kSpan; ++t)
                            want[t + 2] = neg(r, phase_at(p, d, t) + ((want[t + 1] + want[t]) >> sh));
                        quiet_chain_runs({p, d, sh, wf, r.mask, r.value, nullptr, got + 2}, kSpan);
                        for (int t = 0; t < kSpan; ++t)
                            ASSERT_EQ(got[t + 2], want[t + 2])
                                << where(p, d, wf, kSpan) << ", shift " << sh << ", before " << b[0] << " " << b[1]
                                << ", sample " << t;
                    }
}

} // namespace
