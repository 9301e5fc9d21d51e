// The staves, the notes on them, the shipped 9x16 font, and titles turned into its codes.
#include "duriz/graf19.h"
#include "duriz/staff.h"
#include "duriz/state.h"
#include "duriz/title_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace duriz;

namespace {

constexpr int W = 320, H = 200;
using Frame = std::array<uint8_t, W * H>;

struct Staff : ::testing::Test {
    std::unique_ptr<pc::Machine> m = std::make_unique<pc::Machine>();
    std::unique_ptr<Duriz> d = std::make_unique<Duriz>(*m);
    Graf19& g = d->graf;

    void SetUp() override {
        inigraf(g, m->screen);
        tayta_puskuri(g, 31);
        g.font_dirs = {BUILD_DATA_DIR};
        lue_fontti(g, "9x16");
        d->x = 10;
        d->peruskesto = 12;
    }
    Frame& px() { return m->screen.f13.px; }
    // The same screen drawn by hand, for comparing.
    Frame expect(const std::function<void(Graf19&)>& draw) {
        pc::Screen s;
        Graf19 e;
        inigraf(e, s);
        e.fontwidth = g.fontwidth;
        e.fontheight = g.fontheight;
        e.fontsize = g.fontsize;
        e.fontti = g.fontti;
        tayta_puskuri(e, 31);
        draw(e);
        return s.f13.px;
    }
};

} // namespace

TEST_F(Staff, TenLinesFromFiveTo314AndTheLabel) {
    viivasto(*d);
    for (int y : {66, 72, 78, 84, 90, 126, 132, 138, 144, 150}) {
        for (int x = 5; x <= 314; ++x) ASSERT_EQ(px()[y * W + x], 0) << x << "," << y;
        EXPECT_EQ(px()[y * W + 4], 31);
        EXPECT_EQ(px()[y * W + 315], 31);
    }
    EXPECT_TRUE(px() == expect([](Graf19& e) {
        for (int y : {66, 72, 78, 84, 90, 126, 132, 138, 144, 150}) xsuora(e, 5, static_cast<int16_t>(y), 310, 0);
        outtextXY(e, 10, 180, "Rivi:", 40);
    })) << "nothing but the lines and the label in colour 40 at (10, 180)";
}

TEST_F(Staff, NotePlacesLedgerLinesAndSigns) {
    struct Case {
        const char* token;
        int y;                 // top row of the glyph; 0 when the note is out of sight
        std::vector<int> ledgers;
        bool flat, sharp;
    };
    const Case cases[] = {
        {"C 4", 85, {96}, false, false},  {"E 4", 79, {}, false, false},  {"A 5", 49, {60}, false, false},
        {"G 5", 52, {}, false, false},    {"E 2", 145, {156}, false, false}, {"F 2", 142, {}, false, false},
        {"E 1", 166, {156, 162, 168, 174}, false, false},
        {"C 7", 22, {60, 54, 48, 42, 36}, false, false}, {"A 6", 28, {60, 54, 48, 42}, false, false},
        {"H 5", 46, {60}, false, false},  {"C 2", 151, {156, 162}, false, false},
        {"G 1", 160, {156, 162, 168}, false, false}, {"A 3", 115, {}, false, false},
        {"H 4", 67, {}, false, false},    {"Bb4", 67, {}, true, false},  {"B 4", 67, {}, true, false},
        {"Eb5", 58, {}, true, false},     {"C#4", 85, {96}, false, true}, {"B#4", 67, {}, true, true},
        {"D 1", 0, {}, false, false},     {"C 1", 0, {}, false, false},  {"D 7", 0, {}, false, false},
        {"Db7", 0, {}, false, false}, // out of sight: no sign either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        tayta_puskuri(g, 31);
        d->x = 150;
        piirra_nuotti(*d, c.token, 1, 2); // d = 4: the quarter note, no dot
        EXPECT_TRUE(px() == expect([&](Graf19& e) {
            if (c.y == 0) return;
            const auto y = static_cast<int16_t>(c.y);
            outchar(e, 16, 150, y, 22);
            for (int row : c.ledgers) xsuora(e, 148, static_cast<int16_t>(row), 10, 0);
            if (c.flat) outchar(e, 129, 142, static_cast<int16_t>(y + 1), 24);
            if (c.sharp) outchar(e, '#', 141, static_cast<int16_t>(y + 3), 24);
        }));
    }
}

TEST_F(Staff, DurationChoosesGlyphAndDot) {
    struct Case {
        int16_t kesto, peruskesto;
        uint8_t glyph;
        bool dot;
    };
    const Case cases[] = {
        {0, 12, 14, false}, {1, 12, 15, false}, {2, 12, 16, false}, {3, 12, 16, true},  {4, 12, 17, false},
        {6, 12, 17, true},  {7, 12, 17, true},  {8, 12, 18, false}, {-1, 12, 14, false},
        {3, 6, 15, true},   {7, 6, 16, true},   {4, 24, 18, false}, {3, 24, 17, true}, {1, 3, 14, false},
        {2731, 12, 14, false}, // 2731 * 12 wraps to a negative 16-bit product
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kesto " << c.kesto << ", peruskesto " << c.peruskesto);
        tayta_puskuri(g, 31);
        d->peruskesto = c.peruskesto;
        piirra_nuotti(*d, "E 4", 1, c.kesto);
        EXPECT_TRUE(px() == expect([&](Graf19& e) {
            outchar(e, c.glyph, 10, 79, 22);
            if (c.dot) outchar(e, '.', 18, 79, 0);
        }));
    }
}

TEST_F(Staff, ChannelSideColoursTheNoteOnly) {
    d->right[3] = true;
    for (int ch : {2, 3}) {
        tayta_puskuri(g, 31);
        piirra_nuotti(*d, "Bb3", ch, 3); // note, dot, flat
        const uint8_t colour = ch == 3 ? 16 : 22;
        EXPECT_TRUE(px() == expect([&](Graf19& e) {
            outchar(e, 16, 10, 112, colour);
            outchar(e, '.', 18, 112, 0);
            outchar(e, 129, 2, 113, 24);
        })) << "channel " << ch;
    }
}

TEST_F(Staff, ShortTokenDrawsNothing) {
    for (const char* t : {"", "C", "C4"}) piirra_nuotti(*d, t, 1, 2);
    for (uint8_t b : px()) ASSERT_EQ(b, 31);
}

TEST_F(Staff, ShippedFontHasTheGlyphsThePlayerDraws) {
    std::ifstream f(std::string(BUILD_DATA_DIR) + "/9x16.fon", std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(file.size(), 2u + 256 * 18);
    EXPECT_EQ(g.fontwidth, 9);
    EXPECT_EQ(g.fontheight, 16);

    auto pixel = [&](int c, int col, int row) {
        const uint8_t* p = &g.fontti[c * 18 + col * 2];
        return ((p[0] << 8 | p[1]) >> (15 - row)) & 1;
    };
    auto empty = [&](int c) {
        for (int k = 0; k < 18; ++k)
            if (g.fontti[c * 18 + k]) return false;
        return true;
    };
    for (int c = 33; c <= 126; ++c) EXPECT_FALSE(empty(c)) << "printable " << c;
    for (int c : {129, 142, 143, 132, 134, 148, 153, 130, 154}) EXPECT_FALSE(empty(c)) << "code " << c;
    EXPECT_TRUE(empty(' '));

    // Each note head, the left four columns away from the stem and flags, is centred on row 11.
    for (int c = 14; c <= 18; ++c) {
        int top = 16, bottom = -1;
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 16; ++row)
                if (pixel(c, col, row)) {
                    top = std::min(top, row);
                    bottom = std::max(bottom, row);
                }
        EXPECT_EQ(top + bottom, 22) << "note glyph " << c;
        for (int other = 14; other < c; ++other)
            EXPECT_FALSE(std::equal(&g.fontti[c * 18], &g.fontti[c * 18 + 18], &g.fontti[other * 18]))
                << c << " and " << other << " must differ";
    }
}

TEST(TitleText, Utf8TitlesBecomeCp437AndOthersStay) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Plain ASCII title", "Plain ASCII title"},
        {"S\xC3\xA4velm\xC3\xA4", "S\x84velm\x84"},                 // ä
        {"\xC3\x85" "bo \xC3\x96" "l \xC3\x84t", "\x8F" "bo \x99l \x8Et"}, // Å Ö Ä
        {"\xC3\xA5\xC3\xB6\xC3\xA9\xC3\x9C\xC3\x9F", "\x86\x94\x82\x9A\xE1"}, // å ö é Ü ß
        {"M\xC3\xBCller", "M?ller"},                                 // ü: its code is the flat sign
        {"\xE2\x82\xAC 5", "? 5"},                                   // € is not in CP437
        {"\xF0\x9F\x8E\xB5!", "?!"},                                 // four-byte character
        {"\x8E\x94 DOS", "\x8E\x94 DOS"},                            // not UTF-8: CP437 as it stands
        {"\xC0\xAF", "\xC0\xAF"},                                    // overlong form
        {"ab\xC3", "ab\xC3"},                                        // cut short
        {"\xED\xA0\x80", "\xED\xA0\x80"},                            // a surrogate
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(title_to_cp437(c.in), c.out) << c.in;
}
