// The five ways the player reads its song file.
#include "duriz/song_file.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

namespace {

struct Song : duriz::SongFile {
    explicit Song(const std::string& text) { duriz::load_song_bytes(*this, {text.begin(), text.end()}); }
};

int error_of(const std::string& text) {
    Song s(text);
    try {
        duriz::read_integer(s);
    } catch (const pc::RuntimeError& e) {
        return e.code;
    }
    return 0;
}

TEST(SongFile, CharacterReadStopsAtCtrlZAndTheEnd) {
    Song s("a\r\x1A" "b");
    EXPECT_EQ(duriz::read_char(s), 'a');
    EXPECT_EQ(duriz::read_char(s), '\r');
    EXPECT_TRUE(duriz::at_end(s));
    EXPECT_EQ(duriz::read_char(s), 26);
    EXPECT_EQ(duriz::read_char(s), 26) << "Ctrl-Z does not move";
    Song empty("");
    EXPECT_TRUE(duriz::at_end(empty));
    EXPECT_EQ(duriz::read_char(empty), 26);
}

TEST(SongFile, StringReadStopsBeforeCrButTakesLf) {
    Song s("ab\ncd\r\nef");
    EXPECT_EQ(duriz::read_string(s, 255), "ab\ncd") << "a file with a CR keeps its lone LF as a character";
    EXPECT_EQ(duriz::read_string(s, 255), "");
    duriz::skip_line(s);
    EXPECT_EQ(duriz::read_string(s, 1), "e");
    EXPECT_EQ(duriz::read_string(s, 255), "f");
}

TEST(SongFile, SkipTakesOneCrAndOneLfAfterIt) {
    Song s("x\r\n\ny\rz\x1A\r");
    duriz::skip_line(s);
    EXPECT_EQ(duriz::read_char(s), '\n') << "only one LF belongs to the line end";
    duriz::skip_line(s); // a lone LF ends no line: runs on to the CR after y
    EXPECT_EQ(duriz::read_char(s), 'z');
    duriz::skip_line(s);
    EXPECT_TRUE(duriz::at_end(s)) << "the skip stops before a Ctrl-Z";
}

TEST(SongFile, LfOnlyFilesReadAsCrLf) {
    Song s("o 1\nm\n");
    duriz::skip_line(s);
    EXPECT_EQ(duriz::read_char(s), 'm');
    EXPECT_EQ(duriz::line_number(s), 2);
}

TEST(SongFile, Integers) {
    struct Case { const char* text; int16_t value; };
    const Case cases[] = {
        {"  250", 250}, {"\r\n\t-5", -5}, {"+7", 7}, {"$7D", 125}, {"-$10", -16}, {"$ff", 255},
        {"65537", 1}, {"$FFFFFFFF", -1}, {"2147483647", -1}, {"-2147483648", 0}, {"", 0}, {" \r\n\x1A" "5", 0},
        {"0000000000000000000000000000000012", 0}, // only 32 bytes of the run are taken
    };
    for (const Case& c : cases) {
        Song s(c.text);
        EXPECT_EQ(duriz::read_integer(s), c.value) << c.text;
    }
    Song s("12 x");
    duriz::read_integer(s);
    EXPECT_EQ(duriz::read_char(s), ' ') << "the byte after the run stays";
}

TEST(SongFile, MalformedIntegersAreError106) {
    for (const char* bad : {"m", "12a", "+", "-", "$", "$G", "1-", "2147483648", "-2147483649", "$100000000"})
        EXPECT_EQ(error_of(bad), 106) << bad;
    EXPECT_EQ(error_of("$0000000001"), 0) << "leading zeros are not bits";
}

} // namespace
