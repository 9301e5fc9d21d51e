#include "platform/files.h"
#include "platform/hosts/timed_keys.h"
#include "platform/machine.h"
#include "platform/runtime_error.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

class RecordingChip : public pc::ChipEmulator {
public:
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    void write(uint16_t reg, uint8_t value) override { writes.push_back({reg, value}); }
    void generate(int16_t* lr, size_t frames) override { std::fill(lr, lr + 2 * frames, int16_t{1000}); }
};

} // namespace

TEST(Clock, BiosTicksFollowSamples) {
    pc::Clock c;
    c.rate = 48000;
    c.samples = 48000;
    EXPECT_EQ(c.bios_ticks(), 18u); // 18.2065 a second
    c.samples = 48000 * 10;
    EXPECT_EQ(c.bios_ticks(), 182u);
}

// A moment from a key list or a script: before 0 or no number at all is now, beyond the range of the
// clock is never (found by fuzzing --keys: the cast was undefined).
TEST(Clock, MomentsOutsideItsRange) {
    pc::Clock c{48000, 0};
    EXPECT_EQ(c.samples_at_ms(1500), 72000u);
    EXPECT_EQ(c.samples_at_ms(-5), 0u);
    EXPECT_EQ(c.samples_at_ms(std::nan("")), 0u);
    const uint64_t never = uint64_t{1} << 62;
    EXPECT_EQ(c.samples_at_ms(2e22), never);
    EXPECT_EQ(c.samples_at_ms(HUGE_VAL), never);
    EXPECT_GT(never + c.samples_at_ms(2e22), never); // a wait from now does not wrap round to now
}

TEST(Palette, DefaultVgaEntries) {
    const auto& p = pc::vga_default_palette();
    EXPECT_EQ(p[31].r, 0xFF);
    EXPECT_EQ(p[40].r, 0xFF);
    EXPECT_EQ(p[40].g, 0);
    EXPECT_EQ(p[47].r, 16 * 4 + 1);
    EXPECT_EQ(p[47].g, 0xFF);
    EXPECT_EQ(p[248].r, 0);
}

TEST(RuntimeError, LineFormat) {
    EXPECT_EQ(pc::runtime_error_line({2, 0x1234, 0x00AB}), "Runtime error 2 at 1234:00AB.\r\n");
}

TEST(Opl3Device, DataGoesToTheRegisterLastLatchedThroughEitherPort) {
    auto chip = std::make_unique<RecordingChip>();
    RecordingChip* rec = chip.get();
    int syncs = 0;
    pc::Opl3Device dev(std::move(chip), [&] { ++syncs; });
    dev.write(0x388, 0xBD);
    dev.write(0x389, 0xC0);
    dev.write(0x38A, 0x05);
    dev.write(0x389, 0x01);
    ASSERT_EQ(rec->writes.size(), 2u);
    EXPECT_EQ(rec->writes[0], (std::pair<uint16_t, uint8_t>{0x0BD, 0xC0}));
    EXPECT_EQ(rec->writes[1], (std::pair<uint16_t, uint8_t>{0x105, 0x01}));
    EXPECT_EQ(syncs, 2); // the sound is brought up to now before each data write
    EXPECT_EQ(dev.read(0x388), 0x00);
}

TEST(Mixer, MasterKeepsTopFiveBitsAndScalesInTwoDecibelSteps) {
    pc::Mixer m([] {});
    m.write(0x224, 0x30);
    m.write(0x225, 0xCF);
    EXPECT_EQ(m.read(0x225), 0xC8);
    m.write(0x224, 0x44);
    m.write(0x225, 0x5A);
    EXPECT_EQ(m.read(0x225), 0x5A); // other registers read back what was written

    int16_t lr[2] = {10000, 10000};
    m.preset(0x30, 248); // 0 dB
    m.preset(0x31, 232); // -4 dB
    m.apply(lr, 1);
    EXPECT_EQ(lr[0], 10000);
    EXPECT_NEAR(lr[1], 6310, 2);
}

TEST(Machine, RendersLazilyUpToTheClockThroughTheMixer) {
    struct Sink : pc::Host {
        size_t frames = 0;
        void poll(pc::Machine&) override {}
        void audio(const int16_t*, size_t n) override { frames += n; }
    } sink;
    pc::Machine m;
    m.set_host(&sink);
    m.pass(10000);
    EXPECT_EQ(sink.frames, 0u); // nothing rendered until something needs it
    m.bus.out(0x388, 0x20);
    m.bus.out(0x389, 0x01);
    EXPECT_EQ(sink.frames, 10000u);
    m.pass(5);
    m.sync();
    EXPECT_EQ(sink.frames, 10005u);
}

TEST(Trace, LinesInTheHouseFormat) {
    const auto tmp = make_temp_dir("trace_test");
    auto path = tmp / "trace.txt";
    {
        pc::Machine m;
        ASSERT_TRUE(m.trace.open(path.string()));
        m.bus.out(0x388, 0xBD);
        m.bus.in(0x388);
        m.trace.delay(-3);
    }
    std::ifstream f(path);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(all, "out 0388 bd\nin 0388 00\ndelay -3\n");
    std::filesystem::remove_all(tmp);
}

TEST(Files, LookupAsDosWouldFindIt) {
    namespace fs = std::filesystem;
    fs::path dir = make_temp_dir("files_test");
    fs::create_directories(dir / "songs");
    std::ofstream(dir / "songs" / "PIANO.SBI") << "x";

    EXPECT_EQ(pc::find_file((dir / "songs" / "piano.sbi").string()).path, (dir / "songs" / "PIANO.SBI").string());
    EXPECT_EQ(pc::find_file((dir / "songs" / "organ.sbi").string()).error, pc::dos::kFileNotFound);
    EXPECT_EQ(pc::find_file((dir / "nowhere" / "organ.sbi").string()).error, pc::dos::kPathNotFound);

    // A relative name not in the current directory is looked for in the fallbacks.
    pc::Found f = pc::find_file("Piano.sbi", {(dir / "songs").string()});
    EXPECT_EQ(f.error, 0);
    EXPECT_EQ(f.path, (dir / "songs" / "PIANO.SBI").string());

    pc::DosFile file;
    EXPECT_EQ(file.open_read((dir / "songs").string()), pc::dos::kAccessDenied);
    fs::remove_all(dir);
}

TEST(TimedKeys, ParsesNamesCharactersAndTimes) {
    std::vector<pc::TimedKey> keys;
    std::string error;
    ASSERT_TRUE(pc::parse_timed_keys("+@0,Esc@1500,KP-@20,,@5", keys, error)) << error;
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].key, (pc::Key{0x0D, '+'}));
    EXPECT_EQ(keys[1].key, (pc::Key{0x33, ','}));
    EXPECT_EQ(keys[2].key, (pc::Key{0x4A, '-'}));
    EXPECT_EQ(keys[3].key, (pc::Key{0x01, 0x1B}));
    EXPECT_EQ(keys[3].ms, 1500);

    // Times are finite plain numbers within a day; the error names the entry.
    for (const char* bad : {"Esc", "Nope@10", "a@x", "a@-1", "Esc@inf", "Esc@nan", "Esc@1e400", "Esc@1e3",
                            "Esc@0x10", "Esc@ 5", "Esc@86400000.5", "+@0,Esc@INFINITY"}) {
        std::vector<pc::TimedKey> k;
        error.clear();
        EXPECT_FALSE(pc::parse_timed_keys(bad, k, error)) << bad;
        std::string entry = bad;
        entry = entry.substr(entry.rfind(',') == std::string::npos ? 0 : entry.rfind(',') + 1);
        EXPECT_NE(error.find(entry), std::string::npos) << error;
    }
    std::vector<pc::TimedKey> k;
    ASSERT_TRUE(pc::parse_timed_keys("a@86400000,b@.5,c@2.", k, error)) << error;
    EXPECT_EQ(k[0].ms, 0.5);
    EXPECT_EQ(k[2].ms, 86400000);
}

TEST(Keys, NamedKeysGiveTheirBiosPairs) {
    EXPECT_EQ(*pc::key_by_name("Up"), (pc::Key{0x48, 0xE0}));
    EXPECT_EQ(*pc::key_by_name("F1"), (pc::Key{0x3B, 0x00}));
    EXPECT_EQ(*pc::key_by_name("F12"), (pc::Key{0x86, 0x00}));
    EXPECT_EQ(*pc::key_by_name("KP+"), (pc::Key{0x4E, 0x2B}));
    EXPECT_EQ(*pc::key_by_name("a"), (pc::Key{0x1E, 'a'}));
    EXPECT_FALSE(pc::key_by_name("Hyper").has_value());
}
