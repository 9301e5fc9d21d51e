#include "platform/mixer.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

float master_gain(uint8_t reg) {
    int step = reg >> 3; // 0..31
    return step == 31 ? 1.0f : static_cast<float>(std::pow(10.0, -2.0 * (31 - step) / 20.0));
}

} // namespace

Mixer::Mixer(std::function<void()> before_change) : before_change_(std::move(before_change)) {
    store(0x30, 0xF8);
    store(0x31, 0xF8);
}

void Mixer::store(uint8_t index, uint8_t value) {
    if (index == 0x30 || index == 0x31) value &= 0xF8;
    regs_[index] = value;
    gain_left_ = master_gain(regs_[0x30]);
    gain_right_ = master_gain(regs_[0x31]);
}

void Mixer::preset(uint8_t index, uint8_t value) { store(index, value); }

void Mixer::write(uint16_t port, uint8_t value) {
    if (port == 0x224) {
        index_ = value;
    } else if (port == 0x225) {
        before_change_();
        store(index_, value);
    }
}

uint8_t Mixer::read(uint16_t port) {
    if (port == 0x225) return regs_[index_];
    return index_;
}

void Mixer::apply(int16_t* lr, size_t frames) const {
    if (gain_left_ == 1.0f && gain_right_ == 1.0f) return;
    for (size_t i = 0; i < frames; ++i) {
        lr[2 * i] = static_cast<int16_t>(std::lrint(lr[2 * i] * gain_left_));
        lr[2 * i + 1] = static_cast<int16_t>(std::lrint(lr[2 * i + 1] * gain_right_));
    }
}

} // namespace pc
