#include "platform/graph640.h"
#include "platform/program_exit.h"
#include "platform/text_console.h"

#include <gtest/gtest.h>

namespace {

struct ConsoleTest : ::testing::Test {
    void SetUp() override {
        int16_t d = pc::kDetect, md = 0;
        pc::init_graph(g, d, md, "");
    }
    void type(const std::string& keys) {
        for (unsigned char ch : keys) m.keys.push(pc::key_for_char(ch));
    }
    uint8_t px(int x, int y) const { return m.screen.f640.px[static_cast<size_t>(y) * 640 + x]; }
    // Ink pixels in the 8x16 cell at column col, row row (counted from 1).
    int cell_ink(int col, int row) const {
        int n = 0;
        for (int y = (row - 1) * 16; y < row * 16; ++y)
            for (int x = (col - 1) * 8; x < col * 8; ++x) n += px(x, y) == 7;
        return n;
    }
    pc::Machine m;
    pc::Graph640 g{m.screen};
    pc::Console c{m};
};

TEST_F(ConsoleTest, SpecialKeysComeAsZeroAndTheirCode) {
    for (const char* k : {"F1", "F4", "F12", "Up", "a", "Esc"}) m.keys.push(*pc::key_by_name(k));
    const int expected[] = {0, 59, 0, 62, 0, 0x86, 0, 0x48, 'a', 27};
    for (int want : expected) {
        ASSERT_TRUE(pc::key_pressed(c));
        EXPECT_EQ(pc::read_key(c), want);
    }
    EXPECT_FALSE(pc::key_pressed(c));
}

TEST_F(ConsoleTest, CursorCellsAreEightBySixteen) {
    pc::goto_xy(c, 10, 1);
    pc::write_text(c, "W");
    EXPECT_GT(cell_ink(10, 1), 10);
    for (int x = 0; x < 72; ++x)
        for (int y = 0; y < 16; ++y) ASSERT_EQ(px(x, y), 0) << x << "," << y;
    for (int x = 72; x < 80; ++x) EXPECT_EQ(px(x, 0), 0) << "the top row of a cell stays paper";
    pc::goto_xy(c, 2, 3);
    pc::write_text(c, "W");
    EXPECT_EQ(cell_ink(2, 3), cell_ink(10, 1));
}

TEST_F(ConsoleTest, LineInputEchoesAndTakesBackspace) {
    pc::goto_xy(c, 5, 2);
    type("abx\b");
    m.keys.push(*pc::key_by_name("F1")); // no place in a line
    m.keys.push(*pc::key_by_name("Left"));
    type("c\x1b\r");
    EXPECT_EQ(pc::read_line(c), "abc");
    EXPECT_FALSE(m.reading_line);
    EXPECT_GT(cell_ink(5, 2), 0);
    EXPECT_GT(cell_ink(7, 2), 0);  // "c" where "x" was
    EXPECT_EQ(cell_ink(8, 2), 0);
    EXPECT_EQ(c.row, 3);
}

TEST_F(ConsoleTest, LineInputStopsAtItsLength) {
    type(std::string(300, 'q') + "\r");
    EXPECT_EQ(pc::read_line(c, 255), std::string(255, 'q'));
}

TEST_F(ConsoleTest, BreakEndsWith255AtTheNextKeyRead) {
    type("x");
    m.ctrl_break = true;
    pc::goto_xy(c, 1, 5);
    try {
        pc::read_line(c);
        FAIL() << "the break key should end the program";
    } catch (const pc::ProgramExit& x) {
        EXPECT_EQ(x.code, 255);
    }
    EXPECT_GT(cell_ink(1, 5), 0); // "^C"
    EXPECT_GT(cell_ink(2, 5), 0);
    EXPECT_FALSE(m.reading_line);
}

TEST_F(ConsoleTest, ALineThatMayBeGivenUpEndsAtEscOrTheBreakKey) {
    type("ab\r");
    EXPECT_EQ(pc::read_line_or_give_up(c), "ab");
    type("ab\x1b" "cd\r");
    EXPECT_EQ(pc::read_line_or_give_up(c), std::nullopt);
    EXPECT_FALSE(m.reading_line);
    EXPECT_EQ(pc::read_line(c), "cd") << "the keys after Esc are left for the next read";

    pc::goto_xy(c, 1, 5);
    type("x");
    m.ctrl_break = true;
    EXPECT_EQ(pc::read_line_or_give_up(c), std::nullopt);
    EXPECT_FALSE(m.ctrl_break) << "the break key is taken";
    EXPECT_EQ(cell_ink(1, 5), 0) << "no ^C: the program goes on";
    m.ctrl_break = true;
    EXPECT_THROW(pc::read_line(c), pc::ProgramExit) << "a plain line input still ends at the break key";
}

} // namespace
