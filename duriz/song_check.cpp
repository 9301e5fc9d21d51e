#include "duriz/song_check.h"

#include "duriz/notes.h"
#include "duriz/song_buffer.h"
#include "duriz/song_lines.h"
#include "fm/instrument.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>

namespace duriz {
namespace {

constexpr uint8_t kCR = 13, kLF = 10, kSongEnd = 26; // Ctrl-Z: ends a song wherever it stands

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

void add(Walk& w, size_t pos, std::string text, bool note = false) {
    w.out.push_back({w.lines.line_of(pos), note, std::move(text)});
}

std::string line_of_text(const Walk& w, int line) { return quote(w.lines.text(w.b.data, line)); }

// A read that ran over a lone LF took the next line in as part of this one.
void watch_line_ends(Walk& w, size_t from, size_t to) {
    while (w.lone_lf_told < w.lone_lf.size() && w.lone_lf[w.lone_lf_told] < to) {
        size_t lf = w.lone_lf[w.lone_lf_told++];
        if (lf < from) continue;
        int line = w.lines.line_of(lf);
        add(w, lf,
            "this line ends with LF alone while the song's lines end with CR: the player reads on into line " +
                std::to_string(line + 1) + ", " + line_of_text(w, line + 1) + ", as part of this line");
    }
}

// Reads an integer as the player does and tells what goes wrong with it. False when the player would
// stop here.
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

bool is_pitch(const Walk& w, const std::string& token) {
    uint16_t f = 0;
    uint8_t okt = 0;
    nuotti2f(w.f_luvut, token, f, okt);
    return f != 0 && token[2] >= '0' && token[2] <= '7';
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A token of three characters other than "jat": what is wrong with it, if anything.
std::string token_problem(const Walk& w, const std::string& token, int k) {
    if (token == "tau") return "";
    uint16_t f = 0;
    uint8_t okt = 0;
    nuotti2f(w.f_luvut, token, f, okt);
    const char ch1 = token[0], ch2 = token[1], ch3 = token[2];
    const std::string about = "the note token " + quote(token) + " of channel " + std::to_string(k);
    if (f != 0) {
        if (ch3 >= '8' && ch3 <= '9')
            return about + " plays in octave " + std::to_string(okt & 7) + ": the octaves go from 0 to 7";
        if (ch3 < '0' || ch3 > '9')
            return about + " has no octave digit: a token is a letter, an accidental and an octave, as \"" +
                   std::string{ch1, ch2} + "4\"";
        return "";
    }
    std::string why;
    bool accidental = ch2 == 'b' || ch2 == ' ' || ch2 == '#';
    if (lower(token) == "jat" || lower(token) == "tau")
        why = "\"jat\" and \"tau\" are written in lower case; the player reads a duration after it";
    else if (ch1 == ' ')
        why = "it starts with a blank, and the blank before a token is its one separator";
    else if (ch1 >= 'a' && ch1 <= 'h' && accidental)
        why = "note letters are capitals, as " + quote(std::string{static_cast<char>(ch1 - 32), ch2, ch3});
    else if (ch1 < 'A' || ch1 > 'H')
        why = quote(std::string{ch1}) + " is no note letter (A to H)";
    else if (ch2 >= '0' && ch2 <= '9')
        why = "the accidental is missing: a natural is a blank, as " + quote(std::string{ch1, ' ', ch2});
    else
        why = quote(std::string{ch2}) + " is no accidental: \"b\" is flat, a blank natural, \"#\" sharp";
    return about + " gives no pitch: " + why;
}

// Note parts left over after the last channel's: the player takes them as a remark.
int extra_parts(const Walk& w, const std::string& rest) {
    int count = 0;
    size_t i = 0;
    auto blanks = [&] {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    };
    for (;;) {
        blanks();
        if (i + 3 > rest.size()) break;
        std::string token = rest.substr(i, 3);
        if (token != "jat" && token != "tau" && !is_pitch(w, token)) break;
        if (i + 3 < rest.size() && rest[i + 3] != ' ' && rest[i + 3] != '\t') break;
        i += 3;
        ++count;
        if (token == "jat") continue;
        blanks();
        SongBuffer word;
        load_buffer(word, {rest.begin() + static_cast<long>(i), rest.end()});
        IntegerRun r = read_integer(word);
        if (r.none || !r.ok) break;
        i += word.pos;
    }
    return count;
}

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The row as written, from its letter to its line end.
std::string row_text(const Walk& w, size_t command, size_t end) {
    return quote(std::string(w.b.data.begin() + static_cast<long>(command), w.b.data.begin() + static_cast<long>(end)));
}

// How far a row's reading has come.
struct RowRead {
    int line = 0;
    size_t end = 0;           // where the row's line ends
    bool off = false;         // the parts ran off the row's line: what follows is told only when fatal
    size_t first_problem = 0; // the row's first wrong token is told; those after it, read out of step, counted
    int problems = 0;
};

// The parts of channels 1..kanavamaara, read exactly as the player reads them; false when it would stop.
bool row_parts(Walk& w, size_t command, RowRead& rr) {
    for (int k = 1; k <= w.kanavamaara; ++k) {
        if (!rr.off && (w.b.pos >= rr.end || at_end(w.b))) {
            add(w, command, "the row " + row_text(w, command, rr.end) + " has parts for " + std::to_string(k - 1) +
                                " of the " + plural(w.kanavamaara, "channel", "channels") +
                                " in use: the player reads the part of channel " + std::to_string(k) +
                                " from what follows");
            rr.off = true;
        }
        read_char(w.b);
        std::string token = read_string(w.b, 3);
        if (token == "jat") continue;
        if (!rr.off && token.size() < 3) {
            add(w, command, "the note token " + quote(token) + " of channel " + std::to_string(k) +
                                " is cut short by the line end");
            rr.off = true;
        }
        if (std::string p = rr.off ? "" : token_problem(w, token, k); !p.empty() && rr.problems++ == 0) {
            rr.first_problem = w.out.size();
            add(w, command, p);
        }
        if (rr.off) {
            IntegerRun r = read_integer(w.b);
            if (!r.none && !r.ok) {
                add(w, command, "reading on, the player takes " + quote(r.run) + " from line " +
                                    std::to_string(w.lines.line_of(r.at)) +
                                    " as a duration and stops with run-time error 106");
                return false;
            }
            continue;
        }
        IntegerRun r;
        if (!integer(w, command, "the duration of channel " + std::to_string(k), r)) return false;
        if (r.none || w.lines.line_of(r.at) != rr.line) rr.off = true;
    }
    return true;
}

// The note row: one part per channel, then the rest of the line is a remark.
bool row(Walk& w, size_t command) {
    RowRead rr;
    rr.line = w.lines.line_of(command);
    rr.end = std::min(w.lines.end_of(rr.line), w.stop);
    if (!w.tempo && !w.tempo_told) {
        add(w, command, "the row " + row_text(w, command, rr.end) +
                            " comes before any tempo (\"o\") was set: it and every row until an \"o\" pass at once");
        w.tempo_told = true;
    }
    bool ok = row_parts(w, command, rr);
    if (rr.problems > 1)
        w.out[rr.first_problem].text += "; after it, " + plural(rr.problems - 1, "more token", "more tokens") +
                                        " of the row, read out of step, " +
                                        (rr.problems == 2 ? "gives" : "give") + " no pitch";
    if (!ok) return false;
    if (!rr.off && w.b.pos < rr.end) {
        std::string rest(w.b.data.begin() + static_cast<long>(w.b.pos), w.b.data.begin() + static_cast<long>(rr.end));
        if (int extra = extra_parts(w, rest); extra > 0) {
            size_t first = rest.find_first_not_of(" \t");
            add(w, command, "the row has " + plural(w.kanavamaara + extra, "part", "parts") + " for " +
                                plural(w.kanavamaara, "channel", "channels") +
                                ": the player takes the rest of the line, " + quote(rest.substr(first)) +
                                ", as a remark");
        }
    }
    skip_line(w.b);
    return true;
}

std::string sides(bool l, bool r) {
    return l && r ? "both outputs" : l ? "the left output only" : "the right output only";
}

// The capital L and R of the instrument's line choose its outputs: told when they choose other sides
// than the words "L", "R" or "LR" after the name do.
void check_sides(Walk& w, size_t command, const std::string& soitin) {
    bool l = soitin.find('L') != std::string::npos, r = soitin.find('R') != std::string::npos;
    if (!l && !r) return;
    bool ml = false, mr = false;
    std::vector<std::string> stray;
    size_t blank = soitin.find(' ');
    std::string name = soitin.substr(0, blank);
    if (name.find_first_of("LR") != std::string::npos) stray.push_back(name);
    for (size_t i = blank; i != std::string::npos && i < soitin.size();) {
        size_t start = soitin.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        size_t stop = soitin.find(' ', start);
        std::string word = soitin.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        if (word.find_first_not_of("LR") == std::string::npos) {
            ml |= word.find('L') != std::string::npos;
            mr |= word.find('R') != std::string::npos;
        } else if (word.find_first_of("LR") != std::string::npos) {
            stray.push_back(word);
        }
        i = stop;
    }
    if (!ml && !mr) ml = mr = true;
    if ((l == ml && r == mr) || stray.empty()) return;
    std::string words;
    for (const std::string& s : stray) words += (words.empty() ? "" : ", ") + quote(s);
    add(w, command,
        "the capital L or R in " + words + " sends this instrument to " + sides(l, r) + " instead of " + sides(ml, mr) +
            (stray.front() == name ? " (the file is found whatever the case of its name)" : ""),
        true);
}

std::string instrument_failure(int e) {
    switch (e) {
    case pc::dos::kFileNotFound: return "is not found in the current folder or beside the song";
    case pc::dos::kPathNotFound: return "is in a folder that does not exist";
    case pc::dos::kReadPastEnd: return "is shorter than 14 bytes";
    default: return "cannot be read";
    }
}

bool instrument(Walk& w, size_t command) {
    uint8_t dummy = read_char(w.b);
    bool no_name = is_line_end(dummy) || dummy == kSongEnd;
    std::string soitin = read_string(w.b, 255);
    skip_line(w.b);
    if (w.kanavamaara >= 9) {
        add(w, command, "\"u\" with all nine channels in use: the player leaves this line out");
        return true;
    }
    std::string name = soitin.substr(0, 8);
    if (size_t blank = name.find(' '); blank != std::string::npos) name.resize(blank);
    pc::DosFile f;
    int e = f.open_read(name + ".sbi", w.dirs);
    if (e == 0) {
        fm::Instrument ins;
        e = fm::read_instrument(f, ins);
        f.close();
    }
    ++w.kanavamaara; // as the song means it, so the rows after are counted against it
    // The player would stop here; the check goes on where its reading stands, past the line it took
    // for the name.
    if (e != 0) {
        std::string text = "the instrument file " + quote(name + ".sbi") + " " + instrument_failure(e);
        if (no_name) text = "\"u\" has no instrument name on its line, and " + text;
        else if (name.empty()) text += " (one blank stands between \"u\" and the name)";
        else if (soitin.substr(0, soitin.find(' ')).size() > 8) text += " (the name is cut to 8 characters)";
        add(w, command, text + ": the player stops with run-time error " + std::to_string(e));
    }
    if (!no_name) check_sides(w, command, soitin);
    return true;
}

void channel_command(Walk& w, size_t command, char letter) {
    std::string c = quote(std::string{letter});
    if (letter == 'c' && w.kanavamaara >= 9)
        add(w, command, c + " with all nine channels in use: the player leaves it out");
    else if (w.kanavamaara == 0)
        add(w, command, c + (letter == 'c' ? " with no channel to copy" : " with no channel in use") +
                            ": the player leaves it out");
    else
        w.kanavamaara += letter == 'c' ? 1 : -1;
    skip_line(w.b);
}

void unknown(Walk& w, size_t command, uint8_t c) {
    if (c == ' ' || c == '\t' || is_line_end(c)) return;
    int line = w.lines.line_of(command);
    if (line == w.unknown_line) return;
    w.unknown_line = line;
    const std::vector<uint8_t>& d = w.b.data;
    if (command == 0 && d.size() >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
        add(w, command, "the song starts with a UTF-8 byte order mark: the player passes over its three bytes", true);
        return;
    }
    // A letter beyond ASCII is shown whole: its lead byte and the continuation bytes after it.
    size_t len = 1;
    if (c >= 0xC0)
        while (command + len < d.size() && (d[command + len] & 0xC0) == 0x80 && len < 4) ++len;
    std::string letter(d.begin() + static_cast<long>(command), d.begin() + static_cast<long>(command + len));
    std::string text = "unknown command letter " + quote(letter);
    std::string rest(d.begin() + static_cast<long>(command),
                     d.begin() + static_cast<long>(std::min(w.lines.end_of(line), w.stop)));
    if (rest.size() > len) text += " in " + quote(rest);
    text += ": the player passes over it and takes what follows as commands of their own";
    if (std::string cmd = lower(std::string{static_cast<char>(c)});
        c >= 'A' && c <= 'Z' && std::string("nracvuopm").find(cmd) != std::string::npos)
        text += " (commands are case-sensitive: " + quote(cmd) + "?)";
    add(w, command, text);
}

// One command as the player performs it; false when the player would stop in it.
bool command(Walk& w, size_t at, uint8_t c) {
    IntegerRun r;
    switch (c) {
    case 'n':
    case 'r':
        read_string(w.b, 255);
        skip_line(w.b);
        return true;
    case 'a':
        if (!integer(w, at, "the first number of \"a\"", r)) return false;
        if (!integer(w, at, "the second number of \"a\"", r)) return false;
        skip_line(w.b);
        return true;
    case 'o':
        w.tempo = true; // meant as a tempo even when its number is wrong
        if (!integer(w, at, "the row length of \"o\"", r)) return false;
        skip_line(w.b);
        return true;
    case 'p':
        if (!integer(w, at, "the rest length of \"p\"", r)) return false;
        skip_line(w.b);
        return true;
    case '+': case '-': case 'd': case 't': case 'D': case 'T':
        skip_line(w.b);
        return true;
    case 'u': return instrument(w, at);
    case 'c': case 'v':
        channel_command(w, at, static_cast<char>(c));
        return true;
    case 'm': return row(w, at);
    default:
        unknown(w, at, c);
        return true;
    }
}

} // namespace

std::vector<Finding> check_song_bytes(std::vector<uint8_t> bytes, const std::vector<std::string>& instrument_dirs) {
    Walk w;
    load_buffer(w.b, std::move(bytes));
    w.lines = index_lines(w.b.data);
    w.dirs = instrument_dirs;
    aseta_f(w.f_luvut);
    const std::vector<uint8_t>& d = w.b.data;
    w.stop = static_cast<size_t>(std::find(d.begin(), d.end(), kSongEnd) - d.begin());
    for (size_t i = 0; i < w.stop; ++i)
        if (d[i] == kLF && (i == 0 || d[i - 1] != kCR)) w.lone_lf.push_back(i);

    while (!at_end(w.b)) {
        size_t at = w.b.pos;
        uint8_t c = read_char(w.b);
        if (command(w, at, c)) {
            watch_line_ends(w, at + 1, w.b.pos);
        } else {
            // The player stops here; the check goes on with the next line.
            w.b.pos = std::min(w.lines.start_of(w.lines.line_of(at) + 1), w.stop);
            while (w.lone_lf_told < w.lone_lf.size() && w.lone_lf[w.lone_lf_told] < w.b.pos) ++w.lone_lf_told;
        }
    }
    std::stable_sort(w.out.begin(), w.out.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return w.out;
}

} // namespace duriz
