#include "duriz/song_lines.h"

#include <algorithm>
#include <cstdio>

namespace duriz {

SongLines index_lines(const std::vector<uint8_t>& data) {
    SongLines l;
    l.starts.push_back(0);
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != 13 && data[i] != 10) continue;
        l.ends.push_back(i);
        if (data[i] == 13 && i + 1 < data.size() && data[i + 1] == 10) ++i;
        l.starts.push_back(i + 1);
    }
    l.ends.push_back(data.size());
    return l;
}

int SongLines::line_of(size_t pos) const {
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin());
}

size_t SongLines::start_of(int line) const {
    return line >= 1 && line <= static_cast<int>(starts.size()) ? starts[line - 1] : ends.back();
}

size_t SongLines::end_of(int line) const {
    return line >= 1 && line <= static_cast<int>(ends.size()) ? ends[line - 1] : ends.back();
}

std::string SongLines::text(const std::vector<uint8_t>& data, int line) const {
    size_t a = start_of(line), b = std::max(a, end_of(line));
    std::string s(data.begin() + static_cast<long>(a), data.begin() + static_cast<long>(b));
    if (size_t z = s.find('\x1A'); z != std::string::npos) s.resize(z);
    return s;
}

std::string quote(const std::string& text) {
    std::string q = "\"";
    for (unsigned char c : text) {
        if (c == '\r') q += "\\r";
        else if (c == '\n') q += "\\n";
        else if (c == '\t') q += "\\t";
        else if (c < 32 || c == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            q += buf;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

} // namespace duriz
