#include "duriz/stems.h"

#include "platform/opl3.h"

#include <cstdio>

namespace duriz {

namespace {
constexpr int kRhythm = 10;
constexpr uint32_t kAllChannels = (1u << 18) - 1;
constexpr uint32_t kRhythmChannels = 7u << 6; // channels 7-9 carry the rhythm instruments' sound
} // namespace

// A channel's register 0xC0 gets its voice's byte when "u" loads it or "c" copies into it (as the
// captures tell the instruments); a key-on bit in 0xB0+ or a rhythm bit in 0xBD makes it sound.
void SoundingChannels::register_written(uint16_t reg, uint8_t value, uint64_t) {
    int k = d_.kanavamaara;
    if (reg == 0xC0 + k - 1 && k >= 1 && k <= 9 && value == d_.opl3[k].feedback && value != 0) {
        if (d_.komento == 'u') loaded_[k] = d_.soitin.substr(0, d_.soitin.find(' '));
        else if (d_.komento == 'c') loaded_[k] = loaded_[k - 1];
    }
    int c = 0;
    if (reg >= 0xB0 && reg <= 0xB8 && (value & 0x20)) c = reg - 0xB0 + 1;
    else if (reg == 0xBD && (value & 0x20) && (value & 0x1F)) c = kRhythm;
    if (c == 0 || sounded_[c]) return;
    sounded_[c] = true;
    first_[c] = c == kRhythm ? "rhythm" : loaded_[c];
}

std::vector<Stem> SoundingChannels::stems() const {
    std::vector<Stem> out;
    for (int c = 1; c <= kRhythm; ++c) {
        if (!sounded_[c]) continue;
        Stem s;
        s.channel = c;
        s.instrument = first_[c];
        char num[8];
        std::snprintf(num, sizeof num, "%02d-", c);
        s.file = num + safe_file_part(s.instrument.empty() ? "channel" : s.instrument) + ".wav";
        // A channel's stem keeps every other channel and the rhythm instruments silent; the rhythm
        // stem every channel but the three that carry its sound.
        s.channel_mask = c == kRhythm ? kAllChannels & ~kRhythmChannels
                                      : (kAllChannels & ~(1u << (c - 1))) | pc::Opl3Device::kRhythmMask;
        out.push_back(s);
    }
    return out;
}

std::string safe_file_part(const std::string& name) {
    std::string out;
    for (unsigned char ch : name) {
        bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                    ch == '_' || (ch == '.' && !out.empty());
        out += keep ? static_cast<char>(ch) : '_';
    }
    return out.empty() ? "channel" : out;
}

} // namespace duriz
