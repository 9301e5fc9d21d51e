#pragma once
// An FM chip emulator: takes register writes, renders stereo 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

class ChipEmulator {
public:
    virtual ~ChipEmulator() = default;
    // reg is 0x000..0x1FF: bit 8 selects the second register bank.
    virtual void write(uint16_t reg, uint8_t value) = 0;
    // Renders frames stereo frames (left, right interleaved) into lr.
    virtual void generate(int16_t* lr, size_t frames) = 0;
};

enum class EmulatorKind { Nuked, Woody };

// Parses "nuked" or "woody"; false for anything else.
bool parse_emulator(const std::string& name, EmulatorKind& kind);
std::unique_ptr<ChipEmulator> make_emulator(EmulatorKind kind, uint32_t rate);

} // namespace pc
