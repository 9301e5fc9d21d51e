// Turns the editor's readable glyph sources (8 pixels wide) into a C++ source of bitmap arrays,
// a byte a row, bit 7 the left pixel.
// Usage: editor_font_gen OUT.cpp NAME SOURCE.txt [NAME SOURCE.txt ...]
#include "glyph_source.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::cerr << "usage: editor_font_gen OUT.cpp NAME SOURCE.txt ...\n";
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::cerr << argv[1] << ": cannot create\n";
        return 1;
    }
    std::fprintf(out, "// Generated from the glyph sources in data/; edit those instead.\n"
                      "#include \"platform/bitmap_fonts.h\"\n\nnamespace pc {\n");
    for (int i = 2; i + 1 < argc; i += 2) {
        GlyphSource f;
        std::string error;
        if (!read_glyph_source(argv[i + 1], f, error)) {
            std::cerr << error << "\n";
            return 1;
        }
        if (f.width != 8) {
            std::cerr << argv[i + 1] << ": the editor's fonts are 8 pixels wide\n";
            return 1;
        }
        std::fprintf(out, "\nconst uint8_t %s[256][%d] = {\n", argv[i], f.height);
        for (int c = 0; c < 256; ++c) {
            std::fprintf(out, "    {");
            for (int r = 0; r < f.height; ++r) {
                unsigned bits = 0;
                for (int x = 0; x < 8; ++x)
                    if (f.set(c, r, x)) bits |= 0x80u >> x;
                std::fprintf(out, "%s0x%02X", r ? "," : "", bits);
            }
            std::fprintf(out, "},\n");
        }
        std::fprintf(out, "};\n");
    }
    std::fprintf(out, "\n} // namespace pc\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
