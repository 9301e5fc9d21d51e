#pragma once
// The text console over the graphics screen: key test and key read (a special key comes as a 0
// and then its code), a cursor in 8x16 cells, text and a line input echoed in light grey on black.
// The break key ends the program at the next key test or read with exit code 255. A machine asked
// to end (its window closed, say) makes a line input give up with EndRequested.
#include "platform/machine.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

struct Console {
    explicit Console(Machine& machine) : m(machine) {}
    Machine& m;
    int col = 1, row = 1; // cursor, counted from 1 as the console does
    int pending = -1;     // the code of a special key whose leading 0 has been read (it stays in the
                          // key buffer until its code is read too)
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
void clear_screen(Console& c);

} // namespace pc
