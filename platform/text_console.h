#pragma once
// The text console over the graphics screen: key test and key read (a special key comes as a 0
// and then its code), a cursor in 8x16 cells, text and a line input echoed in light grey on black.
// The break key ends the program at the next key test or read with exit code 255. A machine asked
// to end (its window closed, say) makes a line input give up with EndRequested.
#include "platform/machine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pc {

struct Console {
    explicit Console(Machine& machine) : m(machine) {}
    Machine& m;
    int col = 1, row = 1; // cursor, counted from 1 as the console does
    int pending = -1;     // the code of a special key whose leading 0 has been read (it stays in the
                          // key buffer until its code is read too)
    bool break_gives_up = false; // inside a line input that may be given up: the break key ends it
};

// Thrown by a key test inside a line input when the machine has been asked to end: the program
// ends as after its own Esc.
struct EndRequested {};

inline constexpr int kCellWidth = 8, kCellHeight = 16, kColumns = 80, kRows = 30;

bool key_pressed(Console& c);
// Waits for a key. Keys with no character (function keys, grey arrows) give 0 and then the scan code.
uint8_t read_key(Console& c);
// Column 1, row 1 is the top-left cell; column 10, row 1 is the pixel (72, 0).
void goto_xy(Console& c, int col, int row);
// Characters at the cursor, each cell painted whole; CR and LF move the cursor.
void write_text(Console& c, const std::string& s);
// Reads a line of at most max characters: printable keys are echoed, Backspace takes the last one
// back, Enter ends the line; other keys are ignored.
std::string read_line(Console& c, size_t max = 255);
// As read_line, but Esc or the break key give the line up (nothing), and the program goes on; the
// break key also while `first` runs (a prompt's flush of waiting keys and its text, say).
std::optional<std::string> read_line_or_give_up(Console& c, size_t max = 255,
                                                const std::function<void()>& first = {});
void clear_screen(Console& c);

} // namespace pc
