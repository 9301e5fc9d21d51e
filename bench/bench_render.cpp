// Offline render speed, as ratios measured in one run, each the median of paired runs:
// - each core on the register stream the player sends for a song, replayed straight into it: our
//   core against libadplug's Nuked (goals: 3x on the demo and on a nine-channel song, 10x on a song
//   with long rests);
// - the player's whole render (duriz::soita through the headless host) with our core against Nuked
//   (goal 2.5x);
// - the player with Nuked (its samples dropped) against that stream replayed straight into Nuked:
//   what the player itself costs (goal at least 0.95);
// - peak memory of `duriz --out` with each core (goal: ours not above Nuked's).
// Usage: bench_render [PAIRS]
#include "duriz/player.h"
#include "platform/hosts/headless_host.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kRate = 48000;

const uint8_t kVoice[16] = {0x01, 0x1B, 0x0F, 0x05, 0x0F, 0x06, 0x03, 0x01,
                            0x04, 0x0F, 0x03, 0x0F, 0x06, 0x02, 0x06, 0x00};

void write_voice(const fs::path& dir) {
    std::ofstream(dir / "v.sbi", std::ios::binary).write(reinterpret_cast<const char*>(kVoice), 16);
}

// Nine channels: three chords of three and a moving line on top, rows of 125 ms.
void write_nine(const fs::path& dir, int rows) {
    std::ofstream s(dir / "nine.kpl", std::ios::binary);
    s << "u v\r\n";
    for (int i = 0; i < 8; ++i) s << "c\r\n";
    s << "o 125\r\np 10\r\n";
    const char* chord[4][3] = {{"C 3", "E 3", "G 3"}, {"H 2", "D 3", "G 3"}, {"A 2", "C 3", "E 3"}, {"A 2", "C 3", "F 3"}};
    const char* tune[8] = {"E 5", "D 5", "C 5", "D 5", "G 5", "A 5", "F 5", "H 4"};
    for (int r = 0; r < rows; ++r) {
        const char** c = chord[(r / 8) % 4];
        if (r % 8 == 0) {
            s << "m " << c[0] << " 8 " << c[1] << " 8 " << c[2] << " 8 " << c[0] + std::string() << " 4 "
              << c[1] << " 4 " << c[2] << " 4 ";
            s << "C 4 2 E 4 2 " << tune[(r / 2) % 8] << " 1\r\n";
        } else {
            s << "m jat jat jat jat jat jat jat jat " << tune[r % 8] << " 1\r\n";
        }
    }
}

// Short phrases between rests of eight seconds: most of the song is the chip ringing out and idle.
void write_rests(const fs::path& dir, int phrases) {
    std::ofstream s(dir / "rests.kpl", std::ios::binary);
    s << "u v\r\nc\r\nc\r\no 125\r\np 10\r\n";
    for (int i = 0; i < phrases; ++i) {
        s << "m C 4 2 E 4 2 G 4 2\r\nm jat jat jat\r\nm D 4 2 F 4 2 A 4 2\r\nm jat jat jat\r\n";
        s << "o 8000\r\nm tau 1 tau 1 tau 1\r\no 125\r\n";
    }
}

struct Song {
    std::string name;
    fs::path path; // without .kpl
    pc::ChipStream stream;
    uint64_t frames = 0;
};

// Renders a song through the player on an emulator into a WAV file; returns the seconds it took.
// With a Compare emulator, the stream it sent is kept in song.
double render_through_player(Song& song, pc::EmulatorKind kind, const std::string& font_dir, const fs::path& wav) {
    pc::Machine machine({kRate, kind});
    pc::HeadlessHost host; // as duriz --out: the sound goes into a WAV file (or, without one, nowhere)
    if (std::string err = wav.empty() ? "" : host.open_audio(wav.string(), kRate); !err.empty()) {
        std::fprintf(stderr, "bench_render: %s\n", err.c_str());
        std::exit(1);
    }
    machine.set_host(&host);
    duriz::Duriz d(machine);
    d.graf.font_dirs = {font_dir};
    d.instrument_dirs = {song.path.parent_path().string()};
    auto t0 = Clock::now();
    try {
        duriz::soita(d, song.path.string());
    } catch (const pc::RuntimeError& e) {
        std::fprintf(stderr, "bench_render: the player failed on %s: %s", song.name.c_str(),
                     pc::runtime_error_line(e).c_str());
        std::exit(1);
    }
    host.finish(machine);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (kind == pc::EmulatorKind::Compare) {
        const auto* diff = pc::comparison_result(machine.opl().chip());
        if (diff && *diff) {
            std::fprintf(stderr, "bench_render: %s: the cores part at frame %llu\n", song.name.c_str(),
                         static_cast<unsigned long long>((*diff)->frame));
            std::exit(1);
        }
        song.stream = *pc::compared_stream(machine.opl().chip());
        song.frames = machine.rendered();
    }
    return seconds;
}

double replay(const Song& song, pc::EmulatorKind kind) {
    std::vector<int16_t> scratch;
    auto t0 = Clock::now();
    auto chip = pc::make_emulator(kind, kRate);
    pc::replay_stream(*chip, song.stream, scratch);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Paired {
    double a, b, ratio; // medians of a's seconds, b's seconds, and of the ratios a/b of each pair
};

// Runs a and b alternately, pairs times; the order within a pair alternates too.
Paired paired(int pairs, const std::function<double()>& a, const std::function<double()>& b) {
    std::vector<double> ta, tb, r;
    for (int i = 0; i < pairs; ++i) {
        double x, y;
        if (i % 2) y = b(), x = a();
        else x = a(), y = b();
        ta.push_back(x), tb.push_back(y), r.push_back(x / y);
    }
    return {median(ta), median(tb), median(r)};
}

// Peak resident memory (kB) of `duriz --out` rendering song with an emulator.
long peak_kb(const fs::path& bin_dir, const Song& song, const char* emulator, const fs::path& out) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string duriz = (bin_dir / "duriz").string(), o = out.string(), s = song.path.string();
        execl(duriz.c_str(), "duriz", "--out", o.c_str(), "--emulator", emulator, s.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_render: duriz --emulator %s failed on %s\n", emulator, song.name.c_str());
        std::exit(1);
    }
    return ru.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    fs::path bin_dir = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path dir = fs::temp_directory_path() / ("bench_render_" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_voice(dir);
    write_nine(dir, 480);
    write_rests(dir, 8);
    std::string font_dir = (bin_dir / ".." / "data").string();
    fs::path demo = fs::path(FMKIT_SOURCE_DIR) / "songs" / "demo";

    std::vector<Song> songs = {{"demo", demo, {}, 0}, {"nine channels", dir / "nine", {}, 0},
                               {"long rests", dir / "rests", {}, 0}};
    const double goal[] = {3, 3, 10};
    for (Song& s : songs) render_through_player(s, pc::EmulatorKind::Compare, font_dir, dir / "out.wav");

    std::printf("render speed on the player's register stream, median of %d pairs (%u Hz):\n", pairs, kRate);
    for (size_t i = 0; i < songs.size(); ++i) {
        const Song& s = songs[i];
        Paired p = paired(pairs, [&] { return replay(s, pc::EmulatorKind::Nuked); },
                          [&] { return replay(s, pc::EmulatorKind::Own); });
        double music = s.frames / double(kRate);
        std::printf("  %-14s %6.1f s of music: Nuked %.3f s (%.0fx real time), ours %.3f s (%.0fx): ratio %.2f (goal >= %.0f)\n",
                    s.name.c_str(), music, p.a, music / p.a, p.b, music / p.b, p.ratio, goal[i]);
    }

    std::printf("the player's whole render (duriz::soita, headless, into a WAV file), median of %d pairs:\n", pairs);
    for (size_t i = 0; i < songs.size(); ++i) {
        Song& s = songs[i];
        Paired p = paired(pairs, [&] { return render_through_player(s, pc::EmulatorKind::Nuked, font_dir, dir / "out.wav"); },
                          [&] { return render_through_player(s, pc::EmulatorKind::Own, font_dir, dir / "out.wav"); });
        std::printf("  %-14s with Nuked %.3f s, with ours %.3f s: ratio %.2f (goal >= 2.5)\n", s.name.c_str(), p.a,
                    p.b, p.ratio);
    }

    {
        Song& s = songs[1];
        Paired p = paired(pairs, [&] { return replay(s, pc::EmulatorKind::Nuked); },
                          [&] { return render_through_player(s, pc::EmulatorKind::Nuked, font_dir, {}); });
        std::printf("player (no sound file) with Nuked against its stream replayed into Nuked (%s): %.3f s vs %.3f s: "
                    "ratio %.3f (goal >= 0.95)\n", s.name.c_str(), p.b, p.a, p.ratio);
    }

    std::printf("peak memory of duriz --out (kB, max resident, median of 3 runs each):\n");
    for (const Song& s : songs) {
        std::vector<double> nk, ok;
        for (int i = 0; i < 3; ++i) {
            nk.push_back(static_cast<double>(peak_kb(bin_dir, s, "nuked", dir / "out.wav")));
            ok.push_back(static_cast<double>(peak_kb(bin_dir, s, "own", dir / "out.wav")));
        }
        long nuked = static_cast<long>(median(nk)), own = static_cast<long>(median(ok));
        std::printf("  %-14s Nuked %ld, ours %ld: ratio ours/Nuked %.3f (goal <= 1)\n", s.name.c_str(), nuked, own,
                    double(own) / nuked);
    }
    std::printf("chip state: Nuked %zu bytes, ours %zu bytes\n", pc::emulator_state_bytes(pc::EmulatorKind::Nuked),
                pc::emulator_state_bytes(pc::EmulatorKind::Own));
    fs::remove_all(dir);
    return 0;
}
