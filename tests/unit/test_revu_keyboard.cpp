#include "revu/keyboard.h"
#include "revu_fixture.h"

namespace {

struct Press { int x, y, oktaavi, f_luku; };

TEST(Nuotti2fo, PressesGiveBlockAndFnumber) {
    const Press cases[] = {
        {0, 170, 2, 343},   {0, 120, 2, 343},   {300, 120, 4, 363}, {300, 160, 4, 385},
        {20, 150, 2, 363},  {20, 151, 2, 385},  // y 150 is the upper band, 151 the lower
        {59, 120, 2, 432},  {60, 120, 2, 458},  // no black key between E and F
        {639, 120, 6, 485}, {639, 170, 6, 458}, // the cut-off last black key
        {139, 175, 2, 647}, {140, 175, 3, 343}, {100, 180, 2, 577}, {19, 100, 2, 363},
    };
    for (const Press& p : cases) {
        revu::State s;
        revu::nuotti2fo(s, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
        EXPECT_EQ(s.oktaavi, p.oktaavi) << p.x << "," << p.y;
        EXPECT_EQ(s.f_luku, p.f_luku) << p.x << "," << p.y;
    }
}

TEST(Nuotti2fo, UpperZoneEdges) {
    // r and the F-number on each side of every zone edge of the upper band.
    const int edges[][3] = {{11, 343, 363},  {25, 363, 385},  {31, 385, 408},  {45, 408, 432},
                            {59, 432, 458},  {71, 458, 485},  {85, 485, 514},  {91, 514, 544},
                            {105, 544, 577}, {111, 577, 611}, {125, 611, 647}};
    for (const auto& ed : edges) {
        revu::State s;
        revu::nuotti2fo(s, static_cast<int16_t>(280 + ed[0]), 120);
        EXPECT_EQ(s.f_luku, ed[1]) << "r " << ed[0];
        revu::nuotti2fo(s, static_cast<int16_t>(280 + ed[0] + 1), 120);
        EXPECT_EQ(s.f_luku, ed[2]) << "r " << ed[0] + 1;
        EXPECT_EQ(s.oktaavi, 4);
    }
}

using Keyboard = revu_test::Editor;

TEST_F(Keyboard, DrawnKeys) {
    revu::koskettimet(*e);
    EXPECT_EQ(px(0, 100), 15);
    EXPECT_EQ(px(18, 180), 15);
    EXPECT_EQ(px(19, 170), 0);   // the gap column between white keys
    EXPECT_EQ(px(0, 181), 0);
    EXPECT_EQ(px(12, 100), 8);   // black key at boundary 1: x 12..25, y 100..150
    EXPECT_EQ(px(25, 150), 8);
    EXPECT_EQ(px(25, 151), 15);
    EXPECT_EQ(px(52, 120), 15);  // none between E and F
    EXPECT_EQ(px(639, 150), 8);  // the last black key, cut at the edge
    EXPECT_EQ(px(638, 170), 15); // the last white key is F of block 6
    EXPECT_EQ(px(639, 170), 0);
}

TEST_F(Keyboard, BlackKeyZonesAreTheDrawnKeys) {
    // In the upper band a press gives a sharp exactly where a black key is drawn.
    revu::koskettimet(*e);
    const int sharps[] = {363, 408, 485, 544, 611};
    for (int x = 0; x < 640; ++x) {
        revu::State s;
        revu::nuotti2fo(s, static_cast<int16_t>(x), 130);
        bool sharp = std::find(std::begin(sharps), std::end(sharps), s.f_luku) != std::end(sharps);
        EXPECT_EQ(sharp, px(x, 130) == 8) << "x " << x;
    }
}

} // namespace
