#pragma once
// The player's screen: the 320x200 frame, its mode switches, lines, rectangles and the bitmap font.
#include "platform/screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace duriz {

struct Graf19 {
    pc::Screen* bufferseg = nullptr; // the frame every primitive writes to
    int16_t fontwidth = 0;
    int16_t fontheight = 0;
    int16_t fontsize = 0;
    std::vector<uint8_t> fontti; // the glyph table; empty until a font is loaded
    std::vector<std::string> font_dirs; // where a font not in the current directory is looked for
};

inline constexpr int16_t maxX = 319;
inline constexpr int16_t maxY = 199;

void graftila(Graf19& g, pc::Screen& screen);
void tekstitila(Graf19& g);
void inigraf(Graf19& g, pc::Screen& screen);
void tayta_puskuri(Graf19& g, uint8_t vari);
void xsuora(Graf19& g, int16_t ax, int16_t ay, int16_t pituus, uint8_t vari);
void suorakaide(Graf19& g, int16_t vyx, int16_t vyy, int16_t oax, int16_t oay, uint8_t vari);

// Loads fnimi + ".fon"; a failure is a run-time error.
void lue_fontti(Graf19& g, const std::string& fnimi);
void outchar(Graf19& g, uint8_t ch, int16_t x, int16_t y, uint8_t vari);
void outtextXY(Graf19& g, int16_t x, int16_t y, const std::string& teksti, uint8_t vari);
void hightextXY(Graf19& g, int16_t x, int16_t y, const std::string& teksti, int16_t syv, uint8_t vari,
                uint8_t varjovari);

} // namespace duriz
