// The player's frame primitives and its bitmap font: what each one sets, and nothing more.
#include "duriz/graf19.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace duriz;
namespace fs = std::filesystem;

namespace {

constexpr int W = 320, H = 200;
using Frame = std::array<uint8_t, W * H>;

struct Screen : ::testing::Test {
    std::unique_ptr<pc::Screen> screen = std::make_unique<pc::Screen>();
    Graf19 g;
    fs::path dir;

    void SetUp() override {
        inigraf(g, *screen);
        tayta_puskuri(g, 31);
        dir = make_temp_dir("screen");
        g.font_dirs = {dir.string()};
    }
    void TearDown() override { fs::remove_all(dir); }

    Frame& px() { return screen->f13.px; }

    // A font file of the given header and glyph bytes (only as many bytes as given are written).
    void write_font(const std::string& name, std::vector<uint8_t> bytes) {
        std::ofstream(dir / (name + ".fon"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A whole font of width w, height h whose glyph codes in `glyphs` have the given bytes, the rest empty.
    void write_full_font(const std::string& name, int w, int h, const std::map<int, std::vector<uint8_t>>& glyphs) {
        const int s = (h / 8) * w;
        std::vector<uint8_t> f(2 + 256 * s, 0);
        f[0] = static_cast<uint8_t>(w);
        f[1] = static_cast<uint8_t>(h);
        for (const auto& [c, bytes] : glyphs)
            for (size_t i = 0; i < bytes.size(); ++i) f[2 + c * s + i] = bytes[i];
        write_font(name, f);
    }
    // Every glyph of a 9x16 font sets the top pixel of its first column: each character drawn marks
    // its pen.
    void load_pen_font() {
        std::map<int, std::vector<uint8_t>> gl;
        for (int c = 0; c < 256; ++c) gl[c] = {0x80};
        write_full_font("pens", 9, 16, gl);
        lue_fontti(g, "pens");
    }
    // Columns of row y that differ from the background 31.
    std::vector<int> marked(int y) {
        std::vector<int> xs;
        for (int x = 0; x < W; ++x)
            if (px()[y * W + x] != 31) xs.push_back(x);
        return xs;
    }
    int count_not(uint8_t v) {
        int n = 0;
        for (uint8_t b : px()) n += b != v;
        return n;
    }
};

std::vector<int> span(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}

} // namespace

TEST_F(Screen, ModesAndWholeScreenFill) {
    px()[0] = 5;
    inigraf(g, *screen);
    EXPECT_EQ(screen->mode, pc::VideoMode::Mode13h);
    EXPECT_EQ(count_not(0), 0) << "the mode switch clears the screen to 0";
    EXPECT_EQ(g.bufferseg, screen.get());
    EXPECT_EQ(g.fontwidth, 0);
    EXPECT_TRUE(g.fontti.empty());

    uint32_t before = screen->changes;
    tayta_puskuri(g, 31);
    EXPECT_EQ(count_not(31), 0);
    EXPECT_EQ(px().front(), 31);
    EXPECT_EQ(px().back(), 31);
    EXPECT_GT(screen->changes, before) << "a window host must see that the frame changed";

    px()[1234] = 7;
    tekstitila(g);
    EXPECT_EQ(screen->mode, pc::VideoMode::Text);
    EXPECT_EQ(px()[1234], 7) << "the text screen keeps the last frame for a picture";
}

TEST_F(Screen, HorizontalLineIsClippedToTheFrame) {
    struct Case {
        int16_t ax, ay, pituus;
        std::vector<int> xs; // the columns of row ay that are set
    };
    const Case cases[] = {
        {-5, 10, 8, span(0, 2)},    {315, 10, 10, span(315, 319)}, {5, 66, 310, span(5, 314)},
        {-10, 10, 10, {}},          {320, 10, 5, {}},              {0, -1, 5, {}},
        {0, 200, 5, {}},            {0, 10, 0, {}},                {0, 10, -4, {}},
        {300, 10, 32767, span(300, 319)}, // a start and length whose 16-bit sum would wrap
        {-32768, 10, 32767, {}},
        {0, 199, 320, span(0, 319)},
    };
    for (const Case& c : cases) {
        tayta_puskuri(g, 31);
        xsuora(g, c.ax, c.ay, c.pituus, 0);
        SCOPED_TRACE(testing::Message() << "xsuora(" << c.ax << ", " << c.ay << ", " << c.pituus << ")");
        EXPECT_EQ(count_not(31), static_cast<int>(c.xs.size()));
        if (c.ay >= 0 && c.ay < H) {
            EXPECT_EQ(marked(c.ay), c.xs);
        }
    }
}

TEST_F(Screen, RectangleSetsExactlyItsPixelsAtOddAndEvenX) {
    struct Case {
        int16_t x0, y0, x1, y1;
    };
    // A one-pixel column, odd and even starts and ends, the player's own rectangles, and ones that
    // reach off the screen or are inverted (cut to the screen or nothing).
    const Case cases[] = {{150, 180, 150, 190}, {151, 3, 152, 4},  {150, 3, 153, 9},   {151, 3, 154, 9},
                          {0, 20, 310, 179},    {70, 180, 110, 195}, {150, 180, 277, 190}, {278, 180, 315, 190},
                          {0, 0, 319, 199},     {-5, -5, 3, 2},    {316, 195, 400, 250}, {10, 10, 9, 10},
                          {10, 10, 10, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")");
        tayta_puskuri(g, 31);
        suorakaide(g, c.x0, c.y0, c.x1, c.y1, 47);
        Frame want;
        want.fill(31);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
                if (x >= 0 && x < W && y >= 0 && y < H) want[y * W + x] = 47;
        EXPECT_TRUE(px() == want);
    }
    tayta_puskuri(g, 31);
    suorakaide(g, 150, 180, 150, 190, 0);
    EXPECT_EQ(count_not(31), 11);
}

TEST_F(Screen, FontFileLayoutGivesGlyphAddressAndColumnBits) {
    // Glyph 65 of a 9x16 font: column 0 holds 80h 01h (rows 0 and 15), column 8 holds 00h 80h (row 8).
    std::vector<uint8_t> a(18, 0);
    a[0] = 0x80;
    a[1] = 0x01;
    a[17] = 0x80;
    write_full_font("9x16", 9, 16, {{65, a}, {66, std::vector<uint8_t>(18, 0xFF)}});
    lue_fontti(g, "9x16");
    EXPECT_EQ(g.fontwidth, 9);
    EXPECT_EQ(g.fontheight, 16);
    EXPECT_EQ(g.fontsize, 18);
    ASSERT_EQ(g.fontti.size(), 256u * 18);
    EXPECT_EQ(g.fontti[65 * 18], 0x80) << "glyph 65 starts at file offset 2 + 65 * 18";

    suorakaide(g, 100, 50, 110, 70, 3); // a picture under the glyph
    outchar(g, 'A', 100, 50, 9);
    for (int y = 48; y < 72; ++y)
        for (int x = 98; x < 112; ++x) {
            const bool set = (x == 100 && (y == 50 || y == 65)) || (x == 108 && y == 58);
            const bool picture = x >= 100 && x <= 110 && y >= 50 && y <= 70;
            EXPECT_EQ(px()[y * W + x], set ? 9 : picture ? 3 : 31) << x << "," << y;
        }

    // The full glyph covers exactly its 9x16 box.
    tayta_puskuri(g, 31);
    outchar(g, 'B', 20, 30, 1);
    EXPECT_EQ(count_not(31), 9 * 16);
    EXPECT_EQ(px()[30 * W + 20], 1);
    EXPECT_EQ(px()[45 * W + 28], 1);
}

TEST_F(Screen, HeightEightFontUsesOneByteAColumn) {
    write_full_font("f8", 3, 8, {{1, {0x80, 0x01, 0x00}}});
    lue_fontti(g, "f8");
    EXPECT_EQ(g.fontsize, 3);
    outchar(g, 1, 10, 10, 4);
    EXPECT_EQ(count_not(31), 2);
    EXPECT_EQ(px()[10 * W + 10], 4); // 80h: row 0 only
    EXPECT_EQ(px()[17 * W + 11], 4); // 01h: row 7
}

TEST_F(Screen, CharacterOffTheLeftEdgeIsCutNotWrapped) {
    write_full_font("full", 9, 16, {{'M', std::vector<uint8_t>(18, 0xFF)}});
    lue_fontti(g, "full");
    outchar(g, 'M', -3, 5, 2); // an over-long title starts left of column 0
    EXPECT_EQ(count_not(31), 6 * 16);
    EXPECT_EQ(marked(5), span(0, 5));
    EXPECT_EQ(marked(4), std::vector<int>{}) << "nothing lands at the right end of the row above";
    outchar(g, 'M', 315, 195, 2); // and at the far corner nothing goes past the frame
    EXPECT_EQ(marked(199), span(315, 319));
}

TEST_F(Screen, NoFontDrawsNothing) {
    outchar(g, 'A', 10, 10, 0);
    outtextXY(g, 10, 10, "Rivi:", 40);
    EXPECT_EQ(count_not(31), 0);
}

TEST_F(Screen, TextStopsAtTheRightEdge) {
    load_pen_font();
    struct Case {
        int16_t x;
        std::string text;
        std::vector<int> pens;
    };
    const Case cases[] = {
        {300, "abcdef", {300, 310}}, {302, "abcdef", {302}},        {311, "ab", {311}},
        {312, "ab", {}},             {10, "", {}},                  {70, "  12", {70, 80, 90, 100}},
        {-15, "abc", {5}}, // the pens -15 and -5 are left of the screen
    };
    for (const Case& c : cases) {
        tayta_puskuri(g, 31);
        outtextXY(g, c.x, 180, c.text, 40);
        EXPECT_EQ(marked(180), c.pens) << "text at x " << c.x;
        EXPECT_EQ(count_not(31), static_cast<int>(c.pens.size()));
    }
    // The pass counter at 70 stays inside the box 70..110 that is cleared before it.
    write_full_font("full", 9, 16, {{'8', std::vector<uint8_t>(18, 0xFF)}});
    lue_fontti(g, "full");
    tayta_puskuri(g, 31);
    outtextXY(g, 70, 180, "8888", 40);
    EXPECT_EQ(marked(180).front(), 70);
    EXPECT_EQ(marked(180).back(), 108);
}

TEST_F(Screen, ShadowedTextDrawsCopiesRightOfItThenTheTextOnTop) {
    // A glyph three pixels wide on its top row: the copies overlap, and the last drawn wins.
    write_full_font("wide", 9, 16, {{'a', {0x80, 0, 0x80, 0, 0x80, 0}}});
    lue_fontti(g, "wide");
    hightextXY(g, 100, 5, "a", 2, 18, 26);
    EXPECT_EQ(marked(5), span(100, 104));
    for (int x : {100, 101, 102}) EXPECT_EQ(px()[5 * W + x], 18);
    for (int x : {103, 104}) EXPECT_EQ(px()[5 * W + x], 26);

    for (int16_t syv : {0, -3}) {
        tayta_puskuri(g, 31);
        hightextXY(g, 100, 5, "a", syv, 18, 26);
        EXPECT_EQ(marked(5), span(100, 102)) << "depth " << syv << " draws the text alone";
    }

    // Each copy is cut at the right edge on its own: at 300 the text keeps two characters
    // (300, 310), the copy at 301 two (301, 311), the copy at 302 one.
    load_pen_font();
    tayta_puskuri(g, 31);
    hightextXY(g, 300, 5, "abc", 2, 18, 26);
    EXPECT_EQ(marked(5), (std::vector<int>{300, 301, 302, 310, 311}));
    EXPECT_EQ(px()[5 * W + 311], 26);
    EXPECT_EQ(px()[5 * W + 310], 18);
}

TEST_F(Screen, MissingFontIsErrorTwoAndLeavesTheScreen) {
    px()[500] = 9;
    try {
        lue_fontti(g, "nosuchfont");
        FAIL() << "no run-time error";
    } catch (const pc::RuntimeError& e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(screen->mode, pc::VideoMode::Mode13h);
    EXPECT_EQ(px()[500], 9);
    EXPECT_EQ(count_not(31), 1);
}

TEST_F(Screen, FontFoundInTheFallbackDirectoryOrByCase) {
    write_full_font("9X16", 9, 16, {});
    g.font_dirs = {"/nonexistent", dir.string()};
    lue_fontti(g, "9x16");
    EXPECT_EQ(g.fontsize, 18);
}

TEST_F(Screen, InvalidFontFormatsAreErrorEleven) {
    const std::vector<std::vector<uint8_t>> bad = {
        {9, 12, 0, 0},  // height neither 8 nor 16
        {9, 0},         // height 0
        {200, 16, 0},   // 400 bytes a glyph: the table would not fit in 64 KiB
        {9},            // the height is missing
        {},             // an empty file
    };
    for (const auto& f : bad) {
        write_font("bad", f);
        Graf19 fresh;
        fresh.bufferseg = screen.get();
        fresh.font_dirs = g.font_dirs;
        try {
            lue_fontti(fresh, "bad");
            ADD_FAILURE() << "accepted a font of " << f.size() << " bytes";
        } catch (const pc::RuntimeError& e) {
            EXPECT_EQ(e.code, 11);
        }
        outtextXY(fresh, 10, 10, "text", 0);
    }
    EXPECT_EQ(count_not(31), 0) << "a refused font draws nothing";
    // 255 bytes a glyph is still the format: height 8, width 255.
    write_full_font("edge", 255, 8, {});
    lue_fontti(g, "edge");
    EXPECT_EQ(g.fontsize, 255);
}

TEST_F(Screen, ShortFontReadsWhatIsThereAndLeavesTheRestEmpty) {
    // Width 9, height 16, and only the first 66 glyphs and a half: glyph 65 is whole, 66 half.
    std::vector<uint8_t> f = {9, 16};
    for (int c = 0; c < 66; ++c)
        for (int i = 0; i < 18; ++i) f.push_back(0xFF);
    for (int i = 0; i < 9; ++i) f.push_back(0xFF);
    write_font("short", f);
    lue_fontti(g, "short");
    EXPECT_EQ(g.fontsize, 18);
    ASSERT_EQ(g.fontti.size(), 256u * 18) << "the table is never smaller than its 256 glyphs";
    outchar(g, 65, 0, 0, 1);
    EXPECT_EQ(count_not(31), 9 * 16);
    tayta_puskuri(g, 31);
    outchar(g, 66, 0, 0, 1);
    EXPECT_EQ(count_not(31), 9 * 8) << "the half glyph: its first 9 bytes are the first 4.5 columns";
    tayta_puskuri(g, 31);
    outchar(g, 255, 0, 0, 1);
    EXPECT_EQ(count_not(31), 0);
}
