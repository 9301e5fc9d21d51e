#pragma once
// Seeded random register streams for the FM chip: every register of both banks, key storms, rhythm,
// four-operator pairs, waveforms, LFO depths, CSW/NTS, timer registers, mode switches, and renders of
// any length between writes. The same seed gives the same stream everywhere.
#include "platform/chip_emulator.h"

#include <cstdint>

namespace opl3_streams {

class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() { // splitmix64
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }

private:
    uint64_t s_;
};

inline constexpr uint32_t kRates[] = {48000, 44100, 49716, 8000, 22050, 64000, 96000, 192000, 32000, 11025};

// Operator register offset within a bank for operator n (0..17), or an offset no operator has.
inline uint8_t op_offset(Rng& r) {
    static constexpr uint8_t kGaps[] = {0x06, 0x07, 0x0E, 0x0F, 0x16, 0x17, 0x18, 0x1D, 0x1F};
    if (r.chance(3)) return kGaps[r.below(sizeof kGaps)];
    uint32_t n = r.below(18);
    return static_cast<uint8_t>((n / 6) * 8 + n % 6);
}

// A value for an operator register that tends to sound: low attenuation, rates anywhere.
inline uint8_t op_value(Rng& r, uint8_t group) {
    uint8_t v = static_cast<uint8_t>(r.next());
    if (group == 0x40 && r.chance(70)) v &= 0xDF; // mostly audible
    if (group == 0x60 && r.chance(30)) v |= 0xC0; // fast attacks
    if (group == 0x80 && r.chance(30)) v |= 0x08; // quick releases
    return v;
}

struct Profile {
    uint32_t storm = 0;    // percent of renders that are 0-3 frames long
    uint32_t long_run = 0; // percent of renders that are thousands of frames long
    bool opl3 = true;
};

inline void write(pc::ChipStream& s, uint16_t reg, uint8_t v) { s.push_back({0, reg, v}); }

// One random write.
inline void random_write(Rng& r, pc::ChipStream& s, const Profile& p) {
    const uint16_t bank = (p.opl3 && r.chance(45)) ? 0x100 : 0;
    switch (r.below(20)) {
    case 0: case 1: case 2: case 3: case 4: {
        static constexpr uint8_t kGroups[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
        uint8_t g = kGroups[r.below(5)];
        write(s, bank | (g + op_offset(r)), op_value(r, g));
        break;
    }
    case 5: case 6: write(s, bank | (0xA0 + r.below(r.chance(95) ? 9 : 16)), static_cast<uint8_t>(r.next())); break;
    case 7: case 8: case 9: { // key on/off, often just the key bit flipping
        uint16_t reg = bank | (0xB0 + r.below(r.chance(95) ? 9 : 16));
        uint8_t v = static_cast<uint8_t>(r.next());
        if (r.chance(50)) v = (v & 0x1F) | (r.chance(50) ? 0x20 : 0);
        write(s, reg, v);
        break;
    }
    case 10: case 11: write(s, bank | (0xC0 + r.below(r.chance(95) ? 9 : 16)), static_cast<uint8_t>(r.next())); break;
    case 12: case 13: { // rhythm and LFO depths
        uint8_t v = static_cast<uint8_t>(r.next());
        if (r.chance(60)) v |= 0x20;
        write(s, bank | 0xBD, v);
        break;
    }
    case 14: write(s, 0x104, static_cast<uint8_t>(r.next() & (r.chance(80) ? 0x3F : 0xFF))); break;
    case 15: if (r.chance(p.opl3 ? 40 : 5)) write(s, 0x105, static_cast<uint8_t>(r.chance(70) ? 1 : r.next())); break;
    case 16: write(s, bank | 0x08, static_cast<uint8_t>(r.next())); break;               // CSW / NTS
    case 17: write(s, bank | (0x01 + r.below(4)), static_cast<uint8_t>(r.next())); break; // test, timers
    default: write(s, static_cast<uint16_t>(r.below(0x200)), static_cast<uint8_t>(r.next())); break;
    }
}

inline uint32_t render_length(Rng& r, const Profile& p) {
    if (r.chance(p.storm)) return r.below(4);
    if (r.chance(p.long_run)) return 1000 + r.below(40000);
    return r.chance(50) ? 1 + r.below(64) : 1 + r.below(2000);
}

// A voice on a channel that sounds (so writes after it change something audible).
inline void audible_voice(Rng& r, pc::ChipStream& s, uint16_t bank, int ch) {
    uint8_t a = static_cast<uint8_t>((ch / 3) * 8 + ch % 3), b = a + 3;
    for (uint8_t o : {a, b}) {
        write(s, bank | (0x20 + o), static_cast<uint8_t>(r.next() & 0xEF) | 0x01);
        write(s, bank | (0x40 + o), static_cast<uint8_t>(r.below(0x18)));
        write(s, bank | (0x60 + o), static_cast<uint8_t>(0x80 | r.next()));
        write(s, bank | (0x80 + o), static_cast<uint8_t>(r.next()));
        write(s, bank | (0xE0 + o), static_cast<uint8_t>(r.below(8)));
    }
    write(s, bank | (0xC0 + ch), static_cast<uint8_t>(0x30 | r.below(16)));
    write(s, bank | (0xA0 + ch), static_cast<uint8_t>(r.next()));
    write(s, bank | (0xB0 + ch), static_cast<uint8_t>(0x20 | r.below(32)));
}

// A stream of about `frames` frames of output from seed; its rate comes with it.
inline pc::ChipStream random_stream(uint64_t seed, uint64_t frames, uint32_t& rate) {
    Rng r(seed);
    rate = kRates[r.below(sizeof kRates / sizeof kRates[0])];
    Profile p;
    p.storm = r.below(60);
    p.long_run = r.below(20);
    p.opl3 = r.chance(75);
    pc::ChipStream s;
    if (p.opl3) write(s, 0x105, 1);
    if (r.chance(40)) write(s, 0x104, static_cast<uint8_t>(r.next() & 0x3F));
    for (int ch = 0; ch < 9; ++ch) {
        if (r.chance(60)) audible_voice(r, s, 0, ch);
        if (p.opl3 && r.chance(40)) audible_voice(r, s, 0x100, ch);
    }
    uint64_t done = 0;
    while (done < frames) {
        uint32_t writes = r.chance(20) ? r.below(40) : r.below(4);
        for (uint32_t i = 0; i < writes; ++i) random_write(r, s, p);
        uint32_t n = render_length(r, p);
        if (n == 0) continue;
        s.push_back({n, 0, 0});
        done += n;
    }
    return s;
}

} // namespace opl3_streams
