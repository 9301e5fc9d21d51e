#include "platform/screen.h"

namespace pc {
namespace {

uint8_t dac_to_8bit(int v) { return static_cast<uint8_t>(v * 4 + v / 16); }

std::array<Rgb, 256> build_vga_palette() {
    std::array<Rgb, 256> p{};
    const auto& s16 = standard16_palette();
    for (int i = 0; i < 16; ++i) p[i] = s16[i];
    const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) {
        uint8_t g = dac_to_8bit(greys[i]);
        p[16 + i] = {g, g, g};
    }
    // Nine rings of 24 hues: (lo, hi, ramp s0..s4).
    const int rings[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                             {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                             {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    int idx = 32;
    for (const auto& s : rings) {
        int lo = s[0], hi = s[4];
        const int hues[24][3] = {
            {lo, lo, hi}, {s[1], lo, hi}, {s[2], lo, hi}, {s[3], lo, hi}, {hi, lo, hi}, {hi, lo, s[3]},
            {hi, lo, s[2]}, {hi, lo, s[1]}, {hi, lo, lo}, {hi, s[1], lo}, {hi, s[2], lo}, {hi, s[3], lo},
            {hi, hi, lo}, {s[3], hi, lo}, {s[2], hi, lo}, {s[1], hi, lo}, {lo, hi, lo}, {lo, hi, s[1]},
            {lo, hi, s[2]}, {lo, hi, s[3]}, {lo, hi, hi}, {lo, s[3], hi}, {lo, s[2], hi}, {lo, s[1], hi}};
        for (const auto& h : hues) p[idx++] = {dac_to_8bit(h[0]), dac_to_8bit(h[1]), dac_to_8bit(h[2])};
    }
    // 248..255 stay black.
    return p;
}

} // namespace

const std::array<Rgb, 16>& standard16_palette() {
    static const std::array<Rgb, 16> p = {{{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00},
                                           {0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA},
                                           {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55},
                                           {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                                           {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55},
                                           {0xFF, 0xFF, 0xFF}}};
    return p;
}

const std::array<Rgb, 256>& vga_default_palette() {
    static const std::array<Rgb, 256> p = build_vga_palette();
    return p;
}

} // namespace pc
