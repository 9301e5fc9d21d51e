#include "glyph_source.h"

#include <fstream>
#include <sstream>

bool read_glyph_source(const std::string& path, GlyphSource& out, std::string& error) {
    std::ifstream in(path);
    int ln = 0;
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(ln) + ": " + what;
        return false;
    };
    if (!in) return fail("cannot open");

    out = GlyphSource{};
    std::vector<bool> seen(256, false);
    std::string line;
    while (std::getline(in, line)) {
        ++ln;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "width" || key == "height") {
            // The glyph table is laid out by the size: it cannot change once a glyph is in it.
            if (!out.pixels.empty()) return fail(key + " must come before the first glyph");
            int v = -1;
            words >> v;
            (key == "width" ? out.width : out.height) = v;
            continue;
        }
        if (key != "code") return fail("expected width, height or code");
        if (out.width < 1 || out.width > 255 || out.height < 1 || out.height > 255)
            return fail("width and height (1..255) must come first");
        if (out.pixels.empty()) out.pixels.assign(256 * out.width * out.height, false);
        int code = -1;
        words >> code;
        if (code < 0 || code > 255) return fail("code must be 0..255");
        if (seen[code]) return fail("code " + std::to_string(code) + " given twice");
        seen[code] = true;

        for (int r = 0; r < out.height; ++r) {
            ++ln;
            if (!std::getline(in, line)) return fail("glyph cut short");
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (static_cast<int>(line.size()) != out.width)
                return fail("a glyph row must be " + std::to_string(out.width) + " characters");
            for (int k = 0; k < out.width; ++k) {
                if (line[k] != '.' && line[k] != '#') return fail("a glyph row holds only '#' and '.'");
                out.pixels[(code * out.height + r) * out.width + k] = line[k] == '#';
            }
        }
    }
    if (out.pixels.empty()) return fail("no glyphs");
    return true;
}
