#pragma once
// The song checker's walk through a song, shared by its parts: the state the player would keep while
// reading, the findings so far, and the reads that tell what goes wrong.
#include "duriz/notes.h"
#include "duriz/song_buffer.h"
#include "duriz/song_check.h"
#include "duriz/song_lines.h"

#include <string>
#include <vector>

namespace duriz::song_check {

inline constexpr uint8_t kCR = 13, kLF = 10, kSongEnd = 26; // Ctrl-Z: ends a song wherever it stands

// The walk: the player's command loop with its channel count and tempo, and nothing that sounds.
struct Walk {
    SongBuffer b;
    SongLines lines;
    std::vector<std::string> dirs;
    FLuvut f_luvut{};
    std::vector<Finding> out;
    int kanavamaara = 0;
    bool tempo = false, tempo_told = false;
    int unknown_line = 0;         // the last line whose unknown letters were told
    std::vector<size_t> lone_lf;  // LFs with no CR before them, in a song whose lines end with CR
    size_t lone_lf_told = 0;      // how many of them were told
    size_t stop = 0;              // the first Ctrl-Z, or the end: nothing after it is read
};

// A finding at the line of pos.
void add(Walk& w, size_t pos, std::string text, bool note = false);
// Reads an integer as the player does and tells what goes wrong with it (what names it). False when
// the player would stop here.
bool integer(Walk& w, size_t command, const std::string& what, IntegerRun& r);
std::string plural(int n, const char* one, const char* many);
std::string lower(std::string s);
bool is_line_end(uint8_t c);

// The commands with parts of their own; false when the player would stop in them.
bool row(Walk& w, size_t command);
bool instrument(Walk& w, size_t command);

} // namespace duriz::song_check
