#pragma once
// A song held whole in memory and read by the same five operations as the player's song file, for
// tools that look at a song without playing it. The integer read reports a malformed run instead of
// ending the program, and tells where the run stood.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace duriz {

struct SongBuffer {
    std::vector<uint8_t> data;
    size_t pos = 0;
};

// Takes the bytes; a text with no CR at all has each LF read as CR LF, as the player reads it.
void load_buffer(SongBuffer& s, std::vector<uint8_t> bytes);

bool at_end(const SongBuffer& s);
uint8_t read_char(SongBuffer& s);
std::string read_string(SongBuffer& s, size_t n);
void skip_line(SongBuffer& s);

struct IntegerRun {
    int16_t value = 0;  // the low 16 bits, as the player keeps them
    bool ok = true;     // false: the player stops with run-time error 106
    bool none = false;  // the song ended before any byte of a number: 0, no error
    std::string run;    // the bytes taken
    size_t at = 0;      // where the run starts
};
IntegerRun read_integer(SongBuffer& s);

} // namespace duriz
