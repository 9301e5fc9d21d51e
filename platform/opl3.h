#pragma once
// The FM chip on the bus: 0x388 latches a first-bank address (and reads the status),
// 0x38A latches a second-bank address, 0x389 writes data to the register last latched.
#include "platform/chip_emulator.h"
#include "platform/port_bus.h"

#include <array>
#include <functional>
#include <memory>

namespace pc {

class Opl3Device : public PortDevice {
public:
    // before_write brings the rendered sound up to now, so that a write takes effect at the current sample.
    Opl3Device(std::unique_ptr<ChipEmulator> chip, std::function<void()> before_write);
    void write(uint16_t port, uint8_t value) override;
    uint8_t read(uint16_t port) override;
    ChipEmulator& chip() { return *chip_; }
    // No channel (nor rhythm instrument) is keyed on, by the last writes.
    bool all_keys_off() const;

private:
    std::unique_ptr<ChipEmulator> chip_;
    std::function<void()> before_write_;
    uint16_t latched_ = 0;
    std::array<uint8_t, 0x200> regs_{}; // what was written, for all_keys_off
};

} // namespace pc
