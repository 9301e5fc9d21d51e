// The five ways the player reads its song file.
#include "duriz/song_file.h"
#include "platform/runtime_error.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

namespace {

// A song file of its own, in a folder of its own.
struct SongOnDisk : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = make_temp_dir("song_file").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& bytes) {
        std::string path = dir + "/s.kpl";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Every byte as read_char gives it, up to the end.
    static std::string all_chars(duriz::SongFile& s) {
        std::string out;
        while (!duriz::at_end(s)) out.push_back(static_cast<char>(duriz::read_char(s)));
        return out;
    }
};

TEST_F(SongOnDisk, StreamReadsTheSameBytesAsMemoryAcrossItsWindow) {
    // Lines that straddle the read-ahead window, a CR only far into the file, LF alone before it.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "m C 4 " + std::to_string(i) + (i % 7 ? "\r\n" : "\n");
    std::string late_cr = std::string(9000, 'x') + "\n" + std::string(5000, 'y') + "\r" + "z\n";
    for (const std::string& bytes : {text, late_cr, std::string(10000, '\n') + "o 5", text + "\x1A" + "after"}) {
        duriz::SongFile disk, mem;
        duriz::open_song(disk, write(bytes));
        duriz::load_song_bytes(mem, {bytes.begin(), bytes.end()});
        EXPECT_EQ(all_chars(disk), all_chars(mem));
        EXPECT_EQ(duriz::line_number(disk), duriz::line_number(mem));
        duriz::close_song(disk);
    }
}

TEST_F(SongOnDisk, NoCrAnywhereReadsEachLfAsCrLf) {
    std::string lf(20000, 'a');
    for (size_t i = 100; i < lf.size(); i += 100) lf[i] = '\n';
    duriz::SongFile s;
    duriz::open_song(s, write(lf));
    duriz::skip_line(s);
    EXPECT_EQ(duriz::read_char(s), 'a') << "the LF after the inserted CR belongs to the line end";
    EXPECT_EQ(duriz::line_number(s), 2);
    EXPECT_EQ(duriz::read_string(s, 255).size(), 98u);
    EXPECT_EQ(duriz::read_char(s), '\r');
    EXPECT_EQ(duriz::read_char(s), '\n');
    duriz::close_song(s);
}

TEST_F(SongOnDisk, LineNumbersCountEveryCrPassed) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "v\r\n";
    duriz::SongFile s;
    duriz::open_song(s, write(text));
    for (int i = 0; i < 54321; ++i) {
        duriz::read_char(s);
        duriz::skip_line(s);
    }
    EXPECT_EQ(duriz::line_number(s), 54322);
    duriz::close_song(s);
}

// Progress counts the file's own bytes, a CR put in for an LF not among them.
TEST_F(SongOnDisk, FractionReadCountsTheFilesBytes) {
    for (const std::string& bytes : {std::string("o 1\no 2\n"), std::string("o 1\r\no 2\r\n")}) {
        duriz::SongFile s;
        duriz::open_song(s, write(bytes));
        EXPECT_EQ(duriz::fraction_read(s), 0.0);
        duriz::read_char(s);
        duriz::skip_line(s);
        EXPECT_DOUBLE_EQ(duriz::fraction_read(s), 0.5) << bytes.size();
        duriz::read_char(s);
        duriz::skip_line(s);
        EXPECT_EQ(duriz::fraction_read(s), 1.0);
        duriz::close_song(s);
    }
    duriz::SongFile empty;
    duriz::open_song(empty, write(""));
    EXPECT_EQ(duriz::fraction_read(empty), 1.0);
    duriz::close_song(empty);
}

// A malformed number names the file, its line and the text, and where the number was due.
TEST_F(SongOnDisk, BadNumberSaysWhereAndWhat) {
    std::string path = write("o\r\n\r\nm C 4\r\no 12x\r\n");
    auto why = [&](int reads) {
        duriz::SongFile s;
        duriz::open_song(s, path);
        try {
            for (int i = 0; i < reads; ++i) {
                duriz::read_char(s);
                duriz::read_integer(s);
                duriz::skip_line(s);
            }
        } catch (const pc::RuntimeError& e) {
            return e.what;
        }
        return std::string();
    };
    EXPECT_EQ(why(1), path + " line 3: \"m\" is not a number (line 1 ended before its number, and a number is "
                             "looked for on the lines after)");
}

} // namespace
