// The player's engine on a stand-in PC: channels, commands, volume, timing and keys, note rows.
#include "duriz/channels.h"
#include "duriz/commands.h"
#include "duriz/kbst.h"
#include "duriz/notes.h"
#include "duriz/volume.h"
#include "platform/runtime_error.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Player : ::testing::Test {
    fs::path dir = make_temp_dir("duriz_unit");
    pc::Machine m;
    duriz::Duriz d{m};

    void SetUp() override {
        fs::create_directories(dir);
        d.instrument_dirs = {dir.string()};
        duriz::inigraf(d.graf, m.screen);
        duriz::aseta_f(d);
        d.peruskesto = 12;
        d.x = 10;
        d.delayfactor = 2636;
        m.trace.open((dir / "trace").string());
    }
    void TearDown() override {
        m.trace.close();
        fs::remove_all(dir);
    }

    // An instrument file: bytes 0..13 as given by first, then feedback and special if wanted.
    void instrument(const std::string& name, int length, uint8_t feedback = 0x0E, uint8_t special = 0xC0) {
        std::ofstream o(dir / (name + ".sbi"), std::ios::binary);
        for (int i = 0; i < length; ++i)
            o.put(static_cast<char>(i == 14 ? feedback : i == 15 ? special : 0x20 + i));
    }

    // Performs the song text's commands one character a pass, as the loop does.
    void song(const std::string& text) {
        duriz::load_song_bytes(d.kipale, {text.begin(), text.end()});
        while (!duriz::at_end(d.kipale)) duriz::perform(d, static_cast<char>(duriz::read_char(d.kipale)));
    }

    // Register writes (RR=VV), mixer writes (mRR=VV) and delays since the last call.
    std::vector<std::string> events() {
        m.trace.close();
        std::ifstream in(dir / "trace");
        std::vector<std::string> out;
        std::string kind, port, value, reg, mix;
        while (in >> kind >> port) {
            if (kind == "delay") {
                out.push_back("delay " + port);
                continue;
            }
            in >> value;
            if (kind != "out") continue;
            if (port == "0388") reg = value;
            else if (port == "0389") out.push_back(reg + "=" + value);
            else if (port == "0224") mix = value;
            else if (port == "0225") out.push_back("m" + mix + "=" + value);
        }
        m.trace.open((dir / "trace").string());
        return out;
    }
};

using V = std::vector<std::string>;

TEST_F(Player, LoadSetsOutputBitsAndWritesTheChannel) {
    instrument("fb", 16);
    struct Case { bool right, left; const char* c0; };
    for (Case k : {Case{true, true, "c0=3e"}, Case{false, true, "c0=1e"}, Case{true, false, "c0=2e"}}) {
        d.kanavamaara = 0;
        duriz::lue(d, "fb", k.right, k.left);
        V w = events();
        ASSERT_EQ(w.size(), 10u);
        EXPECT_EQ(w[0], k.c0);
        EXPECT_EQ(w[1], "23=f7") << "carrier first: mul 0x27 | eff 0x2D << 4, kept to 8 bits";
        EXPECT_EQ(w[5], "20=60") << "then the modulator: mul 0x20 | eff 0x26 << 4";
        EXPECT_EQ(w[9], "bd=c0");
        EXPECT_EQ(d.right[1], k.right);
    }
}

TEST_F(Player, ShortFilesLeaveFeedbackOrSpecialOut) {
    instrument("i14", 14);
    instrument("i15", 15);
    d.special = 0x40;
    duriz::lue(d, "i14", true, true);
    V w = events();
    EXPECT_EQ(w.front(), "c0=30");
    EXPECT_EQ(w.size(), 9u) << "no 0xBD write";
    duriz::lue(d, "i15", true, true);
    w = events();
    EXPECT_EQ(w.front(), "c1=3e");
    EXPECT_EQ(w.size(), 9u);
    EXPECT_EQ(d.special, 0x40);

    std::ofstream(dir / "i13.sbi", std::ios::binary) << std::string(13, 'x');
    try {
        duriz::lue(d, "i13", true, true);
        FAIL() << "a 13-byte instrument loaded";
    } catch (const pc::RuntimeError& e) {
        EXPECT_EQ(e.code, 100);
    }
    try {
        duriz::lue(d, "nosuch", true, true);
        FAIL() << "a missing instrument loaded";
    } catch (const pc::RuntimeError& e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(d.kanavamaara, 2);
}

// A voice in the standard layout loads as a 15-byte file of ours would: the song's output bits in
// place of the file's, 0xBD untouched; its wave selects give one line on stderr per load.
TEST_F(Player, LoadsTheStandardLayout) {
    std::string file("SBI\x1a" "Piano", 9);
    file.resize(36, '\0');
    file += std::string("\x01\x10\x1b\x08\xc3\x92\x23\x62\x00\x03\x1e", 11) + std::string(5, '\0');
    std::ofstream(dir / "std.sbi", std::ios::binary) << file;
    d.special = 0x40;
    ::testing::internal::CaptureStderr();
    duriz::lue(d, "std", false, true);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(events(), (V{"c0=1e", "23=10", "43=08", "63=92", "83=62", "20=01", "40=1b", "60=c3", "80=23"}));
    EXPECT_EQ(d.special, 0x40);
    EXPECT_EQ(err, "duriz: " + (dir / "std.sbi").string() +
                       ": the voice asks for wave select 0 (modulator) and 3 (carrier); this kit plays sine waves only\n");
}

TEST_F(Player, InstrumentCommandFlagsAndNames) {
    instrument("harpsich", 16, 0x00);
    instrument("ORGAN", 16, 0x00);
    instrument("bass", 16, 0x00);
    song("u harpsichord L\nu ORGAN\nu bass R L\n");
    V w = events();
    EXPECT_EQ(w[0], "c0=10") << "«harpsichord L»: harpsich.sbi for the left only";
    EXPECT_EQ(w[10], "c1=20") << "«ORGAN»: its R means the right only";
    EXPECT_EQ(w[20], "c2=30") << "«bass R L»: both, and the name stops at the blank";
    EXPECT_EQ((std::vector<bool>{d.right[1], d.right[2], d.right[3]}), (std::vector<bool>{false, true, true}));

    std::ofstream(dir / ".sbi", std::ios::binary) << std::string(16, '\0');
    song("u  piano\n"); // the separator, then a name that begins with a blank: ".sbi"
    EXPECT_EQ(d.kanavamaara, 4);
}

TEST_F(Player, ChannelStack) {
    instrument("a", 16, 0x01);
    instrument("b", 16, 0x02);
    instrument("c", 16, 0x04);
    song("u a\nu b\nv\nu c\nc\n");
    EXPECT_EQ(d.kanavamaara, 3);
    EXPECT_EQ(d.opl3[2].feedback, 0x34) << "the third instrument went into channel 2";
    EXPECT_EQ(d.opl3[3].feedback, 0x34) << "c copies the new top, not the dropped one";
    V w = events();
    EXPECT_EQ(w[w.size() - 9], "c2=34");
    EXPECT_EQ(w.back(), "82=65") << "the copy writes its operators at channel 3's offsets";
}

TEST_F(Player, ChannelCountStaysWithinNothingAndNine) {
    instrument("a", 16);
    song("v\nc\n");
    EXPECT_EQ(d.kanavamaara, 0);
    EXPECT_TRUE(events().empty());
    song("u a\nc\nc\nc\nc\nc\nc\nc\nc\nu a\nc\n");
    EXPECT_EQ(d.kanavamaara, 9);
    song("v\nv\nv\nv\nv\nv\nv\nv\nv\nv\nv\n");
    EXPECT_EQ(d.kanavamaara, 0);
}

TEST_F(Player, TempoCommands) {
    song("o 125\nd\n");
    EXPECT_EQ(d.osa16, 62);
    EXPECT_EQ(d.peruskesto, 6);
    song("D\n");
    EXPECT_EQ(d.osa16, 124);
    EXPECT_EQ(d.peruskesto, 12);
    song("T\nt\np -5\n");
    EXPECT_EQ(d.osa16, 124);
    EXPECT_EQ(d.tauko, -5);
    EXPECT_EQ(d.puolitauko, -2);
    song("o 20000\nD\n");
    EXPECT_EQ(d.osa16, -25536) << "16-bit arithmetic wraps";
}

TEST_F(Player, VolumeKeysAndSongCommands) {
    struct Step { char who; int16_t change; }; // 'k' the listener's key, 's' the song's command
    struct Case { uint8_t start; std::vector<Step> steps; uint8_t master, orig; };
    const Case cases[] = {
        {200, {{'k', 4}, {'k', 4}, {'k', 4}}, 212, 212},
        {253, {{'k', 4}}, 255, 255},
        {2, {{'k', -4}}, 0, 0},
        {200, {{'s', 4}, {'s', 4}, {'k', -4}}, 204, 196},
        {250, {{'s', 4}, {'s', 4}}, 255, 250},
    };
    for (const Case& c : cases) {
        d.master_volume = d.orig_volume = c.start;
        for (Step s : c.steps) {
            if (s.who == 'k') duriz::volume_key(d, s.change);
            else duriz::adjust_volume(d, s.change);
        }
        EXPECT_EQ(d.master_volume, c.master) << int(c.start);
        EXPECT_EQ(d.orig_volume, c.orig) << int(c.start);
        events();
        duriz::set_volume(d, d.orig_volume);
        char v[8];
        std::snprintf(v, sizeof v, "%02x", c.orig);
        EXPECT_EQ(events(), (V{std::string("m30=") + v, std::string("m31=") + v}));
    }
}

TEST_F(Player, StartVolumeIsReadFromTheLeftRegister) {
    m.mixer().preset(0x30, 200);
    m.mixer().preset(0x31, 96);
    duriz::read_master_volume(d);
    EXPECT_EQ(d.orig_volume, 200);
    EXPECT_EQ(d.master_volume, 200);
}

TEST_F(Player, DelayCountsAtoms) {
    struct Case { int32_t factor; int16_t ms; uint64_t samples; };
    for (Case c : {Case{110, 100, 200}, Case{1, 27, 0}, Case{1, 28, 1}, Case{110, 0, 0}, Case{110, -5, 0},
                   Case{0, 1000, 0}, Case{2636, 32767, 1570433}}) {
        d.delayfactor = c.factor;
        uint64_t before = m.clock.samples;
        duriz::delay(d, c.ms);
        EXPECT_EQ(m.clock.samples - before, c.samples) << c.factor << " " << c.ms;
    }
    EXPECT_EQ(events().size(), 7u) << "every call is traced, also those that wait nothing";
}

TEST_F(Player, CalibrationCountsOneWholeTick) {
    duriz::inidelay(d);
    EXPECT_EQ(d.delayfactor, 2636);  // 48000 / 18.2065 samples in a tick
    EXPECT_EQ(m.clock.samples, 5273u); // up to the start of tick 1, then tick 1 whole
    pc::Machine m2({44100, pc::EmulatorKind::Nuked});
    duriz::Duriz d2(m2);
    duriz::inidelay(d2);
    EXPECT_EQ(d2.delayfactor, 2422);
}

TEST_F(Player, ReadkeyGivesScanCodesOfTheGreyKeys) {
    for (const char* name : {"Up", "Down", "Left", "Right", "Esc", "KP+", "F1", "a"})
        m.keys.push(*pc::key_by_name(name));
    EXPECT_TRUE(duriz::keypressed(d));
    EXPECT_TRUE(duriz::keypressed(d));
    EXPECT_EQ(m.keys.size(), 8u) << "keypressed takes nothing";
    std::vector<int> got;
    while (duriz::keypressed(d)) got.push_back(duriz::readkey(d));
    EXPECT_EQ(got, (std::vector<int>{0x48, 0x50, 0x4B, 0x4D, 27, '+', 0, 'a'}));
}

TEST_F(Player, NoteRowDurations) {
    instrument("a", 16);
    song("u a\nu a\nu a\no 100\np 10\n");
    events();
    // Channel 1 a one-row note, channel 2 a note of duration 0, channel 3 a two-row rest.
    song("m C 4 1 D 4 0 tau 2\n");
    EXPECT_EQ(events(), (V{"a0=57", "b0=31", "a1=81", "b1=31", "delay 90", "b0=11", "delay 5", "delay 5"}));
    EXPECT_EQ(d.jatkuu[1], 0);
    EXPECT_EQ(d.jatkuu[2], -1);
    song("m jat jat jat\nm jat jat jat\n");
    EXPECT_EQ(events(), (V{"delay 90", "delay 5", "delay 5", "delay 90", "b2=00", "delay 5", "delay 5"}))
        << "the rest's count reaches 0 in its third row; the note of duration 0 is never keyed off";
    EXPECT_EQ(d.jatkuu[2], -3);
}

TEST_F(Player, EmptyRowIsAStepOfSilenceAndTheStaffWraps) {
    song("o 50\np 4\n");
    d.x = 280;
    song("m remark\nm\n");
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(events(), (V{"delay 46", "delay 2", "delay 2", "delay 46", "delay 2", "delay 1"}))
        << "the row that wraps the staves waits puolitauko - 1 at its end";
    d.peruskesto = 6;
    song("m\n");
    EXPECT_EQ(d.x, 25) << "the step is never below 15";
    d.peruskesto = 24;
    song("m\n");
    EXPECT_EQ(d.x, 49);
}

TEST_F(Player, ArpeggioWaits) {
    instrument("a", 16);
    song("u a\nc\no 100\np 0\n");
    events();
    auto delays = [&] {
        V out;
        for (const std::string& e : events())
            if (e.rfind("delay", 0) == 0) out.push_back(e);
        return out;
    };
    song("a 1 40\nm C 4 1 E 4 1\n");
    EXPECT_EQ(delays(), (V{"delay 40", "delay 40", "delay 20", "delay 0", "delay 0"}));
    song("a 3 40\nm C 4 1 E 4 1\n");
    EXPECT_EQ(delays(), (V{"delay 100", "delay 0", "delay 0"}));
    song("a 1 40\nm jat jat\n");
    EXPECT_EQ(delays(), (V{"delay 20", "delay 0", "delay 0"})) << "no key-on, no arpeggio wait, still shortened";
    EXPECT_FALSE(d.arpeggio);
    song("m jat jat\n");
    EXPECT_EQ(delays(), (V{"delay 100", "delay 0", "delay 0"}));
}

TEST_F(Player, RowCutShortReadsOn) {
    instrument("a", 16);
    song("u a\nc\no 100\n");
    events();
    // The second channel's separator meets the line end: it takes the CR, its token the LF and
    // the next line's first two characters, and its duration the next number.
    song("m C 4 1\nr 7\n");
    EXPECT_EQ(d.nuotti, "\nr ");
    EXPECT_EQ(d.jatkuu[2], 7);
    EXPECT_TRUE(duriz::at_end(d.kipale));
    song("m C 4");
    EXPECT_EQ(d.jatkuu[1], -1) << "a missing duration at the end of the file reads as 0";
}

} // namespace
