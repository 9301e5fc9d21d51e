#include "duriz/graf19.h"

#include "platform/files.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <cstring>

namespace duriz {
namespace {

constexpr int kW = pc::Frame13h::kWidth, kH = pc::Frame13h::kHeight;

uint8_t* frame(Graf19& g) { return g.bufferseg->f13.px.data(); }

// Before inigraf there is no screen to draw on, and drawing does nothing.
bool no_screen(const Graf19& g) { return g.bufferseg == nullptr; }

void drew(Graf19& g) { ++g.bufferseg->changes; }

} // namespace

void graftila(Graf19&, pc::Screen& screen) {
    // The mode switch clears the screen to index 0; the palette is the fixed default one.
    screen.mode = pc::VideoMode::Mode13h;
    screen.f13.px.fill(0);
    ++screen.changes;
}

void tekstitila(Graf19& g) {
    // Only the mode flips: the pixels stay, so the last frame can still be pictured.
    if (!g.bufferseg) return;
    g.bufferseg->mode = pc::VideoMode::Text;
    drew(g);
}

void inigraf(Graf19& g, pc::Screen& screen) {
    graftila(g, screen);
    g.bufferseg = &screen;
    g.fontti.clear();
    g.fontwidth = g.fontheight = g.fontsize = 0;
}

void tayta_puskuri(Graf19& g, uint8_t vari) {
    if (no_screen(g)) return;
    std::memset(frame(g), vari, kW * kH);
    drew(g);
}

void xsuora(Graf19& g, int16_t ax, int16_t ay, int16_t pituus, uint8_t vari) {
    // Wider than 16 bits, so no sum of a start and a length can wrap past the clipping.
    if (no_screen(g)) return;
    int x = ax, l = pituus;
    if (x < 0) {
        l += x;
        x = 0;
    }
    if (l <= 0 || x >= kW || ay < 0 || ay >= kH) return;
    if (x + l > kW) l = kW - x;
    std::memset(frame(g) + ay * kW + x, vari, static_cast<size_t>(l));
    drew(g);
}

void suorakaide(Graf19& g, int16_t vyx, int16_t vyy, int16_t oax, int16_t oay, uint8_t vari) {
    // The player's rectangles all lie on the screen; any other is cut to it, and an inverted one
    // draws nothing, so no write ever leaves the frame.
    const int x0 = std::max<int>(vyx, 0), x1 = std::min<int>(oax, kW - 1);
    const int y0 = std::max<int>(vyy, 0), y1 = std::min<int>(oay, kH - 1);
    if (x0 > x1 || y0 > y1 || no_screen(g)) return;
    uint8_t* row = frame(g) + y0 * kW + x0;
    for (int y = y0; y <= y1; ++y, row += kW) std::memset(row, vari, static_cast<size_t>(x1 - x0 + 1));
    drew(g);
}

void lue_fontti(Graf19& g, const std::string& fnimi) {
    pc::DosFile f;
    const std::string name = fnimi + ".fon";
    if (int e = f.open_read(name, g.font_dirs)) {
        std::string said = "font " + name + " " + pc::open_failure(name, e);
        if (e == pc::dos::kFileNotFound) said += " in " + pc::folder_list(g.font_dirs);
        pc::runtime_error_why(e, said);
    }
    auto cannot_read = [&](int e) { return "font " + f.path() + " cannot be read (DOS error " + std::to_string(e) + ")"; };

    // A file that ends early leaves what it did not reach as it was.
    uint8_t b = 0;
    size_t got = 0;
    if (int e = f.read(&b, 1, got)) pc::runtime_error_why(e, cannot_read(e));
    if (got == 1) g.fontwidth = b;
    if (int e = f.read(&b, 1, got)) pc::runtime_error_why(e, cannot_read(e));
    if (got == 1) g.fontheight = b;

    // Only heights 8 and 16 have a column layout, and a glyph table must fit in 64 KiB:
    // anything else is refused as an invalid format before a glyph is drawn with it.
    if ((g.fontheight != 8 && g.fontheight != 16) || (g.fontheight / 8) * g.fontwidth > 255) {
        std::string said = "font " + f.path() + " is no font of this kit: glyphs " + std::to_string(g.fontwidth) + " wide and " +
                           std::to_string(g.fontheight) + " high (the height is 8 or 16, and a glyph at most 255 bytes)";
        g.fontti.clear();
        g.fontwidth = g.fontheight = g.fontsize = 0;
        pc::runtime_error_why(pc::dos::kInvalidFormat, said);
    }
    g.fontsize = static_cast<int16_t>((g.fontheight / 8) * g.fontwidth);

    // Glyphs the file does not reach stay empty.
    g.fontti.assign(256 * static_cast<size_t>(g.fontsize), 0);
    if (int e = f.read(g.fontti.data(), g.fontti.size(), got)) pc::runtime_error_why(e, cannot_read(e));
    if (int e = f.close()) pc::runtime_error_why(e, "font " + f.path() + " cannot be closed");
}

void outchar(Graf19& g, uint8_t ch, int16_t x, int16_t y, uint8_t vari) {
    const int w = g.fontwidth, h = g.fontheight, col_bytes = h / 8;
    if (w <= 0 || g.fontti.empty() || no_screen(g)) return;
    // Pixels off the screen are cut off, the columns left of 0 of an over-long title among them.
    const int k0 = std::max(0, -x), k1 = std::min(w, kW - x);
    const int r0 = std::max(0, -y), r1 = std::min(h, kH - y);
    if (k0 >= k1 || r0 >= r1) return;

    const uint8_t* col = g.fontti.data() + ch * g.fontsize + k0 * col_bytes;
    uint8_t* px = frame(g) + y * kW + x;
    for (int k = k0; k < k1; ++k, col += col_bytes) {
        const unsigned bits = h == 16 ? (col[0] << 8 | col[1]) : col[0];
        const unsigned top = 1u << (h - 1);
        for (int r = r0; r < r1; ++r)
            if (bits & (top >> r)) px[r * kW + k] = vari;
    }
    drew(g);
}

void outtextXY(Graf19& g, int16_t x, int16_t y, const std::string& teksti, uint8_t vari) {
    const int raja = maxX - g.fontwidth + 1; // the last x at which a whole glyph fits
    int pen = x;
    for (unsigned char c : teksti) {
        if (pen > raja) break;
        outchar(g, c, static_cast<int16_t>(pen), y, vari);
        pen += g.fontwidth + 1;
    }
}

void hightextXY(Graf19& g, int16_t x, int16_t y, const std::string& teksti, int16_t syv, uint8_t vari,
                uint8_t varjovari) {
    for (int i = syv; i >= 1; --i) outtextXY(g, static_cast<int16_t>(x + i), y, teksti, varjovari);
    outtextXY(g, x, y, teksti, vari);
}

} // namespace duriz
