#include "platform/machine.h"

#include <algorithm>

namespace pc {
namespace {
constexpr size_t kBlockFrames = 4096;
constexpr int16_t kFaint = 32; // -60 dB: what ended notes leave, far below hearing
} // namespace

Machine::Machine(const MachineConfig& cfg) : block_(kBlockFrames * 2) {
    clock.rate = cfg.rate;
    opl_ = std::make_unique<Opl3Device>(make_emulator(cfg.emulator, cfg.rate), [this] { sync(); }, &clock);
    mixer_ = std::make_unique<Mixer>([this] { sync(); });
    bus.attach(0x388, 0x38B, opl_.get());
    bus.attach(0x224, 0x225, mixer_.get());
    bus.set_trace(&trace);
}

void Machine::pass(uint64_t samples) {
    clock.samples += samples;
    if (host_) host_->time_passed(*this);
}

void Machine::poll() {
    if (host_) host_->poll(*this);
}

void Machine::sync() {
    while (rendered_ < clock.samples) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockFrames, clock.samples - rendered_));
        opl_->chip().generate(block_.data(), n);
        // A channel whose envelope has ended still gives 0 or -1 as its phase turns.
        auto faint = [](int16_t v) { return static_cast<uint16_t>(v + kFaint) <= 2 * kFaint; };
        // A whole quiet block is the common case in rests: its least and greatest samples tell it, in
        // passes of a fixed length that the compiler turns into vector code.
        constexpr size_t kPass = 64;
        int16_t lo = 0, hi = 0;
        size_t k = 0;
        for (; k + kPass <= 2 * n; k += kPass)
            for (size_t x = k; x < k + kPass; ++x) lo = std::min(lo, block_[x]), hi = std::max(hi, block_[x]);
        for (; k < 2 * n; ++k) lo = std::min(lo, block_[k]), hi = std::max(hi, block_[k]);
        size_t quiet = n;
        if (lo < -kFaint || hi > kFaint) {
            quiet = 0;
            while (faint(block_[2 * (n - 1 - quiet)]) && faint(block_[2 * (n - 1 - quiet) + 1])) ++quiet;
        }
        silent_run_ = quiet == n ? silent_run_ + n : quiet;
        mixer_->apply(block_.data(), n);
        if (host_) host_->audio(block_.data(), n);
        rendered_ += n;
    }
}

bool Machine::chip_at_rest() const {
    return silent_run_ >= clock.rate * 3 / 10 && opl_->all_keys_off(); // tremolo runs at 3.7 Hz
}

void Machine::pass_at_rest(uint64_t samples) {
    sync();
    std::fill_n(block_.begin(), 2 * std::min<uint64_t>(kBlockFrames, samples), int16_t{0});
    while (samples > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kBlockFrames, samples));
        clock.samples += n;
        rendered_ += n;
        silent_run_ += n;
        if (host_) host_->audio(block_.data(), n);
        samples -= n;
    }
}

} // namespace pc
