#pragma once
// Stems: the song once per channel that sounds, each with every other channel kept silent at
// the chip, for mixing in other software. This part finds which channels sound (and with which
// instrument) while the song plays, and names their files.
#include "duriz/state.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace duriz {

struct Stem {
    int channel = 0;          // 1..9, or 10 for the rhythm instruments
    std::string instrument;   // as the "u" line loaded it ("rhythm" for the rhythm instruments)
    std::string file;         // "01-bass.wav"
    uint32_t channel_mask = 0;   // for pc::Opl3Device::set_channel_mask: every other channel kept silent
};

// Listens to the chip's writes of one run of d (attach before the song starts, detach after).
class SoundingChannels : public pc::RegisterListener {
public:
    explicit SoundingChannels(Duriz& d) : d_(d) {}
    void register_written(uint16_t reg, uint8_t value, uint64_t sample) override;
    // One stem per channel that was keyed on, in channel order.
    std::vector<Stem> stems() const;

private:
    Duriz& d_;
    std::array<std::string, 10> loaded_{}; // each channel's instrument now
    std::array<std::string, 11> first_{};  // the instrument a channel first sounded with
    std::array<bool, 11> sounded_{};
};

// An instrument's name as a file name: letters, digits, "-", "_" and "." kept, anything else "_".
std::string safe_file_part(const std::string& name);

} // namespace duriz
