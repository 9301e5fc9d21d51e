#include "platform/hosts/script_host.h"
#include "platform/mouse_driver.h"
#include "platform/text_console.h"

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
    for (const char* bad : {"key Nope", "move 1", "click a b", "wait", "wait -1", "wait nan", "wait inf",
                            "wait 1e300", "wait 3600001", "jump", "down 3", "shot", "type \xe4", "type \xe2\x82\xac"}) {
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

TEST(Script, TypedTextIsUtf8TypedAsTheWindowTypesIt) {
    auto ev = parse("type k\xc3\xa4yt\xc3\xb6\nkey \xc3\xa4\n");
    ASSERT_EQ(ev.size(), 6u);
    std::string codes;
    for (int i = 0; i < 5; ++i) codes += static_cast<char>(ev[i].key.ch);
    EXPECT_EQ(codes, "k\x84yt\x94") << "code page 437 codes, as the window's text input gives them";
    EXPECT_EQ(ev[5].key, (pc::Key{0, 0x84}));
    EXPECT_DOUBLE_EQ(parse("wait 3600000\n")[0].ms, 3600000.0);
}

// A key test, as the editor's loop makes it.
bool key_test(pc::Console& c) { return pc::key_pressed(c); }
// A button test: the left button as the mouse driver reports it.
bool button_test(pc::Machine& m) {
    int16_t x, y;
    uint8_t b;
    pc::mouse_status(m, x, y, b);
    return b & 1;
}

TEST(Script, APointerReadOfAKeySeesThePointerTheScriptHadBeforeIt) {
    pc::Machine m;
    pc::Console c{m};
    pc::ScriptHost host(parse("move 100 200\nkey k\nmove 400 200\nkey z\n"));
    m.set_host(&host);
    int16_t x = 0, y = 0;
    while (!key_test(c)) button_test(m);
    EXPECT_EQ(pc::read_key(c), 'k');
    pc::mouse_position(m, x, y);
    EXPECT_EQ(x, 100) << "the move after the key came while the key was being acted on";
    button_test(m); // the next look for input: now the move takes effect
    pc::mouse_position(m, x, y);
    EXPECT_EQ(x, 400);
}

TEST(Script, ASpecialKeyIsTakenWhenItsCodeIsRead) {
    pc::Machine m;
    pc::Console c{m};
    pc::ScriptHost host(parse("key F2\nclick 317 304\n"));
    m.set_host(&host);
    ASSERT_TRUE(key_test(c));
    EXPECT_EQ(pc::read_key(c), 0);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(button_test(m));
    int16_t x, y;
    pc::mouse_position(m, x, y);
    EXPECT_NE(x, 317) << "the click came before the key's code was read";
    ASSERT_TRUE(key_test(c));
    EXPECT_EQ(pc::read_key(c), 60);
    // The editor's loop from here: a key test, then a button test, and while the button is down
    // only button tests. The click is seen as a press, then as a release.
    std::string seen;
    for (int pass = 0; pass < 10; ++pass) {
        key_test(c);
        if (button_test(m)) {
            seen += 'd';
            while (button_test(m)) {
            }
            seen += 'u';
        }
    }
    EXPECT_EQ(seen, "du");
}

TEST(Script, NoPressOrReleaseIsLostOrMerged) {
    pc::Machine m;
    pc::Console c{m};
    pc::ScriptHost host(parse("click 1 1\nclick 2 2\ndown\nup\nkey x\nclick 3 3\n"));
    m.set_host(&host);
    std::string seen;
    for (int pass = 0; pass < 40; ++pass) {
        // Key tests between the button tests, as many as a key's work may make.
        for (int i = 0; i < 3; ++i)
            if (key_test(c)) seen += static_cast<char>(pc::read_key(c));
        bool down = button_test(m);
        if (seen.empty() || seen.back() != (down ? 'd' : 'u')) seen += down ? 'd' : 'u';
    }
    EXPECT_EQ(seen, "dududuxdu\x1bu");
}
} // namespace
