#include "platform/graph640.h"

#include "platform/bitmap_fonts.h"
#include "platform/program_exit.h"

#include <algorithm>
#include <cstdio>

namespace pc {
namespace {

constexpr int W = Frame640::kWidth, H = Frame640::kHeight;

void need_screen(const Graph640& g) {
    if (g.initialised) return;
    std::printf("%s\n", kNotInitialised);
    std::fflush(stdout);
    throw ProgramExit{1};
}

bool hatch_ink(int x, int y) { return x % 4 == 0 || y % 4 == 0; }

} // namespace

void init_graph(Graph640& g, int16_t& driver, int16_t& mode, const std::string&) {
    if (driver == kDetect || driver == kVga) {
        driver = kVga;
        mode = kVgaHi;
    }
    g.mode_before = g.screen.mode;
    g.screen.mode = VideoMode::Vga640;
    g.screen.f640.px.fill(0);
    g.initialised = true;
    g.colour = 15;
    g.fill_style = kSolidFill;
    g.fill_colour = 15;
    ++g.screen.changes;
}

void restore_text_mode(Graph640& g) {
    if (!g.initialised) return;
    g.screen.mode = g.mode_before;
    g.initialised = false;
    ++g.screen.changes;
}

void clear_device(Graph640& g) {
    need_screen(g);
    g.screen.f640.px.fill(0);
    ++g.screen.changes;
}

void set_colour(Graph640& g, int colour) { g.colour = static_cast<uint8_t>(colour & 15); }

void set_fill_style(Graph640& g, int style, int colour) {
    g.fill_style = style;
    g.fill_colour = static_cast<uint8_t>(colour & 15);
}

void bar(Graph640& g, int x1, int y1, int x2, int y2) {
    need_screen(g);
    int xa = std::max(std::min(x1, x2), 0), xb = std::min(std::max(x1, x2), W - 1);
    int ya = std::max(std::min(y1, y2), 0), yb = std::min(std::max(y1, y2), H - 1);
    for (int y = ya; y <= yb; ++y) {
        uint8_t* row = &g.screen.f640.px[static_cast<size_t>(y) * W];
        for (int x = xa; x <= xb; ++x) {
            bool ink = g.fill_style == kSolidFill || (g.fill_style == kHatchFill && hatch_ink(x, y));
            row[x] = ink ? g.fill_colour : 0;
        }
    }
    ++g.screen.changes;
}

void out_text_xy(Graph640& g, int x, int y, const std::string& text) {
    need_screen(g);
    for (unsigned char c : text) {
        for (int r = 0; r < 8; ++r) {
            int py = y + r;
            if (py < 0 || py >= H) continue;
            uint8_t bits = kFont8x8[c][r];
            for (int b = 0; b < 8; ++b) {
                int px = x + b;
                if ((bits & (0x80 >> b)) && px >= 0 && px < W)
                    g.screen.f640.px[static_cast<size_t>(py) * W + px] = g.colour;
            }
        }
        x += 8;
    }
    ++g.screen.changes;
}

} // namespace pc
