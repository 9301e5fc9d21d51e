// Turns a readable glyph source into a .fon font file: a width byte, a height byte, then the glyphs of
// codes 0..255, each column by column from the left, height/8 bytes a column, the top pixel in bit 7.
//
// Source: "width W" and "height H" first, then blocks of "code N name" followed by H rows of W
// characters, "#" set and "." clear. Outside a block, blank lines and lines starting with "#" are
// comments. Codes without a block stay empty.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& src, int line, const std::string& what) {
    std::cerr << src << ":" << line << ": " << what << "\n";
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fon_build SOURCE.txt OUT.fon\n";
        return 2;
    }
    const std::string src = argv[1];
    std::ifstream in(src);
    if (!in) fail(src, 0, "cannot open");

    int width = -1, height = -1;
    std::vector<uint8_t> table;
    std::vector<bool> seen(256, false);
    std::string line;
    int ln = 0;
    while (std::getline(in, line)) {
        ++ln;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "width" || key == "height") {
            int v = -1;
            words >> v;
            (key == "width" ? width : height) = v;
            continue;
        }
        if (key != "code") fail(src, ln, "expected width, height or code");
        if (width < 1 || width > 255 || (height != 8 && height != 16) || (height / 8) * width > 255)
            fail(src, ln, "width and height must come first: height 8 or 16, at most 255 bytes a glyph");
        const int col_bytes = height / 8, size = col_bytes * width;
        if (table.empty()) table.assign(256 * size, 0);
        int code = -1;
        words >> code;
        if (code < 0 || code > 255) fail(src, ln, "code must be 0..255");
        if (seen[code]) fail(src, ln, "code " + std::to_string(code) + " given twice");
        seen[code] = true;

        uint8_t* glyph = &table[code * size];
        for (int r = 0; r < height; ++r) {
            ++ln;
            if (!std::getline(in, line)) fail(src, ln, "glyph cut short");
            if (static_cast<int>(line.size()) != width)
                fail(src, ln, "a glyph row must be " + std::to_string(width) + " characters");
            for (int k = 0; k < width; ++k) {
                if (line[k] == '.') continue;
                if (line[k] != '#') fail(src, ln, "a glyph row holds only '#' and '.'");
                glyph[k * col_bytes + r / 8] |= static_cast<uint8_t>(0x80 >> (r % 8));
            }
        }
    }
    if (table.empty()) fail(src, ln, "no glyphs");

    std::ofstream out(argv[2], std::ios::binary);
    out.put(static_cast<char>(width));
    out.put(static_cast<char>(height));
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
