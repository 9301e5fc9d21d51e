// The command loop from start-up to shutdown: one command character a pass, the end of the song,
// Esc, and what the pass counter counts.
#include "duriz/player.h"
#include "platform/hosts/headless_host.h"
#include "platform/runtime_error.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Loop : ::testing::Test {
    fs::path dir = make_temp_dir("duriz_loop");
    pc::Machine m;
    pc::HeadlessHost host;
    duriz::Duriz d{m};

    void SetUp() override {
        fs::create_directories(dir);
        m.set_host(&host);
        d.graf.font_dirs = {BUILD_DATA_DIR};
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays the song text; the passes made are laskuri - 1 at the end.
    void play(const std::string& text, std::vector<pc::TimedKey> keys = {}) {
        std::ofstream(dir / "s.kpl", std::ios::binary) << text;
        m.trace.open((dir / "trace").string());
        host.add_keys(keys);
        duriz::soita(d, (dir / "s").string());
        m.trace.close();
    }
    int passes() const { return d.laskuri - 1; }
    std::string delays() const {
        std::ifstream in(dir / "trace");
        std::string line, out;
        while (std::getline(in, line))
            if (line.rfind("delay ", 0) == 0) out += line.substr(6) + " ";
        return out;
    }
};

TEST_F(Loop, EmptySongMakesNoPass) {
    play("");
    EXPECT_EQ(passes(), 0);
    EXPECT_EQ(delays(), "");
    EXPECT_EQ(m.screen.mode, pc::VideoMode::Text) << "shut down normally";
}

TEST_F(Loop, EveryCharacterThatNamesNoCommandIsAPass) {
    play("x o 250\r\n\r\nr\r\n");
    EXPECT_EQ(d.osa16, 250);
    EXPECT_EQ(passes(), 3 + 2 + 1) << "x and the blank, then o; the empty line's CR and LF; r";
}

TEST_F(Loop, CtrlZEndsTheSongAndALastLineNeedsNoLineEnd) {
    play("o 10\r\nm\r\n\x1Am\r\nm\r\n");
    EXPECT_EQ(delays(), "10 0 0 ");
    play("o 10\r\nm\r\nm");
    EXPECT_EQ(delays(), "10 0 0 10 0 0 ");
}

TEST_F(Loop, LinesEndedByLfAloneAreReadAsLines) {
    play("o 20\nm\nm\n");
    EXPECT_EQ(delays(), "20 0 0 20 0 0 ");
    EXPECT_EQ(passes(), 3);
}

TEST_F(Loop, EscDuringARowLetsTheNextCommandRun) {
    // The calibration ends near 110 ms; the Esc comes while the first row waits.
    play("o 200\r\nm\r\no 30\r\nm\r\nm\r\n", {{150, *pc::key_by_name("Esc")}});
    EXPECT_EQ(d.osa16, 30) << "the pass after the row still performs its command";
    EXPECT_EQ(delays(), "200 0 0 ");
    EXPECT_TRUE(d.breikki);
}

TEST_F(Loop, KeysAreTakenOnePerPass) {
    d.pc.mixer().preset(0x30, 200);
    play("r\r\nr\r\n", {{0, *pc::key_by_name("+")}, {0, *pc::key_by_name("a")}, {0, *pc::key_by_name("+")}});
    EXPECT_EQ(d.master_volume, 204) << "two passes take the + and the a; the second + stays in the buffer";
    EXPECT_EQ(m.keys.size(), 1u);
}

TEST_F(Loop, BreakKeyStopsLikeEsc) {
    m.ctrl_break = true;
    play("o 10\r\nm\r\nm\r\n");
    EXPECT_EQ(passes(), 1);
    EXPECT_FALSE(m.ctrl_break);
}

TEST_F(Loop, MissingSongIsError2BeforeAnyCommand) {
    try {
        duriz::soita(d, (dir / "nosuch").string());
        FAIL() << "a missing song played";
    } catch (const pc::RuntimeError& e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(m.screen.mode, pc::VideoMode::Mode13h) << "the graphics screen stays";
}

} // namespace
