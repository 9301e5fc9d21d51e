#include "opl3/core.h"

#include <algorithm>

namespace pc::opl3 {

// While every live slot is silent, each output it adds is 0 or -1, and so is every one asleep: the
// sums stay far inside 16 bits, add up in 16-bit lanes straight into the output, and need no clip.
// Only the right output's sample held over from the span before may be loud.
bool Core::mix_faint(int m, const bool* silent, const bool* constant, const int16_t* value, int16_t* left,
                     int16_t* right) {
    if (asleep_mix_l_ < -1024 || asleep_mix_l_ > 0 || asleep_mix_r_ < -1024 || asleep_mix_r_ > 0) return false;
    for (int i = 0; i < nlive_; ++i) {
        const int j = live_[i];
        // the mix reads one sample of the span before: the last one, out_[j][1]
        if (!silent[j] || (out_[j][1] != 0 && out_[j][1] != -1)) return false;
    }
    auto adds = [&](int j) { return !(constant[j] && value[j] == 0 && out_[j][1] == 0); }; // now or late
    // Where every slot that adds has one weight on both sides and reaches the right output a sample
    // after the left (slots 0-14 and 33-35) or with it (15-32), the right is the left shifted.
    int lag = -1;
    for (int i = 0; i < nlive_ && lag != 2; ++i) {
        const int j = live_[i];
        if (!adds(j) || (!weight_l_[j] && !weight_r_[j])) continue;
        const int its = j < 15 || j >= 33 ? 1 : 0;
        lag = weight_l_[j] == weight_r_[j] && (lag < 0 || lag == its) ? its : 2;
    }
    right[0] = static_cast<int16_t>(std::clamp(right_pending_, -32768, 32767));
    int32_t pending = asleep_mix_r_;
    const int16_t* src[kSlots];
    int16_t weight[kSlots];
    int n = 0;
    for (int i = 0; i < nlive_; ++i) {
        const int j = live_[i];
        if (!adds(j)) continue;
        if (const int16_t w = weight_l_[j]) src[n] = out_[j] + 2 - (j >= 15 ? 1 : 0), weight[n++] = w;
        if (lag == 0) pending += weight_r_[j] * out_[j][m + 1];
    }
    if (avx2_) mix_faint_avx2(static_cast<int16_t>(asleep_mix_l_), src, weight, n, left, m);
    else mix_faint_plain(static_cast<int16_t>(asleep_mix_l_), src, weight, n, left, m);
    const int16_t shift = static_cast<int16_t>(asleep_mix_r_ - asleep_mix_l_);
    if (lag == 1) {
        for (int t = 1; t < m; ++t) right[t] = static_cast<int16_t>(left[t - 1] + shift);
        pending = left[m - 1] + shift;
    } else if (lag == 0) {
        for (int t = 1; t < m; ++t) right[t] = static_cast<int16_t>(left[t] + shift);
    } else {
        std::fill_n(right + 1, m - 1, static_cast<int16_t>(asleep_mix_r_));
        for (int i = 0; i < nlive_; ++i) {
            const int j = live_[i];
            const int16_t w = weight_r_[j];
            if (!w || !adds(j)) continue;
            const int16_t* o = out_[j] + 2 - (j >= 33 ? 1 : 0);
            for (int t = 1; t < m; ++t) right[t] = static_cast<int16_t>(right[t] + w * o[t - 1]);
            pending += w * o[m - 1];
        }
    }
    right_pending_ = pending;
    return true;
}

} // namespace pc::opl3
