// Note tokens into f-numbers and octaves.
#include "duriz/notes.h"

#include <gtest/gtest.h>

namespace {

TEST(Nuotti2f, Tokens) {
    pc::Machine m;
    duriz::Duriz d(m);
    duriz::aseta_f(d);
    struct Case { const char* token; uint16_t f; uint8_t octave; };
    const Case cases[] = {
        {"C 4", 343, 4}, {"C#4", 363, 4}, {"Db4", 363, 4}, {"Cb4", 324, 4}, {"H#3", 686, 3},
        {"B 4", 611, 4}, {"Bb4", 611, 4}, {"B#4", 611, 4}, {"Hb4", 611, 4}, {"E#4", 458, 4},
        {"Fb4", 432, 4}, {"Ab4", 544, 4}, {"G#4", 544, 4}, {"E 4", 432, 4}, {"A 5", 577, 5},
        {"C-4", 0, 4}, {"CB4", 0, 4}, // not an accidental: nothing to sound, the octave is still set
        {"c 4", 0, 4}, {"I 4", 0, 4}, // not a note letter
        {"C 9", 343, 9}, {"C 44", 343, 4}, // only three characters count
    };
    for (const Case& c : cases) {
        uint16_t f = 999;
        uint8_t oct = 99;
        duriz::nuotti2f(d, c.token, f, oct);
        EXPECT_EQ(f, c.f) << c.token;
        EXPECT_EQ(oct, c.octave) << c.token;
    }
}

TEST(Nuotti2f, RestAndShortTokensKeepTheOctave) {
    pc::Machine m;
    duriz::Duriz d(m);
    duriz::aseta_f(d);
    for (const char* token : {"tau", "C", "", "taukki"}) {
        uint16_t f = 343;
        uint8_t oct = 5;
        duriz::nuotti2f(d, token, f, oct);
        EXPECT_EQ(f, 0) << token;
        EXPECT_EQ(oct, 5) << token;
    }
}

} // namespace
