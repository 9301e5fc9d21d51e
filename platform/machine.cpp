#include "platform/machine.h"

#include <algorithm>

namespace pc {
namespace {
constexpr size_t kBlockFrames = 4096;
} // namespace

Machine::Machine(const MachineConfig& cfg) : block_(kBlockFrames * 2) {
    clock.rate = cfg.rate;
    opl_ = std::make_unique<Opl3Device>(make_emulator(cfg.emulator, cfg.rate), [this] { sync(); });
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
        mixer_->apply(block_.data(), n);
        if (host_) host_->audio(block_.data(), n);
        rendered_ += n;
    }
}

} // namespace pc
