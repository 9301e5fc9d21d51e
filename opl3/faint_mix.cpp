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
    std::fill_n(left, m, static_cast<int16_t>(asleep_mix_l_));
    right[0] = static_cast<int16_t>(std::clamp(right_pending_, -32768, 32767));
    std::fill_n(right + 1, m - 1, static_cast<int16_t>(asleep_mix_r_));
    int32_t pending = asleep_mix_r_;
    for (int i = 0; i < nlive_; ++i) {
        const int j = live_[i];
        if (constant[j] && value[j] == 0 && out_[j][1] == 0) continue; // adds nothing, now or late
        if (const int16_t w = weight_l_[j]) {
            const int16_t* o = out_[j] + 2 - (j >= 15 ? 1 : 0);
            for (int t = 0; t < m; ++t) left[t] = static_cast<int16_t>(left[t] + w * o[t]);
        }
        if (const int16_t w = weight_r_[j]) {
            const int16_t* o = out_[j] + 2 - (j >= 33 ? 1 : 0);
            for (int t = 1; t < m; ++t) right[t] = static_cast<int16_t>(right[t] + w * o[t - 1]);
            pending += w * o[m - 1];
        }
    }
    right_pending_ = pending;
    return true;
}

} // namespace pc::opl3
