#include "platform/machine.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

TEST(Clock, BiosTicksFollowSamples) {
    pc::Clock c;
    c.rate = 48000;
    c.samples = 48000;
    EXPECT_EQ(c.bios_ticks(), 18u); // 18.2065 a second
    c.samples = 48000 * 10;
    EXPECT_EQ(c.bios_ticks(), 182u);
}

TEST(Palette, DefaultVgaEntries) {
    const auto& p = pc::vga_default_palette();
    EXPECT_EQ(p[31].r, 0xFF);
    EXPECT_EQ(p[40].r, 0xFF);
    EXPECT_EQ(p[40].g, 0);
    EXPECT_EQ(p[47].r, 16 * 4 + 1);
    EXPECT_EQ(p[47].g, 0xFF);
    EXPECT_EQ(p[248].r, 0);
}

TEST(RuntimeError, LineFormat) {
    EXPECT_EQ(pc::runtime_error_line({2, 0x1234, 0x00AB}), "Runtime error 2 at 1234:00AB.\r\n");
}
