#pragma once
// The graphics layer's fonts, built from the glyph sources in data/. Row bit 7 is the left pixel.
#include <cstdint>

namespace pc {

extern const uint8_t kFont8x8[256][8];   // text on the graphics screen
extern const uint8_t kFont8x16[256][16]; // the text console's cells

} // namespace pc
