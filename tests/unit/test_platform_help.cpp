// What the stand-in and the headless host add for the person using the programs: the channel mask,
// sound from a machine time on, whether anything was heard, progress text, plain failure reasons.
#include "platform/files.h"
#include "platform/hosts/headless_host.h"
#include "platform/hosts/late_start.h"
#include "platform/hosts/progress.h"
#include "platform/opl3.h"
#include "platform/runtime_error.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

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
    void generate(int16_t* lr, size_t frames) override { std::fill(lr, lr + 2 * frames, int16_t{0}); }
};

class Heard : public pc::RegisterListener {
public:
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    void register_written(uint16_t reg, uint8_t value, uint64_t) override { writes.push_back({reg, value}); }
};

// Counts the frames handed on, and the first sample of each block.
class CountingHost : public pc::Host {
public:
    std::vector<int16_t> firsts;
    size_t frames = 0;
    int paced = 0;
    void poll(pc::Machine&) override {}
    void time_passed(pc::Machine&) override { ++paced; }
    void audio(const int16_t* lr, size_t n) override {
        firsts.push_back(lr[0]);
        frames += n;
    }
};

void write(pc::Opl3Device& dev, uint16_t reg, uint8_t value) {
    dev.write(reg & 0x100 ? 0x38A : 0x388, static_cast<uint8_t>(reg));
    dev.write(0x389, value);
}

} // namespace

TEST(Opl3Device, MaskedChannelsLoseKeyOnAndOutputOnTheWayToTheChipOnly) {
    auto chip = std::make_unique<RecordingChip>();
    RecordingChip* rec = chip.get();
    pc::Opl3Device dev(std::move(chip), [] {});
    Heard heard;
    dev.add_listener(&heard);
    dev.set_channel_mask((1u << 1) | (1u << 10) | pc::Opl3Device::kRhythmMask); // channel 2, bank 1's channel 2, rhythm
    const std::vector<std::pair<uint16_t, uint8_t>> program = {
        {0xB0, 0x31}, {0xB1, 0x31}, {0x1B1, 0x2F}, {0xC1, 0x3E}, {0xC0, 0x3E}, {0x1C1, 0xF1},
        {0xBD, 0xFF}, {0x1BD, 0xFF}, {0xA1, 0x57}, {0x41, 0x3F}};
    for (auto [reg, value] : program) write(dev, reg, value);
    const std::vector<std::pair<uint16_t, uint8_t>> chip_got = {
        {0xB0, 0x31}, {0xB1, 0x11}, {0x1B1, 0x0F}, {0xC1, 0x0E}, {0xC0, 0x3E}, {0x1C1, 0x01},
        {0xBD, 0xE0}, {0x1BD, 0xFF}, {0xA1, 0x57}, {0x41, 0x3F}};
    EXPECT_EQ(rec->writes, chip_got);
    EXPECT_EQ(heard.writes, program); // captures hear what the program wrote
    EXPECT_FALSE(dev.all_keys_off()); // as the program left the keys
    dev.remove_listener(&heard);
}

TEST(HeadlessHost, WritesFromTheStartSampleAndTellsWhetherAnythingWasHeard) {
    auto dir = make_temp_dir("headless");
    std::string path = (dir / "out.wav").string();
    pc::HeadlessHost host;
    ASSERT_EQ(host.open_audio(path, 8000), "");
    host.start_at(5);
    int16_t quiet[8] = {0, 0, 32, -32, 0, 0, 0, 0}; // 4 frames, all at or below -60 dB
    int16_t loud[8] = {0, 33, 0, 0, 0, 0, 0, 0};
    host.audio(quiet, 4); // before the start: dropped
    host.audio(loud, 4);  // frames 5-7 written; the loud frame 4 was before the start
    EXPECT_EQ(host.frames_written(), 3u);
    EXPECT_FALSE(host.audible());
    host.audio(quiet, 4);
    EXPECT_FALSE(host.audible());
    host.audio(loud, 4);
    EXPECT_TRUE(host.audible());
    EXPECT_EQ(host.frames_written(), 11u);
    std::filesystem::remove_all(dir);
}

TEST(HeadlessHost, SaysWhyASoundFileCannotBeMade) {
    auto dir = make_temp_dir("headless");
    pc::HeadlessHost host;
    EXPECT_EQ(host.open_audio((dir / "no" / "x.wav").string(), 8000),
              "cannot create the sound file " + (dir / "no" / "x.wav").string() + ": the folder " + (dir / "no").string() +
                  " does not exist");
    std::filesystem::create_directory(dir / "d.wav");
    EXPECT_EQ(host.open_audio((dir / "d.wav").string(), 8000),
              "cannot create the sound file " + (dir / "d.wav").string() + ": it is a folder");
    std::filesystem::remove_all(dir);
}

TEST(LateStart, HandsOnSoundAndPacingOnlyFromTheStart) {
    pc::Machine m({8000, pc::EmulatorKind::Woody});
    CountingHost inner;
    pc::LateStart late(inner, 10);
    m.set_host(&late);
    m.pass(6);
    m.sync();
    EXPECT_EQ(inner.frames, 0u);
    EXPECT_EQ(inner.paced, 0);
    m.pass(6);
    m.sync();
    EXPECT_EQ(inner.frames, 2u);
    EXPECT_EQ(inner.paced, 1);
}

TEST(Progress, MusicTimeInTenths) {
    EXPECT_EQ(pc::music_time(0), "0:00.0");
    EXPECT_EQ(pc::music_time(40.87), "0:40.8");
    EXPECT_EQ(pc::music_time(725), "12:05.0");
    EXPECT_EQ(pc::music_time(3723.45), "1:02:03.4");
    EXPECT_EQ(pc::music_time(-1), "0:00.0");
}

TEST(Progress, DrawsInPlaceAndEndsWithOneLine) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        pc::Progress p(f, "duriz", true);
        p.update(0.5, 10); // within the first quarter second: not drawn yet
        p.finish("x.wav", 40.8);
    }
    std::FILE* g = std::tmpfile();
    pc::Progress quiet(g, "duriz"); // a file is no terminal: nothing at all
    quiet.update(0.5, 10);
    quiet.finish("x.wav", 40.8);
    EXPECT_FALSE(quiet.shown());
    EXPECT_EQ(std::ftell(g), 0);
    std::rewind(f);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::string said(buf, n);
    EXPECT_TRUE(said.starts_with("duriz: wrote x.wav: 0:40.8 of music in ")) << said;
    EXPECT_TRUE(said.ends_with(")\n")) << said;
    std::fclose(f);
    std::fclose(g);
}

TEST(Files, SaysWhyANameDidNotOpen) {
    auto dir = make_temp_dir("files");
    std::string d = dir.string();
    std::ofstream(dir / "plain") << "x";
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(pc::open_failure(d + "/none", pc::dos::kFileNotFound), "not found");
    EXPECT_EQ(pc::open_failure(d + "/no/deeper/x", pc::dos::kPathNotFound), "not found: " + d + "/no/ does not exist");
    EXPECT_EQ(pc::open_failure(d + "/plain/x", pc::dos::kPathNotFound), "not found: " + d + "/plain/ is no folder");
    EXPECT_EQ(pc::open_failure(d + "/sub", pc::dos::kAccessDenied), "is a folder, not a file");
    EXPECT_EQ(pc::open_failure("/dev/null", pc::dos::kAccessDenied), "is not a plain file");
    EXPECT_EQ(pc::folder_list({}), ".");
    EXPECT_EQ(pc::folder_list({"songs/"}), ". or songs/");
    EXPECT_EQ(pc::folder_list({"a", "", "b"}), "., a or b");
    std::filesystem::remove_all(dir);
}

TEST(RuntimeError, CarriesItsReasonToStandardErrorAfterTheLine) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = pc::run_program("prog", []() -> int { pc::runtime_error_why(2, "x.kpl not found"); });
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("Runtime error 2 at "));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: x.kpl not found\n");
}
