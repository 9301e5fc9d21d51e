#pragma once
// The display adapter: the 320x200 256-colour frame, the 640x480 16-colour frame, and which one shows.
#include <array>
#include <cstdint>

namespace pc {

struct Rgb { uint8_t r, g, b; };

enum class VideoMode { Text, Mode13h, Vga640 };

struct Frame13h {
    static constexpr int kWidth = 320, kHeight = 200;
    std::array<uint8_t, kWidth * kHeight> px{};
};

struct Frame640 {
    static constexpr int kWidth = 640, kHeight = 480;
    std::array<uint8_t, kWidth * kHeight> px{};
};

struct Screen {
    VideoMode mode = VideoMode::Text;
    Frame13h f13;
    Frame640 f640;
    uint32_t changes = 0; // bumped by whoever draws, so a host knows when to show the frame again
};

// The VGA BIOS default 256-colour palette, as 8-bit RGB.
const std::array<Rgb, 256>& vga_default_palette();
// The standard 16 colours.
const std::array<Rgb, 16>& standard16_palette();

} // namespace pc
