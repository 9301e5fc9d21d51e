#pragma once
// Lines of a song as an editor shows them (ended by CR LF, CR or LF), for messages about the song.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace duriz {

struct SongLines {
    std::vector<size_t> starts; // where each line starts
    std::vector<size_t> ends;   // where each line's end (its CR or LF) stands, or the end of the bytes

    int line_of(size_t pos) const;
    // Past the last line: the end of the bytes.
    size_t start_of(int line) const;
    size_t end_of(int line) const;
    std::string text(const std::vector<uint8_t>& data, int line) const;
};

SongLines index_lines(const std::vector<uint8_t>& data);

// Text in double quotes, with control bytes written as \r, \n, \t or \xNN.
std::string quote(const std::string& text);

} // namespace duriz
