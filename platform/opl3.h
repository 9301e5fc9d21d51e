#pragma once
// The FM chip on the bus: 0x388 latches a first-bank address (and reads the status),
// 0x38A latches a second-bank address, 0x389 writes data to the register last latched.
#include "platform/chip_emulator.h"
#include "platform/clock.h"
#include "platform/port_bus.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace pc {

// Hears every register write the chip takes (reg 0x000-0x1FF, bank 1 from 0x100), at the sample of
// machine time where it takes effect: captures of what went to the chip.
class RegisterListener {
public:
    virtual ~RegisterListener() = default;
    virtual void register_written(uint16_t reg, uint8_t value, uint64_t sample) = 0;
};

class Opl3Device : public PortDevice {
public:
    // before_write brings the rendered sound up to now, so that a write takes effect at the current sample;
    // clock (when given) tells listeners that sample.
    Opl3Device(std::unique_ptr<ChipEmulator> chip, std::function<void()> before_write,
               const Clock* clock = nullptr);
    void write(uint16_t port, uint8_t value) override;
    uint8_t read(uint16_t port) override;
    ChipEmulator& chip() { return *chip_; }
    // No channel (nor rhythm instrument) is keyed on, by the last writes.
    bool all_keys_off() const;
    // Listeners hear the writes in the order they are added; a listener stays until removed.
    void add_listener(RegisterListener* l) { listeners_.push_back(l); }
    void remove_listener(RegisterListener* l);
    // Channels kept silent at the chip, for hearing the others alone: bit c (0-8 the first bank's
    // channels, 9-17 the second's) clears the key-on bit of that channel's register 0xB0+ and its
    // output bits in 0xC0+ (so not even the faint -1 of an ended note comes through), bit 18 the
    // rhythm instruments' bits of 0xBD, on their way into the chip. The trace and the listeners
    // still see what the program wrote.
    static constexpr uint32_t kRhythmMask = 1u << 18;
    void set_channel_mask(uint32_t mask) { channel_mask_ = mask; }

private:
    uint8_t masked(uint16_t reg, uint8_t value) const;
    std::unique_ptr<ChipEmulator> chip_;
    std::function<void()> before_write_;
    const Clock* clock_;
    std::vector<RegisterListener*> listeners_;
    uint16_t latched_ = 0;
    uint32_t channel_mask_ = 0;
    std::array<uint8_t, 0x200> regs_{}; // what was written, for all_keys_off
};

} // namespace pc
