// The readable glyph source both font builds read: "width W" and "height H" first, then blocks of
// "code N name" followed by H rows of W characters, "#" set and "." clear. Outside a block, blank
// lines and lines starting with "#" are comments. Codes without a block stay empty.
#pragma once
#include <string>
#include <vector>

struct GlyphSource {
    int width = 0, height = 0;
    std::vector<bool> pixels; // 256 glyphs of height rows of width pixels, row after row
    bool set(int code, int row, int col) const { return pixels[(code * height + row) * width + col]; }
};

// Reads path into out; on a fault returns false with "file:line: what" in error.
bool read_glyph_source(const std::string& path, GlyphSource& out, std::string& error);
