// The own core's vector kernels give the plain loops' samples, to the last one of a span and no further;
// wave 0's fed-back chains give what each chain's own sample-by-sample loop gives.
#include "opl3/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace pc::opl3;

constexpr int16_t kUntouched = 0x5A5A;

struct Inputs {
    int16_t src[kSpan], lv[kSpan];
};

// Modulation as loud operators give it (up to +-4084) and levels from loudest to silent, both ends too.
Inputs inputs(uint32_t seed) {
    std::mt19937 rng(seed);
    Inputs in{};
    for (int t = 0; t < kSpan; ++t) {
        in.src[t] = static_cast<int16_t>(static_cast<int>(rng() % 8169) - 4084);
        const uint32_t r = rng() % 8;
        in.lv[t] = static_cast<int16_t>(r == 0 ? 0 : r == 1 ? kSilentLevel : static_cast<int>(rng() % (kSilentLevel + 1)));
    }
    return in;
}

using SineKernel = void (*)(const Tables&, uint32_t, uint32_t, const int16_t*, const int16_t*, int16_t*, int);

TEST(Opl3Kernels, VectorSinesGiveThePlainLoopsSamples) {
    const Tables& tab = tables();
    std::vector<std::pair<std::string, SineKernel>> kernels;
    if (have_avx2()) kernels.emplace_back("AVX2", loud_sine_avx2);
    if (have_avx512()) kernels.emplace_back("AVX-512", loud_sine_avx512);
    if (kernels.empty()) GTEST_SKIP() << "this processor runs the plain loops only";
    // phases that wrap within the span, a phase that stands still, the fastest steps
    const uint32_t starts[] = {0, 0xFFFFF000u, 12345};
    const uint32_t steps[] = {0, 1, 9000, 0x7FFFFu};
    const int lengths[] = {1, 7, 8, 31, 32, 33, 64, 255, 256};
    uint32_t seed = 1;
    for (const auto& [name, kernel] : kernels)
        for (uint32_t p : starts)
            for (uint32_t d : steps)
                for (int m : lengths)
                    for (bool modulated : {false, true}) {
                        const Inputs in = inputs(seed++);
                        std::vector<int16_t> want(kSpan + 1, kUntouched), got(kSpan + 1, kUntouched);
                        if (modulated) loud<0, true>(tab, p, d, in.src, in.lv, want.data(), m);
                        else loud<0, false>(tab, p, d, nullptr, in.lv, want.data(), m);
                        kernel(tab, p, d, modulated ? in.src : nullptr, in.lv, got.data(), m);
                        ASSERT_EQ(got, want) << name << " p " << p << " d " << d << " m " << m
                                             << (modulated ? " modulated" : "");
                    }
}

TEST(Opl3Kernels, SineChainsGiveEachChainsOwnLoop) {
    const Tables& tab = tables();
    const int counts[] = {1, 2, 3, 4, 5, 9, 18};
    const int lengths[] = {1, 2, 3, 5, 64, 255, 256};
    uint32_t seed = 100;
    for (int n : counts)
        for (int m : lengths) {
            std::vector<Inputs> in;
            for (int k = 0; k < n; ++k) in.push_back(inputs(seed++));
            // each chain's outputs after the two it last gave, and one place past the span
            std::vector<std::vector<int16_t>> want(n, std::vector<int16_t>(kSpan + 3, kUntouched)), got = want;
            std::vector<Chain> a(n), b(n);
            for (int k = 0; k < n; ++k) {
                want[k][0] = got[k][0] = in[k].src[0], want[k][1] = got[k][1] = in[k].src[1];
                const uint32_t p = 0xFFFF0000u + 77777u * static_cast<uint32_t>(k), d = 600u + 4099u * static_cast<uint32_t>(k);
                const int sh = 9 - (1 + k % 7); // feedback 1..7
                a[k] = {p, d, sh, 0, 0x200, 0x200, in[k].lv, want[k].data() + 2};
                b[k] = {p, d, sh, 0, 0x200, 0x200, in[k].lv, got[k].data() + 2};
            }
            // The general loop (each chain its own wave) against wave 0's own.
            loud_chains<-1>(tab, a.data(), n, m);
            loud_chains<0>(tab, b.data(), n, m);
            for (int k = 0; k < n; ++k) {
                ASSERT_EQ(got[k], want[k]) << n << " chains, " << m << " samples, chain " << k;
                EXPECT_EQ(b[k].p, a[k].p) << n << " chains, " << m << " samples, chain " << k;
            }
        }
}

} // namespace
