#pragma once
// An OPL3 chip of our own: register writes in, stereo 16-bit samples out at the output rate. It renders
// the chip's 49716 Hz samples a span at a time, each operator over the whole span, and skips the work
// whose result cannot reach a sample.
#include "opl3/kernels.h"
#include "opl3/state.h"

#include <cstddef>
#include <cstdint>

namespace pc::opl3 {

class Core {
public:
    explicit Core(uint32_t rate);
    void write(uint16_t reg, uint8_t value) {
        if (nlive_ < kSlots) wake();
        write_register(s_, reg, value);
    }
    void generate(int16_t* lr, size_t frames);
    const State& state() const { return s_; }

private:
    void render(int n);     // n chip samples into chip_l_/chip_r_
    void render_span(int m, int16_t* left, int16_t* right);
    // The mix while every live slot is silent, in 16 bits; false (nothing done) when one is not.
    bool mix_faint(int m, const bool* silent, const bool* constant, const int16_t* value, int16_t* left,
                   int16_t* right);
    void update_weights();
    void wake(); // every slot live again, its phase where it would be

    State s_;
    bool avx2_ = false;   // the loud kernels run as AVX2 code
    bool avx512_ = false; // and the loud sine as AVX-512 code
    // resampling from the chip's rate: 10 fraction bits
    int32_t ratio_ = 1024, count_ = 0;
    Resampling resampling_{};
    int16_t old_[2] = {0, 0}, cur_[2] = {0, 0};
    int32_t right_pending_ = 0; // the right output leaves one chip sample late
    uint8_t weight_l_[kSlots] = {}, weight_r_[kSlots] = {};
    // Slots asleep: nothing of them can change until the next register write, but their phase, which
    // is caught up when they wake. The live ones, in order, are all the spans look at.
    uint32_t samples_ = 0; // chip samples rendered, modulo 2^32 as phases are
    bool asleep_[kSlots] = {};
    uint32_t asleep_from_[kSlots] = {}, asleep_step_[kSlots] = {};
    int32_t asleep_mix_l_ = 0, asleep_mix_r_ = 0; // what they add to each output sample
    uint8_t live_[kSlots] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                             18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    int nlive_ = kSlots;
    bool quiet_ = false; // no live slot had any level left in the span rendered last
    bool uniform_[kSlots] = {}; // its outputs of the span all hold uniform_value_
    int16_t uniform_value_[kSlots] = {};
    // Per operator: its outputs over the span, after the two before it.
    alignas(64) int16_t out_[kSlots][kSpan + 2] = {};
    alignas(64) int16_t levels_[kSlots][kSpan] = {};
    alignas(64) int32_t mix_l_[kSpan] = {}, mix_r_[kSpan + 1] = {}; // the right a sample late
    int16_t chip_l_[kSpan] = {}, chip_r_[kSpan] = {};
    // The resampler's chunk: the samples taken last, and those yet to be taken.
    static constexpr int64_t kMaxOut = 1 << 14; // frames resampled in one pass
    // (Room for the AVX2 resampler's reads of 16 samples from any it may take.)
    int16_t in_l_[kSpan + 32] = {}, in_r_[kSpan + 32] = {};
};

} // namespace pc::opl3
