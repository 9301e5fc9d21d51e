// The reads and findings the checker's parts share.
#include "duriz/song_check_walk.h"

#include <cctype>

namespace duriz::song_check {

void add(Walk& w, size_t pos, std::string text, bool note) {
    w.out.push_back({w.lines.line_of(pos), note, std::move(text)});
}

bool integer(Walk& w, size_t command, const std::string& what, IntegerRun& r) {
    r = read_integer(w.b);
    int here = w.lines.line_of(command);
    int there = r.none ? here : w.lines.line_of(r.at);
    if (r.none) {
        add(w, command, what + " is missing: at the end of the song the player reads it as 0");
        return true;
    }
    if (there != here) {
        add(w, command, what + " is missing on this line: the player takes " + quote(r.run) + " from line " +
                            std::to_string(there) + (r.ok ? "" : " and stops with run-time error 106"));
        return r.ok;
    }
    if (!r.ok)
        add(w, command, what + ", " + quote(r.run) + ", is not a number: the player stops with run-time error 106");
    return r.ok;
}

bool is_line_end(uint8_t c) { return c == kCR || c == kLF; }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace duriz::song_check
