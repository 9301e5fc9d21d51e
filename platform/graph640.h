#pragma once
// The 640x480 16-colour graphics layer: set up and restore the screen, clear it, draw filled bars
// in a solid or hatched style, and write text in the 8x8 font with a transparent background.
#include "platform/screen.h"

#include <cstdint>
#include <string>

namespace pc {

inline constexpr int kSolidFill = 1;
inline constexpr int kHatchFill = 7; // a grid of thin lines over black

inline constexpr int16_t kDetect = 0, kVga = 9, kVgaHi = 2;

struct Graph640 {
    explicit Graph640(Screen& s) : screen(s) {}
    Screen& screen;
    bool initialised = false;
    VideoMode mode_before = VideoMode::Text;
    uint8_t colour = 15;
    int fill_style = kSolidFill;
    uint8_t fill_colour = 15;
};

// Asked to detect (driver 0), it finds the VGA and chooses 640x480 16 colours; driver and mode
// are written back. The driver path is where the design looked for its driver file; nothing is read.
void init_graph(Graph640& g, int16_t& driver, int16_t& mode, const std::string& driver_path);
// Back to the mode that was active before init_graph.
void restore_text_mode(Graph640& g);
void clear_device(Graph640& g);
void set_colour(Graph640& g, int colour);
void set_fill_style(Graph640& g, int style, int colour);
// Fills the rectangle with both corners included, in the fill style; clipped to the screen.
void bar(Graph640& g, int x1, int y1, int x2, int y2);
// Text in the drawing colour, top-left corner at (x, y); only the glyphs' pixels are drawn.
void out_text_xy(Graph640& g, int x, int y, const std::string& text);

// The text a drawing call prints when the screen was never set up (it then ends the program, code 1).
inline constexpr const char* kNotInitialised = "BGI Error: Graphics not initialized (use InitGraph)";

} // namespace pc
