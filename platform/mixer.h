#pragma once
// The sound card's mixer on ports 0x224 (index) and 0x225 (data). Master left/right (0x30/0x31)
// keep bits 7-3 and scale the output in 2 dB steps: 31 is 0 dB, 0 is -62 dB.
#include "platform/port_bus.h"

#include <array>
#include <cstddef>
#include <functional>

namespace pc {

class Mixer : public PortDevice {
public:
    explicit Mixer(std::function<void()> before_change);
    void write(uint16_t port, uint8_t value) override;
    uint8_t read(uint16_t port) override;

    // Sets a register directly, as the card stood before the run.
    void preset(uint8_t index, uint8_t value);
    uint8_t reg(uint8_t index) const { return regs_[index]; }
    // Scales interleaved stereo frames by the master volume.
    void apply(int16_t* lr, size_t frames) const;

private:
    void store(uint8_t index, uint8_t value);
    std::function<void()> before_change_;
    std::array<uint8_t, 256> regs_{};
    uint8_t index_ = 0;
    float gain_left_ = 1.0f, gain_right_ = 1.0f;
};

} // namespace pc
