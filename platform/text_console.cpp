#include "platform/text_console.h"

#include "platform/bitmap_fonts.h"
#include "platform/program_exit.h"

namespace pc {
namespace {

constexpr uint8_t kInk = 7, kPaper = 0;

void draw_cell(Console& c, int col, int row, uint8_t ch) {
    int x0 = (col - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
    if (x0 < 0 || y0 < 0 || x0 + kCellWidth > Frame640::kWidth || y0 + kCellHeight > Frame640::kHeight) return;
    for (int r = 0; r < kCellHeight; ++r) {
        uint8_t bits = kFont8x16[ch][r];
        uint8_t* px = &c.m.screen.f640.px[static_cast<size_t>(y0 + r) * Frame640::kWidth + x0];
        for (int b = 0; b < kCellWidth; ++b) px[b] = (bits & (0x80 >> b)) ? kInk : kPaper;
    }
    ++c.m.screen.changes;
}

void new_line(Console& c) {
    c.col = 1;
    if (c.row < kRows) ++c.row;
}

void put_char(Console& c, uint8_t ch) {
    switch (ch) {
    case '\r': c.col = 1; return;
    case '\n': new_line(c); return;
    case 8: if (c.col > 1) --c.col; return;
    default: break;
    }
    draw_cell(c, c.col, c.row, ch);
    if (++c.col > kColumns) new_line(c);
}

// The break key in a line input that may be given up.
struct GivenUp {};

void check_break(Console& c) {
    if (!c.m.ctrl_break) return;
    c.m.ctrl_break = false;
    if (c.break_gives_up) throw GivenUp{};
    write_text(c, "^C");
    throw ProgramExit{255};
}

// Marks the line input for the host while it lasts, however it ends.
struct ReadingLine {
    explicit ReadingLine(Machine& m) : m_(m) { m_.reading_line = true; }
    ~ReadingLine() { m_.reading_line = false; }
    Machine& m_;
};

// The line input; with may_give_up, Esc gives the line up.
std::optional<std::string> line_input(Console& c, size_t max, bool may_give_up) {
    ReadingLine mark(c.m);
    std::string line;
    for (;;) {
        uint8_t ch = read_key(c);
        if (ch == 0) {
            read_key(c); // the code of a special key: no place in a line
        } else if (ch == 27 && may_give_up) {
            return std::nullopt;
        } else if (ch == '\r') {
            put_char(c, '\r');
            put_char(c, '\n');
            return line;
        } else if (ch == 8) {
            if (!line.empty()) {
                line.pop_back();
                put_char(c, 8);
                draw_cell(c, c.col, c.row, ' ');
            }
        } else if (ch >= 0x20 && ch != 0x7F && line.size() < max) {
            line.push_back(static_cast<char>(ch));
            put_char(c, ch);
        }
    }
}

} // namespace

bool key_pressed(Console& c) {
    c.m.poll();
    check_break(c);
    // Esc does not end a line, so the end asked for ends it.
    if (c.m.end_requested && c.m.reading_line) throw EndRequested{};
    return c.pending >= 0 || c.m.keys.waiting();
}

uint8_t read_key(Console& c) {
    if (c.pending >= 0) {
        // A special key leaves the buffer with its second character: only then is it taken.
        uint8_t code = static_cast<uint8_t>(c.pending);
        c.pending = -1;
        if (c.m.keys.waiting()) c.m.keys.pop();
        return code;
    }
    while (!key_pressed(c)) {
    }
    if (c.pending >= 0) return read_key(c);
    Key k = c.m.keys.peek();
    if (k.ch == 0 || (k.ch == 0xE0 && k.scan != 0)) {
        c.pending = k.scan;
        return 0;
    }
    c.m.keys.pop();
    return k.ch;
}

void goto_xy(Console& c, int col, int row) {
    if (col < 1 || col > kColumns || row < 1 || row > kRows) return;
    c.col = col;
    c.row = row;
}

void write_text(Console& c, const std::string& s) {
    for (unsigned char ch : s) put_char(c, ch);
}

std::string read_line(Console& c, size_t max) { return *line_input(c, max, false); }

std::optional<std::string> read_line_or_give_up(Console& c, size_t max, const std::function<void()>& first) {
    struct Mode {
        explicit Mode(Console& c) : c_(c) { c_.break_gives_up = true; }
        ~Mode() { c_.break_gives_up = false; }
        Console& c_;
    } mode(c);
    try {
        if (first) first();
        return line_input(c, max, true);
    } catch (const GivenUp&) {
        return std::nullopt;
    }
}

void clear_screen(Console& c) {
    c.m.screen.f640.px.fill(0);
    ++c.m.screen.changes;
    c.col = c.row = 1;
}

} // namespace pc
