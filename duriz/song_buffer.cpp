#include "duriz/song_buffer.h"

#include "duriz/song_file.h"

#include <algorithm>
#include <climits>

namespace duriz {
namespace {

constexpr uint8_t kCR = 13, kLF = 10; // and kCtrlZ, of the song file's

bool next_is(const SongBuffer& s, uint8_t b) { return s.pos < s.data.size() && s.data[s.pos] == b; }

} // namespace

void load_buffer(SongBuffer& s, std::vector<uint8_t> bytes) {
    if (std::find(bytes.begin(), bytes.end(), kCR) == bytes.end() &&
        std::find(bytes.begin(), bytes.end(), kLF) != bytes.end()) {
        std::vector<uint8_t> crlf;
        crlf.reserve(bytes.size() * 2);
        for (uint8_t b : bytes) {
            if (b == kLF) crlf.push_back(kCR);
            crlf.push_back(b);
        }
        bytes = std::move(crlf);
    }
    s.data = std::move(bytes);
    s.pos = 0;
}

bool at_end(const SongBuffer& s) { return s.pos >= s.data.size() || s.data[s.pos] == kCtrlZ; }

uint8_t read_char(SongBuffer& s) { return at_end(s) ? kCtrlZ : s.data[s.pos++]; }

std::string read_string(SongBuffer& s, size_t n) {
    std::string out;
    while (out.size() < n && !at_end(s) && !next_is(s, kCR)) out.push_back(static_cast<char>(s.data[s.pos++]));
    return out;
}

void skip_line(SongBuffer& s) {
    while (!at_end(s)) {
        if (s.data[s.pos++] == kCR) {
            if (next_is(s, kLF)) ++s.pos;
            return;
        }
    }
}

IntegerRun read_integer(SongBuffer& s) {
    IntegerRun r;
    while (!at_end(s) && s.data[s.pos] <= 32) ++s.pos;
    r.at = s.pos;
    if (at_end(s)) {
        r.none = true;
        return r;
    }
    // The run ends at a byte of 32 or less only; a Ctrl-Z (26) is one of those.
    while (r.run.size() < 32 && s.pos < s.data.size() && s.data[s.pos] > 32)
        r.run.push_back(static_cast<char>(s.data[s.pos++]));
    int64_t v = 0;
    r.ok = parse_integer(r.run, v);
    if (r.ok) r.value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(v))));
    return r;
}

} // namespace duriz
