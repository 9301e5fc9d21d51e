#include "duriz/graf19.h"

// Placeholder drawing until the screen module lands.
namespace duriz {
void graftila(Graf19& g, pc::Screen& screen) { g.bufferseg = &screen; screen.mode = pc::VideoMode::Mode13h; }
void tekstitila(Graf19& g) { if (g.bufferseg) g.bufferseg->mode = pc::VideoMode::Text; }
void inigraf(Graf19& g, pc::Screen& screen) { graftila(g, screen); g.fontti.clear(); g.fontwidth = 0; }
void tayta_puskuri(Graf19& g, uint8_t vari) { g.bufferseg->f13.px.fill(vari); }
void xsuora(Graf19&, int16_t, int16_t, int16_t, uint8_t) {}
void suorakaide(Graf19&, int16_t, int16_t, int16_t, int16_t, uint8_t) {}
void lue_fontti(Graf19&, const std::string&) {}
void outchar(Graf19&, uint8_t, int16_t, int16_t, uint8_t) {}
void outtextXY(Graf19&, int16_t, int16_t, const std::string&, uint8_t) {}
void hightextXY(Graf19&, int16_t, int16_t, const std::string&, int16_t, uint8_t, uint8_t) {}
} // namespace duriz
