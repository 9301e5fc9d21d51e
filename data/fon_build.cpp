// Turns a readable glyph source into a .fon font file: a width byte, a height byte, then the glyphs of
// codes 0..255, each column by column from the left, height/8 bytes a column, the top pixel in bit 7.
#include "glyph_source.h"

#include <cstdint>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fon_build SOURCE.txt OUT.fon\n";
        return 2;
    }
    GlyphSource src;
    std::string error;
    if (!read_glyph_source(argv[1], src, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    const int col_bytes = src.height / 8, size = col_bytes * src.width;
    if ((src.height != 8 && src.height != 16) || size > 255) {
        std::cerr << argv[1] << ": a font has height 8 or 16 and at most 255 bytes a glyph\n";
        return 1;
    }
    std::vector<uint8_t> table(256 * size, 0);
    for (int code = 0; code < 256; ++code)
        for (int r = 0; r < src.height; ++r)
            for (int k = 0; k < src.width; ++k)
                if (src.set(code, r, k))
                    table[code * size + k * col_bytes + r / 8] |= static_cast<uint8_t>(0x80 >> (r % 8));

    std::ofstream out(argv[2], std::ios::binary);
    out.put(static_cast<char>(src.width));
    out.put(static_cast<char>(src.height));
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
