// Turns the editor's readable glyph sources into a C++ source of bitmap arrays.
// Usage: editor_font_gen OUT.cpp NAME HEIGHT SOURCE.txt [NAME HEIGHT SOURCE.txt ...]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Font {
    std::string name;
    int height = 0;
    std::vector<unsigned char> rows; // 256 glyphs of height rows, bit 7 the left pixel
};

bool fail(const std::string& file, int line, const std::string& what) {
    std::cerr << file << ":" << line << ": " << what << "\n";
    return false;
}

bool parse(const std::string& path, Font& font) {
    std::ifstream in(path);
    if (!in) return fail(path, 0, "cannot open");
    font.rows.assign(256 * static_cast<size_t>(font.height), 0);
    std::string line;
    int lineno = 0, code = -1, row = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line.rfind("0x", 0) == 0) {
            if (code >= 0 && row != font.height) return fail(path, lineno, "glyph before has too few rows");
            code = static_cast<int>(std::strtol(line.c_str() + 2, nullptr, 16));
            if (code < 0 || code > 255) return fail(path, lineno, "code out of range");
            row = 0;
            continue;
        }
        if (code < 0) return fail(path, lineno, "rows before any glyph code");
        if (line.size() != 8 || line.find_first_not_of(".#") != std::string::npos)
            return fail(path, lineno, "a row is 8 characters of '.' and '#'");
        if (row >= font.height) return fail(path, lineno, "too many rows");
        unsigned char bits = 0;
        for (int x = 0; x < 8; ++x)
            if (line[x] == '#') bits = static_cast<unsigned char>(bits | (0x80 >> x));
        font.rows[static_cast<size_t>(code) * font.height + row++] = bits;
    }
    if (code >= 0 && row != font.height) return fail(path, lineno, "last glyph has too few rows");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 2) % 3 != 0) {
        std::cerr << "usage: editor_font_gen OUT.cpp NAME HEIGHT SOURCE.txt ...\n";
        return 2;
    }
    std::vector<Font> fonts;
    for (int i = 2; i + 2 < argc; i += 3) {
        Font f;
        f.name = argv[i];
        f.height = std::atoi(argv[i + 1]);
        if (f.height <= 0 || !parse(argv[i + 2], f)) return 1;
        fonts.push_back(std::move(f));
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return fail(argv[1], 0, "cannot create"), 1;
    std::fprintf(out, "// Generated from the glyph sources in data/; edit those instead.\n"
                      "#include \"platform/bitmap_fonts.h\"\n\nnamespace pc {\n");
    for (const Font& f : fonts) {
        std::fprintf(out, "\nconst uint8_t %s[256][%d] = {\n", f.name.c_str(), f.height);
        for (int c = 0; c < 256; ++c) {
            std::fprintf(out, "    {");
            for (int r = 0; r < f.height; ++r)
                std::fprintf(out, "%s0x%02X", r ? "," : "", f.rows[static_cast<size_t>(c) * f.height + r]);
            std::fprintf(out, "},\n");
        }
        std::fprintf(out, "};\n");
    }
    std::fprintf(out, "\n} // namespace pc\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
