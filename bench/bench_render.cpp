// How fast the player renders a long song offline, as a ratio to the raw Nuked emulator generating
// the same number of samples in the same run (goal: at least 0.95).
#include "duriz/player.h"
#include "platform/hosts/headless_host.h"
#include "platform/runtime_error.h"

extern "C" {
#include <adplug/nukedopl.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Four channels of chords and a melody, rows of 125 ms: rows * 0.125 s of music.
void write_song(const fs::path& dir, int rows) {
    const uint8_t voice[16] = {0x01, 0x1B, 0x0F, 0x05, 0x0F, 0x06, 0x03, 0x01,
                               0x04, 0x0F, 0x03, 0x0F, 0x06, 0x02, 0x06, 0x00};
    std::ofstream(dir / "v.sbi", std::ios::binary).write(reinterpret_cast<const char*>(voice), 16);
    std::ofstream s(dir / "long.kpl", std::ios::binary);
    s << "u v\r\nc\r\nc\r\nc\r\no 125\r\np 10\r\n";
    const char* chords[4][3] = {{"C 4", "E 4", "G 4"}, {"H 3", "D 4", "G 4"}, {"A 3", "C 4", "E 4"},
                                {"A 3", "C 4", "F 4"}};
    const char* tune[8] = {"E 5", "D 5", "C 5", "D 5", "G 5", "A 5", "F 5", "H 4"};
    for (int r = 0; r < rows; ++r) {
        const char** c = chords[(r / 8) % 4];
        if (r % 4 == 0) s << "m " << c[0] << " 4 " << c[1] << " 4 " << c[2] << " 4 " << tune[(r / 2) % 8] << " 2\r\n";
        else if (r % 2 == 0) s << "m jat jat jat " << tune[(r / 2) % 8] << " 2\r\n";
        else s << "m jat jat jat jat\r\n";
    }
}

struct Run {
    double seconds;
    uint64_t samples;
};

Run render_through_player(const fs::path& dir, const std::string& font_dir) {
    pc::Machine machine;
    pc::HeadlessHost host; // no sound file: the samples are rendered and dropped
    machine.set_host(&host);
    duriz::Duriz d(machine);
    d.graf.font_dirs = {font_dir};
    d.instrument_dirs = {dir.string()};
    auto t0 = Clock::now();
    duriz::soita(d, (dir / "long").string());
    machine.sync();
    return {std::chrono::duration<double>(Clock::now() - t0).count(), machine.rendered()};
}

double render_raw(uint64_t samples) {
    static opl3_chip chip; // large; kept off the stack
    std::vector<int16_t> block(4096 * 2);
    auto t0 = Clock::now();
    OPL3_Reset(&chip, 48000);
    for (uint64_t done = 0; done < samples;) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(4096, samples - done));
        OPL3_GenerateStream(&chip, block.data(), n);
        done += n;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    int rows = argc > 1 ? std::atoi(argv[1]) : 1200;
    fs::path dir = fs::temp_directory_path() / ("bench_render_" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_song(dir, rows);
    std::string font_dir = (fs::read_symlink("/proc/self/exe").parent_path() / ".." / "data").string();

    // Alternate the two and keep the best of each, so a busy moment of the machine hurts neither.
    double best_player = 1e30, best_raw = 1e30;
    uint64_t samples = 0;
    for (int i = 0; i < 3; ++i) {
        Run p{};
        try {
            p = render_through_player(dir, font_dir);
        } catch (const pc::RuntimeError& e) {
            std::fprintf(stderr, "bench_render: the player failed: %s", pc::runtime_error_line(e).c_str());
            fs::remove_all(dir);
            return 1;
        }
        samples = p.samples;
        best_player = std::min(best_player, p.seconds);
        best_raw = std::min(best_raw, render_raw(samples));
    }
    fs::remove_all(dir);

    double music = samples / 48000.0;
    std::printf("song: %d rows, %.1f s of music, %llu samples at 48000 Hz\n", rows, music,
                static_cast<unsigned long long>(samples));
    std::printf("player: %.3f s (%.1fx real time)\n", best_player, music / best_player);
    std::printf("raw Nuked OPL3: %.3f s (%.1fx real time)\n", best_raw, music / best_raw);
    std::printf("speed ratio player/raw: %.3f (goal >= 0.95)\n", best_raw / best_player);
    return 0;
}
