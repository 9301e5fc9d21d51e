#include "platform/chip_emulator.h"

extern "C" {
#include <adplug/nukedopl.h>
}
#include <adplug/wemuopl.h>

namespace pc {
namespace {

class NukedEmulator : public ChipEmulator {
public:
    explicit NukedEmulator(uint32_t rate) { OPL3_Reset(&chip_, rate); }
    void write(uint16_t reg, uint8_t value) override { OPL3_WriteReg(&chip_, reg, value); }
    void generate(int16_t* lr, size_t frames) override {
        OPL3_GenerateStream(&chip_, lr, static_cast<Bit32u>(frames));
    }

private:
    opl3_chip chip_{};
};

class WoodyEmulator : public ChipEmulator {
public:
    explicit WoodyEmulator(uint32_t rate) : opl_(static_cast<int>(rate), true, true) { opl_.init(); }
    void write(uint16_t reg, uint8_t value) override {
        opl_.setchip(reg >> 8);
        opl_.write(reg & 0xFF, value);
    }
    void generate(int16_t* lr, size_t frames) override { opl_.update(lr, static_cast<int>(frames)); }

private:
    CWemuopl opl_;
};

} // namespace

bool parse_emulator(const std::string& name, EmulatorKind& kind) {
    if (name == "nuked") kind = EmulatorKind::Nuked;
    else if (name == "woody") kind = EmulatorKind::Woody;
    else return false;
    return true;
}

std::unique_ptr<ChipEmulator> make_emulator(EmulatorKind kind, uint32_t rate) {
    if (kind == EmulatorKind::Woody) return std::make_unique<WoodyEmulator>(rate);
    return std::make_unique<NukedEmulator>(rate);
}

} // namespace pc
