#include "platform/hosts/script_host.h"
#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

namespace {

std::vector<pc::ScriptEvent> parse(const std::string& text) {
    std::vector<pc::ScriptEvent> ev;
    std::string err;
    EXPECT_TRUE(pc::parse_script(text, ev, err)) << err;
    return ev;
}

TEST(Script, Parses) {
    auto ev = parse("# a comment\n  key F1\nclick 10 20\ntype a b \nkey Enter\nkey Enter\nwait 2.5\nshot x.png\n");
    using K = pc::ScriptEvent;
    std::vector<K::Kind> kinds;
    for (const auto& e : ev) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<K::Kind>{K::Press, K::Move, K::Down, K::Up, K::Press, K::Press, K::Press,
                                           K::Press, K::Press, K::Press, K::Wait, K::Shot}));
    EXPECT_EQ(ev[0].key, (pc::Key{0x3B, 0}));
    EXPECT_EQ(ev[1].x, 10);
    EXPECT_EQ(ev[1].y, 20);
    std::string typed;
    for (int i = 4; i < 8; ++i) {
        typed += static_cast<char>(ev[i].key.ch);
        EXPECT_TRUE(ev[i].in_line);
    }
    EXPECT_EQ(typed, "a b ");
    EXPECT_TRUE(ev[8].in_line) << "an Enter right after typed text waits for the line";
    EXPECT_FALSE(ev[9].in_line);
    EXPECT_DOUBLE_EQ(ev[10].ms, 2.5);
    EXPECT_EQ(ev[11].file, "x.png");
}

TEST(Script, BadLinesSayWhere) {
    for (const char* bad : {"key Nope", "move 1", "click a b", "wait", "wait -1", "jump", "down 3", "shot"}) {
        std::vector<pc::ScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(pc::parse_script(std::string("key a\n") + bad + "\n", ev, err)) << bad;
        EXPECT_NE(err.find("line 2"), std::string::npos) << err;
    }
}

TEST(Script, EachEventIsSeenBeforeTheNext) {
    pc::Machine m;
    pc::ScriptHost host(parse("move 5 6\ndown\nup\nkey q\nkey w\n"));
    m.set_host(&host);
    int16_t x, y;
    uint8_t b;
    // Polls that do not ask for the mouse do not let the release overtake the press.
    for (int i = 0; i < 10; ++i) m.poll();
    pc::mouse_status(m, x, y, b);
    EXPECT_EQ(b & 1, 1);
    EXPECT_EQ(x, 5);
    pc::mouse_status(m, x, y, b);
    EXPECT_EQ(b & 1, 0);
    for (int i = 0; i < 10; ++i) m.poll();
    EXPECT_EQ(m.keys.size(), 1u) << "the next key waits for this one to be read";
    EXPECT_EQ(m.keys.pop().ch, 'q');
    m.poll();
    EXPECT_EQ(m.keys.pop().ch, 'w');
    m.poll();
    EXPECT_EQ(m.keys.pop().ch, 0x1B) << "the script's end presses Esc";
    EXPECT_DOUBLE_EQ(m.clock.ms(), 0.0) << "only wait lets machine time pass";
}

TEST(Script, TypedTextWaitsForALineInput) {
    pc::Machine m;
    pc::ScriptHost host(parse("type ab\nkey Enter\n"));
    m.set_host(&host);
    for (int i = 0; i < 10; ++i) m.poll();
    EXPECT_FALSE(m.keys.waiting());
    m.reading_line = true;
    std::string got;
    for (int i = 0; i < 10 && got.size() < 3; ++i) {
        m.poll();
        if (m.keys.waiting()) got += static_cast<char>(m.keys.pop().ch);
    }
    EXPECT_EQ(got, "ab\r");
}

TEST(Script, WaitPassesMachineTimeInSteps) {
    pc::Machine m;
    pc::ScriptHost host(parse("wait 10\nkey z\n"));
    m.set_host(&host);
    int polls = 0;
    while (!m.keys.waiting()) {
        ++polls;
        m.poll();
    }
    EXPECT_EQ(m.clock.samples, 480u);
    EXPECT_GE(polls, 10);
}

} // namespace
