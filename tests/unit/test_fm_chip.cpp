// The FM chip layer: register writes with their waits, the reset, the channel map, voices and
// instrument files.
#include "fm/chip.h"
#include "fm/instrument.h"
#include "fm/voice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every access of the chip's ports, as "out 0388 bd" / "in 0388".
class Recorder : public pc::PortDevice {
public:
    std::vector<std::string> log;
    void write(uint16_t port, uint8_t v) override {
        char b[32];
        std::snprintf(b, sizeof b, "out %04x %02x", port, v);
        log.push_back(b);
    }
    uint8_t read(uint16_t port) override {
        char b[32];
        std::snprintf(b, sizeof b, "in %04x", port);
        log.push_back(b);
        return 0;
    }
    // Only the register writes, as "RR=VV" (second bank "1RR").
    std::vector<std::string> writes() const {
        std::vector<std::string> w;
        std::string reg;
        for (const std::string& l : log) {
            if (l.rfind("out 0388 ", 0) == 0) reg = l.substr(9);
            else if (l.rfind("out 038a ", 0) == 0) reg = "1" + l.substr(9);
            else if (l.rfind("out 0389 ", 0) == 0) w.push_back(reg + "=" + l.substr(9));
        }
        return w;
    }
};

struct Fixture : ::testing::Test {
    Recorder rec;
    pc::PortBus bus;
    void SetUp() override { bus.attach(0x388, 0x38B, &rec); }
    fm::Chip chip(fm::Waits w = fm::kPlayerWaits) { return fm::Chip{bus, w}; }
};

using FmChip = Fixture;
using FmVoice = Fixture;

std::vector<std::string> sb_in_lines(const char* reg, const char* data, int a, int b) {
    std::vector<std::string> v{std::string("out 0388 ") + reg};
    v.insert(v.end(), a, "in 0388");
    v.push_back(std::string("out 0389 ") + data);
    v.insert(v.end(), b, "in 0388");
    return v;
}

TEST_F(FmChip, RegisterWriteWaitsAsEachProgramNeeds) {
    fm::Chip player = chip(fm::kPlayerWaits);
    fm::sb_in(player, 0xBD, 0xC0);
    EXPECT_EQ(rec.log, sb_in_lines("bd", "c0", 2, 12));
    rec.log.clear();
    fm::Chip editor = chip(fm::kEditorWaits);
    fm::sb_in(editor, 0xBD, 0xC0);
    EXPECT_EQ(rec.log, sb_in_lines("bd", "c0", 6, 35));
}

TEST_F(FmChip, ResetClearsTheFirstBankButRegisterZero) {
    fm::Chip c = chip();
    fm::sb_reset(c);
    auto w = rec.writes();
    ASSERT_EQ(w.size(), 245u);
    EXPECT_EQ(w.front(), "01=00");
    EXPECT_EQ(w.back(), "f5=00");
    for (const std::string& s : w) EXPECT_NE(s.substr(0, 2), "00");
}

TEST_F(FmChip, Opl3ModeGoesThroughTheSecondAddressPort) {
    fm::Chip c = chip();
    fm::opl3_mode(c, true);
    fm::opl3_mode(c, false);
    EXPECT_EQ(rec.writes(), (std::vector<std::string>{"105=01", "105=00"}));
    EXPECT_EQ(rec.log[0], "out 038a 05");
    EXPECT_EQ(rec.log[3], "out 0389 01"); // data to 0x389, not 0x38B
}

TEST(FmChannelMap, OperatorOffsets) {
    const uint8_t expected[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    for (int ch = 1; ch <= 9; ++ch) EXPECT_EQ(fm::kanava_offset(ch), expected[ch - 1]) << ch;
}

TEST_F(FmVoice, NoteOnAndOffRegisters) {
    fm::Chip c = chip();
    struct Case { uint16_t f; uint8_t block; int ch; std::vector<std::string> on, off; };
    const Case cases[] = {
        {0x287, 4, 1, {"a0=87", "b0=32"}, {"b0=12"}},
        {0x287, 8, 3, {"a2=87", "b2=22"}, {"b2=02"}}, // block 8 loses its top bit to the mask
        {0x457, 1, 9, {"a8=57", "b8=24"}, {"b8=04"}}, // F-number bits above 9 land in the block field
    };
    for (const Case& k : cases) {
        rec.log.clear();
        fm::key_on(c, k.ch, k.f, k.block);
        EXPECT_EQ(rec.writes(), k.on);
        rec.log.clear();
        fm::key_off(c, k.ch, k.f, k.block);
        EXPECT_EQ(rec.writes(), k.off);
    }
}

TEST_F(FmVoice, PlayerChannelWriteIsCarrierFirstAndUnmasked) {
    fm::Chip c = chip();
    fm::kanava_soitin k{};
    k.modul = {15, 1, 0x3F, 15, 2, 3, 4};  // eff 15, mul 1 -> F1; att 15, dec 2 -> F2
    k.car = {0x12, 0x1F, 0x80, 1, 0, 0, 0}; // fields are ORed unmasked: eff 0x12 << 4 | 0x1F
    fm::write_kanava(c, 5, k);
    EXPECT_EQ(rec.writes(), (std::vector<std::string>{"2c=3f", "4c=80", "6c=10", "8c=00",
                                                      "29=f1", "49=3f", "69=f2", "89=34"}));
}

TEST_F(FmVoice, EditorNoteIsOperatorsThenPitchKeyLast) {
    fm::Chip c = chip(fm::kEditorWaits);
    fm::kanava_soi(c, false, 1, 4, 0x57, 0x01, 1, 0, 15, 0, 0, 5, 2);
    fm::kanava_soi(c, true, 1, 4, 0x57, 0x01, 1, 0x3F, 15, 0, 0, 5, 2);
    EXPECT_EQ(rec.writes(), (std::vector<std::string>{"23=21", "43=00", "63=f0", "83=05", "20=21", "40=3f",
                                                      "60=f0", "80=05", "a0=57", "b0=31"}));
}

// Instrument files of a given length, and reading them back.
struct FmInstrument : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("fm_ins_" + std::to_string(getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string file_of(int n) {
        std::string p = (dir / ("i" + std::to_string(n) + ".sbi")).string();
        std::ofstream o(p, std::ios::binary);
        for (int i = 0; i < n; ++i) o.put(static_cast<char>(0x10 + i));
        return p;
    }
};

TEST_F(FmInstrument, LengthRules) {
    struct Case { int size; int error; int length; };
    for (Case k : {Case{13, 100, 13}, Case{14, 0, 14}, Case{15, 0, 15}, Case{16, 0, 16}, Case{20, 0, 16}}) {
        pc::DosFile f;
        ASSERT_EQ(f.open_read(file_of(k.size)), 0);
        fm::Instrument ins;
        EXPECT_EQ(fm::read_instrument(f, ins), k.error) << k.size;
        if (k.error) continue;
        EXPECT_EQ(ins.length, k.length) << k.size;
        EXPECT_EQ(ins.has_feedback(), k.size >= 15);
        EXPECT_EQ(ins.has_special(), k.size >= 16);
        uint8_t next = 0;
        size_t got = 0;
        f.read(&next, 1, got);
        EXPECT_EQ(got, k.size > 16 ? 1u : 0u) << "bytes after offset 15 stay unread";
    }
}

TEST(FmInstrumentLayout, FlagsComeLastInTheFileFirstInTheRecord) {
    const uint8_t file[7] = {1, 2, 3, 4, 5, 6, 7};
    fm::operator_ op = fm::operator_from_file(file);
    EXPECT_EQ(op.mul, 1);
    EXPECT_EQ(op.rel, 6);
    EXPECT_EQ(op.eff, 7);
    uint8_t back[7] = {};
    fm::operator_to_file(op, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 7), std::vector<uint8_t>(file, file + 7));
}

} // namespace
