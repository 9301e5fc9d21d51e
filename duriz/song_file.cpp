#include "duriz/song_file.h"

#include "platform/runtime_error.h"

#include <algorithm>

namespace duriz {
namespace {

constexpr uint8_t kCR = 13, kLF = 10;

bool next_is(const SongFile& s, uint8_t b) { return s.pos < s.data.size() && s.data[s.pos] == b; }

// The run of an integer as text: sign, then decimal digits or "$" and hex digits.
bool parse_integer(const std::string& run, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) negative = run[i++] == '-';
    if (i < run.size() && run[i] == '$') {
        ++i;
        if (i == run.size()) return false;
        uint64_t v = 0;
        for (; i < run.size(); ++i) {
            char c = run[i];
            int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return false;
            v = v * 16 + static_cast<uint64_t>(digit);
            if (v > 0xFFFFFFFFull) return false; // more than 32 bits
        }
        // A 32-bit pattern, as a 32-bit signed number.
        int64_t as32 = static_cast<int32_t>(static_cast<uint32_t>(v));
        value = negative ? -as32 : as32;
        return true;
    }
    if (i == run.size()) return false;
    int64_t v = 0;
    for (; i < run.size(); ++i) {
        if (run[i] < '0' || run[i] > '9') return false;
        v = v * 10 + (run[i] - '0');
        if (v > 2147483648ll) return false;
    }
    value = negative ? -v : v;
    return value >= INT32_MIN && value <= INT32_MAX;
}

} // namespace

void load_song_bytes(SongFile& s, std::vector<uint8_t> bytes) {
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

void open_song(SongFile& s, const std::string& name) {
    if (int e = s.file.open_read(name)) pc::runtime_error(e);
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    for (;;) {
        size_t got = 0;
        if (int e = s.file.read(buf, sizeof buf, got)) pc::runtime_error(e);
        bytes.insert(bytes.end(), buf, buf + got);
        if (got < sizeof buf) break;
    }
    load_song_bytes(s, std::move(bytes));
}

void close_song(SongFile& s) {
    if (int e = s.file.close()) pc::runtime_error(e);
}

bool at_end(const SongFile& s) { return s.pos >= s.data.size() || s.data[s.pos] == kCtrlZ; }

uint8_t read_char(SongFile& s) {
    if (at_end(s)) return kCtrlZ;
    return s.data[s.pos++];
}

std::string read_string(SongFile& s, size_t n) {
    std::string out;
    while (out.size() < n && !at_end(s) && !next_is(s, kCR)) out.push_back(static_cast<char>(s.data[s.pos++]));
    return out;
}

int16_t read_integer(SongFile& s) {
    while (!at_end(s) && s.data[s.pos] <= 32) ++s.pos;
    if (at_end(s)) return 0;
    std::string run;
    while (run.size() < 32 && s.pos < s.data.size() && s.data[s.pos] > 32)
        run.push_back(static_cast<char>(s.data[s.pos++]));
    int64_t v = 0;
    if (!parse_integer(run, v)) pc::runtime_error(pc::dos::kBadNumber);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(v))));
}

void skip_line(SongFile& s) {
    while (!at_end(s)) {
        if (s.data[s.pos++] == kCR) {
            if (next_is(s, kLF)) ++s.pos;
            return;
        }
    }
}

int line_number(const SongFile& s) {
    size_t end = std::min(s.pos, s.data.size());
    return 1 + static_cast<int>(std::count(s.data.begin(), s.data.begin() + static_cast<long>(end), kCR));
}

} // namespace duriz
