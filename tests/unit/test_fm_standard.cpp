// The standard instrument layout: its register bytes mapped to our fields, its single files read by
// the programs' reader, and its banks parsed.
#include "fm/bank.h"
#include "fm/instrument.h"
#include "fm/sbi_standard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The first voice of a distribution's General MIDI bank: acoustic grand piano.
const fm::StandardRegs kPiano = {0x01, 0x10, 0x1b, 0x08, 0xc3, 0x92, 0x23, 0x62, 0x02, 0x01, 0x1e};

Bytes record(const char* key, const std::string& name, const fm::StandardRegs& r, size_t size) {
    Bytes b(size, 0);
    if (key) std::copy(key, key + 4, b.begin());
    std::copy(name.begin(), name.end(), b.begin() + 4);
    std::copy(r.begin(), r.end(), b.begin() + 36);
    return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(FmStandard, RegistersMapToOurFieldsAndBack) {
    uint8_t ours[16] = {};
    ours[15] = 0x77;
    fm::standard_to_ours(kPiano, ours);
    // mul, vol, att, dec, sus, rel, eff of each operator; 0xC0 without its output bits.
    const Bytes want = {1, 0x1b, 12, 3, 2, 3, 0, 0, 0x08, 9, 2, 6, 2, 1, 0x0e, 0x77};
    EXPECT_EQ(Bytes(ours, ours + 16), want) << "byte 15 has no source and stays";

    fm::StandardRegs back = fm::ours_to_standard(ours);
    fm::StandardRegs sine = kPiano;
    sine[fm::kModWave] = sine[fm::kCarWave] = 0;
    sine[fm::kConnection] = 0x0e;
    EXPECT_EQ(back, sine);

    // Fields beyond four bits go out as the chip gets them: ORed, kept to 8 bits.
    const uint8_t wide[16] = {0x27, 0x80, 0x1f, 0x01, 0x02, 0x13, 0x2d, 0, 0, 0, 0, 0, 0, 0, 0x3f, 0};
    fm::StandardRegs w = fm::ours_to_standard(wide);
    EXPECT_EQ(w[fm::kModChar], 0xf7);
    EXPECT_EQ(w[fm::kModAttack], 0xf1);
    EXPECT_EQ(w[fm::kModSustain], 0x33);
    EXPECT_EQ(w[fm::kConnection], 0x0f);
}

TEST(FmStandard, NamesStopAtTheirNulAndLoseTrailingBlanks) {
    uint8_t n[32] = {};
    std::string text = "AcouGrandPiano  ";
    std::copy(text.begin(), text.end(), n);
    n[25] = '4', n[26] = '<'; // data of the bank's maker after the name
    EXPECT_EQ(fm::standard_name(n), "AcouGrandPiano");
    auto file = fm::standard_file(std::string(40, 'x'), kPiano);
    EXPECT_EQ(fm::standard_name(file.data() + 4), std::string(31, 'x')) << "the name keeps its NUL";
    EXPECT_TRUE(fm::is_standard_key(file.data()));
    EXPECT_EQ(file[46], 0x1e);
}

struct FmStandardFile : ::testing::Test {
    fs::path dir = fs::path(::testing::TempDir()) / ("fm_standard_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    int read(const Bytes& b, fm::Instrument& ins) {
        fs::path p = dir / "x.sbi";
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        pc::DosFile f;
        EXPECT_EQ(f.open_read(p.string()), 0);
        return fm::read_instrument(f, ins);
    }
};

TEST_F(FmStandardFile, ReadAsAFifteenByteFileOfOurs) {
    // 52 bytes as written, 51 and 47 as some editors leave them, shorter ones cut off.
    struct Case { size_t size; int error; };
    for (Case k : {Case{52, 0}, Case{51, 0}, Case{47, 0}, Case{46, 100}, Case{16, 100}, Case{15, 100}}) {
        Bytes b = record("SBI\x1a", "AcouGrandPiano", kPiano, 52);
        b.resize(k.size);
        fm::Instrument ins;
        ASSERT_EQ(read(b, ins), k.error) << k.size;
        if (k.error) continue;
        EXPECT_TRUE(ins.standard);
        EXPECT_TRUE(ins.has_feedback());
        EXPECT_FALSE(ins.has_special()) << "0xBD is left as a file without it leaves it";
        EXPECT_EQ(ins.feedback(), 0x0e);
        EXPECT_EQ(ins.bytes[0], 1);
        EXPECT_EQ(ins.bytes[9], 9);
        EXPECT_TRUE(ins.other_waves());
        EXPECT_EQ(ins.waves[0], 2);
        EXPECT_EQ(ins.waves[1], 1);
    }
    fm::StandardRegs sine = kPiano;
    sine[fm::kModWave] = sine[fm::kCarWave] = 0;
    fm::Instrument ins;
    ASSERT_EQ(read(record("SBI\x1a", "", sine, 52), ins), 0);
    EXPECT_FALSE(ins.other_waves());

    // Ours reads as before, whatever follows: a multiplier, not the key, comes first.
    Bytes ours = {0x0f, 'B', 'I', 0x1a, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    ASSERT_EQ(read(ours, ins), 0);
    EXPECT_FALSE(ins.standard);
    EXPECT_EQ(ins.length, 16);
    EXPECT_EQ(ins.special(), 15);
}

TEST(FmBank, RecordSizesAndEmptySlots) {
    fm::StandardRegs second = kPiano;
    second[fm::kConnection] = 0x11;
    Bytes empty(52, 0);
    empty[29] = '@'; // empty slots may carry the maker's data past the key
    Bytes sb = join({empty, record("SBI\x1a", "Piano", kPiano, 52), record("2OP\x1a", "Organ", kPiano, 52)});
    fm::Bank bank;
    ASSERT_EQ(fm::parse_bank(sb, "x.sb", bank), "");
    EXPECT_EQ(bank.record_size, 52u);
    EXPECT_EQ(bank.empty, 1);
    ASSERT_EQ(bank.voices.size(), 2u);
    EXPECT_EQ(bank.voices[0].number, 1);
    EXPECT_EQ(bank.voices[1].name, "Organ");
    EXPECT_FALSE(bank.voices[1].four_op);

    Bytes four = record("4OP\x1a", "Grand", kPiano, 60);
    std::copy(second.begin(), second.end(), four.begin() + 47);
    Bytes o3 = join({four, record("2OP\x1a", "Bass", kPiano, 60)});
    ASSERT_EQ(fm::parse_bank(o3, "x.o3", bank), "");
    EXPECT_EQ(bank.record_size, 60u);
    ASSERT_EQ(bank.voices.size(), 2u);
    EXPECT_TRUE(bank.voices[0].four_op);
    EXPECT_EQ(bank.voices[0].regs2[fm::kConnection], 0x11);
    EXPECT_FALSE(bank.voices[1].four_op);

    // 780 bytes are 15 records of 52 and 13 of 60: keys at both strides; the name decides.
    Bytes both(780, 0);
    for (size_t at : {0, 52 * 5, 60 * 2}) std::copy_n("2OP\x1a", 4, both.begin() + at);
    ASSERT_EQ(fm::parse_bank(both, "a.sb", bank), "");
    EXPECT_EQ(bank.record_size, 52u);
    ASSERT_EQ(fm::parse_bank(both, "a.O3", bank), "");
    EXPECT_EQ(bank.record_size, 60u);
}

TEST(FmBank, BadInputSaysWhat) {
    Bytes sb = join({record("SBI\x1a", "A", kPiano, 52), record("2OP\x1a", "B", kPiano, 52)});
    Bytes noise(5200);
    uint32_t x = 1;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    struct Case { Bytes data; const char* says; };
    std::vector<Case> cases = {
        {{}, "empty file"},
        {Bytes(sb.begin(), sb.begin() + 30), "truncated: 30 bytes"},
        {Bytes(sb.begin(), sb.end() - 10), "truncated: 94 bytes is not a whole number"},
        {noise, "not an instrument bank"},
        {join({sb, Bytes(noise.begin(), noise.begin() + 52)}), "record 2 (at byte 104) has no SBI, 2OP or 4OP key"},
        {Bytes(noise.begin(), noise.begin() + 52), "not an instrument"},
        {join({sb, record("4OP\x1a", "C", kPiano, 52)}), "record 2 (at byte 104)"},
        {Bytes(104, 0), "no voices"},
        {Bytes(fm::kBankMaxSize + 1, 0), "too large"},
    };
    for (const Case& k : cases) {
        fm::Bank bank;
        std::string why = fm::parse_bank(k.data, "x.sb", bank);
        EXPECT_EQ(why.rfind(k.says, 0), 0u) << "got: " << why;
    }
}

} // namespace
