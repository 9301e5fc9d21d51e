#include "fm/midi_capture.h"

#include "fm/chip.h"

#include <algorithm>
#include <cmath>

namespace fm {
namespace {

constexpr double kChipRate = 14318180.0 / 288.0; // the OPL3's sample rate: f-numbers count in it
constexpr uint32_t kTicksPerQuarter = 500;
constexpr uint32_t kMicrosPerQuarter = 500000; // with 500 ticks a quarter: a tick is a millisecond

void put32be(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}
void put_varlen(std::vector<uint8_t>& v, uint32_t x) {
    uint8_t b[5];
    int n = 0;
    do {
        b[n++] = x & 0x7F;
        x >>= 7;
    } while (x);
    while (n-- > 0) v.push_back(static_cast<uint8_t>(b[n] | (n ? 0x80 : 0)));
}

struct Event {
    uint64_t tick;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> meta(uint8_t type, const std::string& text) {
    std::vector<uint8_t> b{0xFF, type};
    put_varlen(b, static_cast<uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The events come in the order they happened, so their ticks never go back.
void put_track(std::vector<uint8_t>& file, const std::vector<Event>& events) {
    std::vector<uint8_t> t;
    uint64_t at = 0;
    for (const Event& e : events) {
        put_varlen(t, static_cast<uint32_t>(e.tick - at));
        at = e.tick;
        t.insert(t.end(), e.bytes.begin(), e.bytes.end());
    }
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put32be(file, static_cast<uint32_t>(t.size()));
    file.insert(file.end(), t.begin(), t.end());
}

} // namespace

int midi_key(uint16_t fnum, uint8_t block) {
    if (fnum == 0) return -1;
    double hz = fnum * kChipRate / std::ldexp(1.0, 20 - block);
    int key = static_cast<int>(std::lround(69 + 12 * std::log2(hz / 440.0)));
    return std::clamp(key, 0, 127);
}

uint8_t midi_velocity(uint8_t level) {
    double db = 0.75 * (level & 0x3F);
    long v = std::lround(127 * std::pow(10.0, -db / 40));
    return static_cast<uint8_t>(std::clamp<long>(v, 1, 127));
}

std::string midi_text(const std::u32string& s) {
    std::string out;
    if (std::all_of(s.begin(), s.end(), [](char32_t c) { return c < 0x100; })) {
        for (char32_t c : s) out += static_cast<char>(c);
        return out;
    }
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void MidiCapture::set_instrument(int channel, const std::string& name) {
    if (channel >= 1 && channel <= 9) ch_[channel - 1].instrument = name;
}

void MidiCapture::start(int c, int key, uint64_t sample) {
    Note n;
    n.on = n.off = sample;
    n.key = static_cast<uint8_t>(key);
    n.velocity = midi_velocity(regs_[0x40 + kanava_offset(c + 1) + 3]);
    n.instrument = ch_[c].instrument;
    ch_[c].notes.push_back(n);
    ch_[c].sounding = true;
}

void MidiCapture::stop(int c, uint64_t sample) {
    if (!ch_[c].sounding) return;
    ch_[c].notes.back().off = sample;
    ch_[c].sounding = false;
}

void MidiCapture::register_written(uint16_t reg, uint8_t value, uint64_t sample) {
    if (reg > 0xFF) return;
    uint8_t old = regs_[reg];
    regs_[reg] = value;
    if (reg < 0xB0 || reg > 0xB8) return;
    int c = reg - 0xB0;
    bool was_on = old & 0x20, on = value & 0x20;
    int key = midi_key(static_cast<uint16_t>(regs_[0xA0 + c] | (value & 3) << 8), (value >> 2) & 7);
    if (!on) {
        stop(c, sample);
    } else if (!was_on) {
        if (key >= 0) start(c, key, sample);
    } else if (!ch_[c].sounding || key != ch_[c].notes.back().key) {
        // The key stays on at a new pitch: the chip glides without a new attack; in notes, a new one.
        stop(c, sample);
        if (key >= 0) start(c, key, sample);
    }
}

std::vector<uint8_t> MidiCapture::finish(uint64_t end_sample, const std::string& title) {
    for (int c = 0; c < 9; ++c) stop(c, end_sample);
    auto tick = [this](uint64_t s) { return (s * 1000 + rate_ / 2) / rate_; };
    uint64_t end = tick(end_sample);

    std::vector<uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    int sounding = static_cast<int>(std::count_if(ch_.begin(), ch_.end(), [](const Channel& c) { return !c.notes.empty(); }));
    file.push_back(0);
    file.push_back(static_cast<uint8_t>(1 + sounding));
    file.push_back(kTicksPerQuarter >> 8);
    file.push_back(kTicksPerQuarter & 0xFF);

    std::vector<Event> tempo;
    if (!title.empty()) tempo.push_back({0, meta(0x03, title)});
    tempo.push_back({0, {0xFF, 0x51, 0x03, kMicrosPerQuarter >> 16, (kMicrosPerQuarter >> 8) & 0xFF,
                            kMicrosPerQuarter & 0xFF}});
    tempo.push_back({0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}}); // 4/4
    tempo.push_back({end, {0xFF, 0x2F, 0x00}});
    put_track(file, tempo);

    for (int c = 0; c < 9; ++c) {
        const Channel& ch = ch_[c];
        if (ch.notes.empty()) continue;
        std::vector<std::string> names;
        std::vector<Event> ev{{0, {}}};           // its name, once the names are known
        auto status = static_cast<uint8_t>(c); // MIDI channels 1-9: never the drums' channel 10
        const std::string* last = nullptr;
        // In the chip's own order, so a note that ends where the next begins ends first.
        for (const Note& n : ch.notes) {
            if (!last || *last != n.instrument) ev.push_back({tick(n.on), meta(0x04, n.instrument)});
            if (std::find(names.begin(), names.end(), n.instrument) == names.end()) names.push_back(n.instrument);
            last = &n.instrument;
            ev.push_back({tick(n.on), {static_cast<uint8_t>(0x90 | status), n.key, n.velocity}});
            ev.push_back({tick(n.off), {static_cast<uint8_t>(0x80 | status), n.key, 0x40}});
        }
        std::string name;
        for (const std::string& s : names) name += (name.empty() ? "" : " / ") + s;
        ev.front().bytes = meta(0x03, name);
        ev.push_back({end, {0xFF, 0x2F, 0x00}});
        put_track(file, ev);
    }
    return file;
}

} // namespace fm
