#include "platform/graph640.h"
#include "platform/program_exit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Graph : ::testing::Test {
    void SetUp() override { pc::init_graph(g, driver, mode, ""); }
    uint8_t px(int x, int y) const { return screen.f640.px[static_cast<size_t>(y) * 640 + x]; }
    int count(uint8_t c) const { return static_cast<int>(std::count(screen.f640.px.begin(), screen.f640.px.end(), c)); }
    pc::Screen screen;
    pc::Graph640 g{screen};
    int16_t driver = pc::kDetect, mode = 0;
};

TEST_F(Graph, DetectsVgaAndRestoresTextMode) {
    EXPECT_EQ(driver, pc::kVga);
    EXPECT_EQ(mode, pc::kVgaHi);
    EXPECT_EQ(screen.mode, pc::VideoMode::Vga640);
    pc::restore_text_mode(g);
    EXPECT_EQ(screen.mode, pc::VideoMode::Text);
}

TEST_F(Graph, BarsIncludeBothCornersAndAreClipped) {
    struct Case { int x1, y1, x2, y2, pixels; };
    const Case cases[] = {
        {10, 10, 10, 10, 1}, {10, 10, 19, 14, 50}, {19, 14, 10, 10, 50}, // corners in either order
        {-5, -5, 2, 3, 12},  {630, 470, 700, 500, 100}, {700, 10, 800, 20, 0},
    };
    for (const Case& c : cases) {
        pc::clear_device(g);
        pc::set_fill_style(g, pc::kSolidFill, 4);
        pc::bar(g, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(count(4), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(Graph, HatchIsAGridOfLinesOverBlack) {
    pc::set_fill_style(g, pc::kSolidFill, 15);
    pc::bar(g, 0, 0, 639, 479);
    pc::set_fill_style(g, pc::kHatchFill, 2);
    pc::bar(g, 100, 100, 131, 131);
    int ink = 0, paper = 0;
    for (int y = 100; y <= 131; ++y)
        for (int x = 100; x <= 131; ++x) {
            if (px(x, y) == 2) ++ink;
            else if (px(x, y) == 0) ++paper;
        }
    EXPECT_EQ(ink + paper, 32 * 32) << "only the pattern's colour and black inside";
    EXPECT_GT(ink, 0);
    EXPECT_GT(paper, ink);
    for (int x = 100; x <= 131; ++x) {
        bool full_column = true;
        for (int y = 100; y <= 131; ++y) full_column &= px(x, y) == 2;
        if (full_column) return; // a vertical line of the grid
    }
    FAIL() << "no vertical line in the hatch";
}

TEST_F(Graph, TextKeepsTheBackground) {
    pc::set_fill_style(g, pc::kSolidFill, 4);
    pc::bar(g, 0, 0, 100, 20);
    pc::set_colour(g, 14);
    pc::out_text_xy(g, 8, 4, "A");
    int ink = 0;
    for (int y = 0; y <= 20; ++y)
        for (int x = 0; x <= 100; ++x) {
            bool in_cell = x >= 8 && x < 16 && y >= 4 && y < 12;
            if (px(x, y) == 14) {
                EXPECT_TRUE(in_cell) << x << "," << y;
                ++ink;
            } else {
                EXPECT_EQ(px(x, y), 4) << x << "," << y;
            }
        }
    EXPECT_GT(ink, 8);
    pc::out_text_xy(g, 636, 476, "AB"); // cut off at the edges, not wrapped
    EXPECT_EQ(px(0, 477), 0);
}

TEST(GraphUninitialised, DrawingEndsTheProgram) {
    pc::Screen screen;
    pc::Graph640 g{screen};
    ::testing::internal::CaptureStdout();
    try {
        pc::clear_device(g);
        FAIL() << "drawing without a screen should end the program";
    } catch (const pc::ProgramExit& x) {
        EXPECT_EQ(x.code, 1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(pc::kNotInitialised) + "\n");
}

} // namespace
