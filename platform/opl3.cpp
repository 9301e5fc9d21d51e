#include "platform/opl3.h"

#include <algorithm>

namespace pc {

Opl3Device::Opl3Device(std::unique_ptr<ChipEmulator> chip, std::function<void()> before_write,
                       const Clock* clock)
    : chip_(std::move(chip)), before_write_(std::move(before_write)), clock_(clock) {}

void Opl3Device::write(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x388: latched_ = value; break;
    case 0x38A: latched_ = 0x100 | value; break;
    case 0x389:
    case 0x38B:
        before_write_();
        chip_->write(latched_, channel_mask_ ? masked(latched_ & 0x1FF, value) : value);
        regs_[latched_ & 0x1FF] = value;
        for (RegisterListener* l : listeners_)
            l->register_written(latched_ & 0x1FF, value, clock_ ? clock_->samples : 0);
        break;
    default: break;
    }
}

uint8_t Opl3Device::masked(uint16_t reg, uint8_t value) const {
    uint16_t low = reg & 0xFF;
    if ((low >= 0xB0 && low <= 0xB8) || (low >= 0xC0 && low <= 0xC8)) {
        int channel = (low & 0x0F) + (reg & 0x100 ? 9 : 0);
        if (channel_mask_ & (1u << channel)) return low < 0xC0 ? value & ~0x20 : value & 0x0F;
    }
    if (reg == 0xBD && (channel_mask_ & kRhythmMask)) return value & ~0x1F;
    return value;
}

void Opl3Device::remove_listener(RegisterListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

bool Opl3Device::all_keys_off() const {
    for (uint16_t bank : {0x000, 0x100})
        for (uint16_t r = 0xB0; r <= 0xB8; ++r)
            if (regs_[bank | r] & 0x20) return false;
    uint8_t bd = regs_[0xBD];
    return !((bd & 0x20) && (bd & 0x1F));
}

// No timer is ever started, so the status shows no flags.
uint8_t Opl3Device::read(uint16_t port) { return port == 0x388 ? 0x00 : 0xFF; }

} // namespace pc
