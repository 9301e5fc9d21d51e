// Our FM chip core against libadplug's Nuked, sample for sample: every song and instrument the kit
// ships or tests with, through the real player and editor, and streams aimed at each part of the chip.
#include "duriz/player.h"
#include "platform/hosts/headless_host.h"
#include "platform/hosts/script_host.h"
#include "platform/program_exit.h"
#include "platform/runtime_error.h"
#include "revu/editor.h"
#include "tests/diff/random_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(FIXTURES_DIR).parent_path().parent_path();

// The difference a comparison found, shrunk to the writes that show it, for a failure message.
std::string explain(const pc::ChipDifference& d, uint32_t rate) {
    pc::ChipStream small = pc::shrink_stream(d.stream, rate);
    return "first difference at frame " + std::to_string(d.frame) + (d.channel ? " right" : " left") +
           ": nuked " + std::to_string(d.reference) + ", ours " + std::to_string(d.ours) + "; shrunk stream (" +
           std::to_string(small.size()) + " events):\n" + pc::format_stream(small);
}

void expect_same(const pc::Machine& m, const std::string& what, uint32_t rate) {
    const auto* found = pc::comparison_result(const_cast<pc::Machine&>(m).opl().chip());
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->has_value()) << what << ": " << explain(**found, rate);
}

// Passes everything on to the host it wraps and keeps the loudest sample it heard.
class Listener : public pc::Host {
public:
    explicit Listener(pc::Host& inner) : inner_(inner) {}
    void poll(pc::Machine& m) override { inner_.poll(m); }
    void time_passed(pc::Machine& m) override { inner_.time_passed(m); }
    void audio(const int16_t* lr, size_t frames) override {
        for (size_t i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::abs(int{lr[i]}));
        inner_.audio(lr, frames);
    }
    int peak = 0;

private:
    pc::Host& inner_;
};

std::vector<fs::path> files_with(const std::string& ext) {
    std::vector<fs::path> v;
    for (const fs::path& dir : {kSource / "songs", kSource / "tests" / "fixtures"})
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ext) v.push_back(e.path());
    return v;
}

TEST(Opl3Core, EverySongThroughThePlayerSoundsAsNuked) {
    auto songs = files_with(".kpl");
    ASSERT_GE(songs.size(), 10u);
    int sounding = 0; // some fixtures only show errors or silence; the rest must play notes
    for (const fs::path& song : songs) {
        for (uint32_t rate : {48000u, 44100u}) {
            if (rate != 48000 && song.filename() != "demo.kpl") continue;
            pc::Machine m({rate, pc::EmulatorKind::Compare});
            pc::HeadlessHost headless;
            Listener host(headless);
            m.set_host(&host);
            duriz::Duriz d(m);
            d.graf.font_dirs = {BUILD_DATA_DIR};
            d.instrument_dirs = {song.parent_path().string()};
            try {
                duriz::soita(d, (song.parent_path() / song.stem()).string());
            } catch (const pc::RuntimeError&) {
                // a song that fails still sent its writes up to the failure
            }
            m.sync();
            expect_same(m, song.string() + " at " + std::to_string(rate), rate);
            sounding += host.peak > 1000;
        }
    }
    EXPECT_GE(sounding, 7);
}

TEST(Opl3Core, EveryInstrumentInTheEditorSoundsAsNuked) {
    auto voices = files_with(".sbi");
    ASSERT_GE(voices.size(), 10u);
    int sounding = 0; // a file of 13 bytes is refused
    fs::path dir = fs::temp_directory_path() / ("opl3_core_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path here = fs::current_path();
    fs::current_path(dir);
    for (const fs::path& voice : voices) {
        fs::copy_file(voice, dir / "v.sbi", fs::copy_options::overwrite_existing);
        // Load it, play notes up and down the keyboard, held and quick, with vibrato and tremolo depth.
        std::string script = "type v\nkey Enter\n";
        for (int x : {20, 150, 300, 450, 620}) script += "move " + std::to_string(x) + " 120\ndown\nwait 120\nup\nwait 40\n";
        script += "key v\nclick 310 170\nwait 300\nkey v\nclick 90 120\nwait 30\nclick 95 120\nwait 400\n";
        std::vector<pc::ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(pc::parse_script(script, events, error)) << error;
        pc::Machine m({48000, pc::EmulatorKind::Compare});
        pc::ScriptHost script_host(std::move(events));
        Listener host(script_host);
        m.set_host(&host);
        revu::Revu e(m);
        try {
            revu::aja(e);
        } catch (const pc::ProgramExit&) {
        } catch (const pc::RuntimeError&) {
        }
        m.sync();
        m.set_host(nullptr);
        expect_same(m, voice.string(), 48000);
        sounding += host.peak > 300;
    }
    fs::current_path(here);
    fs::remove_all(dir);
    EXPECT_GE(sounding, static_cast<int>(voices.size()) - 2);
}

// Streams that each aim at one part of the chip; r N renders N frames.
struct Case {
    const char* what;
    std::vector<pc::ChipEvent> stream;
};

pc::ChipEvent w(uint16_t reg, uint8_t v) { return {0, reg, v}; }
pc::ChipEvent r(uint32_t frames) { return {frames, 0, 0}; }

// A loud two-operator voice on channel ch of a bank with feedback, keyed on.
std::vector<pc::ChipEvent> voice(uint16_t bank, int ch, uint8_t wf = 0) {
    uint8_t a = static_cast<uint8_t>((ch / 3) * 8 + ch % 3);
    std::vector<pc::ChipEvent> v;
    for (uint8_t o : {a, static_cast<uint8_t>(a + 3)})
        for (auto [reg, val] : {std::pair{0x20, 0xE1}, {0x40, 0x00}, {0x60, 0xF3}, {0x80, 0x35}, {0xE0, int{wf}}})
            v.push_back(w(bank | (reg + o), static_cast<uint8_t>(val)));
    v.push_back(w(bank | (0xC0 + ch), 0x3C));
    v.push_back(w(bank | (0xA0 + ch), 0x81));
    v.push_back(w(bank | (0xB0 + ch), 0x31));
    return v;
}

// Channel ch of a bank keyed off with its operators' fastest release.
std::vector<pc::ChipEvent> released(uint16_t bank, int ch) {
    uint8_t a = static_cast<uint8_t>((ch / 3) * 8 + ch % 3);
    return {w(bank | (0x80 + a), 0x3F), w(bank | (0x83 + a), 0x3F), w(bank | (0xB0 + ch), 0x11)};
}

std::vector<pc::ChipEvent> join(std::initializer_list<std::vector<pc::ChipEvent>> parts) {
    std::vector<pc::ChipEvent> s;
    for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
    return s;
}

// Eighteen loud voices at once in OPL3 mode, all on both sides: far more than 16 bits can hold.
std::vector<pc::ChipEvent> all_channels_loud() {
    std::vector<pc::ChipEvent> s{w(0x105, 1)};
    for (uint16_t bank : {0, 0x100})
        for (int ch = 0; ch < 9; ++ch) {
            std::vector<pc::ChipEvent> v = voice(bank, ch);
            s.insert(s.end(), v.begin(), v.end());
        }
    s.push_back(r(3000));
    return s;
}

TEST(Opl3Core, EachPartOfTheChipSoundsAsNuked) {
    const Case cases[] = {
        {"eighteen loud channels: the sum is clipped, never wrapped", all_channels_loud()},
        {"all drums with noise, then back to melody", join({voice(0, 6), voice(0, 7), voice(0, 8),
                                                           {w(0xBD, 0xFF), r(3000), w(0xBD, 0xE0), r(700),
                                                            w(0xBD, 0x2A), r(5000), w(0xBD, 0x00), r(2000)}})},
        {"four-operator pairs, every connection, both banks",
         join({{w(0x105, 1), w(0x104, 0x3F)}, voice(0, 0), voice(0, 3), voice(0x100, 1), voice(0x100, 4),
               {r(2000), w(0xC0, 0x31), r(900), w(0xC3, 0x31), r(900), w(0xC0, 0x30), r(900), w(0x1C1, 0x31),
                w(0x1C4, 0x30), r(3000)}})},
        {"leaving OPL3 mode keeps the pairs' connections",
         join({{w(0x105, 1), w(0x104, 0x01)}, voice(0, 0), voice(0, 3),
               {w(0xC3, 0x31), r(500), w(0x105, 0), w(0x104, 0), r(1500), w(0xB0, 0x11), w(0xB3, 0x31), r(1500)}})},
        {"every waveform, in both modes", join({voice(0, 0, 1), voice(0, 1, 2), voice(0, 2, 3), {r(1000),
                                                 w(0x105, 1)}, voice(0, 3, 4), voice(0, 4, 5), voice(0, 5, 6),
                                                 voice(0, 6, 7), {r(3000), w(0x105, 0), w(0xE0, 7), r(2000)}})},
        {"vibrato and tremolo depths changing mid-cycle", join({voice(0, 0), {r(30), w(0xBD, 0xC0), r(1), w(0xBD, 0x00),
                                                          r(63), w(0xBD, 0x80), r(20000), w(0xBD, 0x40), r(9000)}})},
        {"CSW and NTS with key scaling of rates", join({{w(0x08, 0x40), w(0x20, 0x31), w(0x23, 0x31)}, voice(0, 0),
                                                        {w(0xA0, 0xFF), r(3000), w(0x08, 0xC0), w(0xB0, 0x3E), r(4000)}})},
        {"key storms: on and off between single samples", join({voice(0, 0), voice(0, 1),
                                                               {w(0xB0, 0x11), r(1), w(0xB0, 0x31), w(0xB1, 0x11), r(0),
                                                                w(0xB1, 0x31), r(2), w(0xB0, 0x11), w(0xB0, 0x31), r(1),
                                                                w(0x60, 0xFF), w(0xB0, 0x11), w(0xB0, 0x31), r(3000)}})},
        {"release to the end, then the phase alone", join({voice(0, 0), {w(0x83, 0x0F), w(0x80, 0x0F), r(500),
                                                           w(0xB0, 0x11), r(30000), w(0xC0, 0x0E), r(8000)}})},
        {"silence mixed from the delayed slots: either bank's last channels, both sides, then one",
         join({{w(0x105, 1)}, voice(0, 7), voice(0, 8), {r(600)}, released(0, 7), released(0, 8), {r(4000)},
               voice(0x100, 8), {r(600)}, released(0x100, 8),
               {r(4000), w(0xC7, 0x1C), r(3000), w(0xC8, 0x2C), w(0x1C8, 0x1C), r(3000)}})},
        {"timer registers and the test register change nothing",
         join({voice(0, 0), {w(0x02, 0x80), w(0x03, 0x40), w(0x04, 0x03), w(0x04, 0x80), w(0x01, 0x20), r(4000)}})},
    };
    for (const Case& c : cases)
        for (uint32_t rate : {48000u, 44100u, 8000u, 192000u})
            if (auto d = pc::compare_stream(c.stream, rate)) ADD_FAILURE() << c.what << " at " << rate << ": " << explain(*d, rate);
}

// A short run of the random streams here; opl3_diff runs them for longer. The long seeds once showed
// a difference: 2000071, a fed-back operator falling silent while its last two outputs were loud.
TEST(Opl3Core, RandomStreamsSoundAsNuked) {
    struct Run { uint64_t seed, frames; };
    std::vector<Run> runs = {{2000071, 1 << 20}};
    for (uint64_t seed = 1; seed <= 16; ++seed) runs.push_back({seed, 1 << 16});
    for (const Run& run : runs) {
        uint32_t rate = 0;
        pc::ChipStream s = opl3_streams::random_stream(run.seed, run.frames, rate);
        if (auto d = pc::compare_stream(s, rate)) ADD_FAILURE() << "seed " << run.seed << " at " << rate << ": " << explain(*d, rate);
    }
}

} // namespace
