// Offline render speed, as ratios measured in one run, each the median of paired runs, on the demo, a
// dense song (nine channels, 50 ms rows, ten minutes) and a sparse one (three channels, short phrases
// between rests of 15 s, ten minutes):
// - each core on the register stream the player sends for a song, replayed straight into it: our
//   core against libadplug's Nuked and against Woody (goals: dense >= 10x Nuked and >= 3x Woody,
//   sparse >= 20x Nuked and >= 1.5x Woody);
// - the player's whole render (duriz::soita through the headless host, into a WAV file) with our core
//   against Nuked and Woody (the same goals for the sparse song's whole render against Woody);
// - the player with Nuked (its samples dropped) against that stream replayed straight into Nuked:
//   what the player itself costs (goal at least 0.95);
// - each kernel's chip samples a second, and the resampler's frames;
// - peak memory of `duriz --out` with each core (goal: ours not above Nuked's).
// Usage: bench_render [PAIRS [SONG]]   (SONG: demo, dense or sparse; without it all three; "kernels":
// only the kernels' speeds)
#include "duriz/player.h"
#include "opl3/kernels.h"
#include "opl3/sign_runs.h"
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

// Nine channels, rows of 50 ms: three chords of three and a moving line on top.
void write_dense(const fs::path& dir, int rows) {
    std::ofstream s(dir / "dense.kpl", std::ios::binary);
    s << "u v\r\n";
    for (int i = 0; i < 8; ++i) s << "c\r\n";
    s << "o 50\r\np 5\r\n";
    const char* chord[4][3] = {{"C 3", "E 3", "G 3"}, {"H 2", "D 3", "G 3"}, {"A 2", "C 3", "E 3"}, {"A 2", "C 3", "F 3"}};
    const char* tune[8] = {"E 5", "D 5", "C 5", "D 5", "G 5", "A 5", "F 5", "H 4"};
    for (int r = 0; r < rows; ++r) {
        const char** c = chord[(r / 16) % 4];
        if (r % 16 == 0) {
            s << "m " << c[0] << " 16 " << c[1] << " 16 " << c[2] << " 16 " << c[0] << " 8 " << c[1] << " 8 " << c[2]
              << " 8 C 4 4 E 4 4 " << tune[(r / 2) % 8] << " 1\r\n";
        } else {
            s << "m jat jat jat jat jat jat jat jat " << tune[r % 8] << " 1\r\n";
        }
    }
}

// Three channels: short phrases between rests of 15 seconds, so most of the song is the chip ringing
// out and idle.
void write_sparse(const fs::path& dir, int phrases) {
    std::ofstream s(dir / "sparse.kpl", std::ios::binary);
    s << "u v\r\nc\r\nc\r\no 125\r\np 10\r\n";
    for (int i = 0; i < phrases; ++i) {
        s << "m C 4 2 E 4 2 G 4 2\r\nm jat jat jat\r\nm D 4 2 F 4 2 A 4 2\r\nm jat jat jat\r\n";
        s << "o 15000\r\nm tau 1 tau 1 tau 1\r\no 125\r\n";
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

// Chip samples a second of each loud kernel over spans of 64, and of the silent ones.
void kernel_speeds() {
    using namespace pc::opl3;
    const Tables& tab = tables();
    int16_t src[kSpan], lv[kSpan], o[kSpan + 2] = {};
    for (int t = 0; t < kSpan; ++t) src[t] = static_cast<int16_t>((t * 37) % 1024 - 512), lv[t] = static_cast<int16_t>(t * 8);
    const int spans = 200000;
    auto rate = [&](const char* name, const std::function<void(uint32_t)>& f) {
        std::vector<double> v;
        for (int k = 0; k < 5; ++k) {
            auto t0 = Clock::now();
            for (int i = 0; i < spans; ++i) f(static_cast<uint32_t>(i) * 4099u);
            v.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        std::printf("  %-34s %7.1f M samples/s\n", name, spans * double(kSpan) / median(v) / 1e6);
        volatile int16_t keep = o[5];
        (void)keep;
    };
    std::printf("kernels, chip samples a second (median of 5), AVX2 %s, AVX-512 %s:\n", have_avx2() ? "present" : "absent",
                have_avx512() ? "present" : "absent");
    rate("loud sine, plain", [&](uint32_t p) { loud<0, false>(tab, p, 9000, nullptr, lv, o, kSpan); });
    rate("loud sine, modulated, plain", [&](uint32_t p) { loud<0, true>(tab, p, 9000, src, lv, o, kSpan); });
    if (have_avx2()) {
        rate("loud sine, AVX2", [&](uint32_t p) { loud_sine_avx2(tab, p, 9000, nullptr, lv, o, kSpan); });
        rate("loud sine, modulated, AVX2", [&](uint32_t p) { loud_sine_avx2(tab, p, 9000, src, lv, o, kSpan); });
    }
    if (have_avx512()) {
        rate("loud sine, AVX-512", [&](uint32_t p) { loud_sine_avx512(tab, p, 9000, nullptr, lv, o, kSpan); });
        rate("loud sine, modulated, AVX-512", [&](uint32_t p) { loud_sine_avx512(tab, p, 9000, src, lv, o, kSpan); });
    }
    rate("loud other wave (4), modulated", [&](uint32_t p) { loud<4, true>(tab, p, 9000, src, lv, o, kSpan); });
    rate("silent, modulated", [&](uint32_t p) { sign_only<true>(p, 9000, src, sign_rule(0), o, kSpan); });
    {
        int16_t faint[kSpan]; // a silent modulator's outputs
        for (int t = 0; t < kSpan; ++t) faint[t] = static_cast<int16_t>(-((t / 29) & 1));
        rate("silent, silent-modulated, by runs", [&](uint32_t p) { silent_runs(p, 9000, faint, sign_rule(0), o, kSpan); });
    }
    {
        int16_t buf[9][kSpan + 2] = {};
        rate("loud fed back, 9 chains", [&](uint32_t p) {
            Chain c[9];
            for (int k = 0; k < 9; ++k) c[k] = {p + k, 9000u + k, 3, 0, 0x200, 0x200, lv, buf[k] + 2};
            loud_chains<0>(tab, c, 9, kSpan);
        });
        rate("loud fed back, 3 chains", [&](uint32_t p) {
            Chain c[3];
            for (int k = 0; k < 3; ++k) c[k] = {p + k, 9000u + k, 3, 0, 0x200, 0x200, lv, buf[k] + 2};
            loud_chains<0>(tab, c, 3, kSpan);
        });
        rate("silent fed back", [&](uint32_t p) {
            quiet_chain({p, 9000, 3, 0, 0x200, 0x200, lv, buf[0] + 2}, kSpan);
        });
        rate("silent fed back, by runs", [&](uint32_t p) {
            quiet_chain_runs({p, 9000, 3, 0, 0x200, 0x200, lv, buf[0] + 2}, kSpan);
        });
    }
    {
        // output frames a second at 48 kHz from the chip's rate, over a chunk of a span's samples
        const int ratio = (48000 << 10) / 49716, bits = 10, shift = 16 + 2 * bits;
        const Resampling rs{ratio, static_cast<uint32_t>(((uint64_t{1} << shift) / ratio) + 1), shift};
        int16_t in_l[kSpan + 32], in_r[kSpan + 32], lr[2 * kSpan];
        for (int t = 0; t < kSpan + 32; ++t) in_l[t] = static_cast<int16_t>(t * 97 % 8000 - 4000), in_r[t] = in_l[t] / 3;
        const int frames = (kSpan - 8) * ratio / 1024;
        auto frame_rate = [&](const char* name, auto f) {
            std::vector<double> v;
            for (int k = 0; k < 5; ++k) {
                auto t0 = Clock::now();
                for (int i = 0; i < spans; ++i) f(static_cast<int32_t>(i & 511));
                v.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            }
            std::printf("  %-34s %7.1f M frames/s\n", name, spans * double(frames) / median(v) / 1e6);
            volatile int16_t keep = lr[5];
            (void)keep;
        };
        frame_rate("resampler, plain", [&](int32_t c) { resample(rs, in_l, in_r, 1, c, lr, frames); });
        if (have_avx2()) frame_rate("resampler, AVX2", [&](int32_t c) { resample_avx2(rs, in_l, in_r, 1, c, lr, frames); });
    }
}

int main(int argc, char** argv) {
    int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2 && std::string(argv[2]) == "kernels") {
        kernel_speeds();
        return 0;
    }
    fs::path bin_dir = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path dir = fs::temp_directory_path() / ("bench_render_" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_voice(dir);
    write_dense(dir, 12000);
    write_sparse(dir, 39);
    std::string font_dir = (bin_dir / ".." / "data").string();
    fs::path demo = fs::path(FMKIT_SOURCE_DIR) / "songs" / "demo";

    struct Goal {
        double nuked, woody;
    };
    std::vector<Song> songs;
    std::vector<Goal> goal;
    const std::string only = argc > 2 ? argv[2] : "";
    auto add = [&](const char* name, const fs::path& path, Goal g) {
        if (!only.empty() && only != name) return;
        songs.push_back({name, path, {}, 0});
        goal.push_back(g);
    };
    add("demo", demo, {3, 1});
    add("dense", dir / "dense", {10, 3});
    add("sparse", dir / "sparse", {20, 1.5});
    if (songs.empty()) {
        std::fprintf(stderr, "bench_render: no song called %s (demo, dense or sparse)\n", only.c_str());
        return 2;
    }
    for (Song& s : songs) render_through_player(s, pc::EmulatorKind::Compare, font_dir, dir / "out.wav");

    std::printf("render speed on the player's register stream, median of %d paired runs (%u Hz):\n", pairs, kRate);
    for (size_t i = 0; i < songs.size(); ++i) {
        const Song& s = songs[i];
        Paired n = paired(pairs, [&] { return replay(s, pc::EmulatorKind::Nuked); },
                          [&] { return replay(s, pc::EmulatorKind::Own); });
        Paired w = paired(pairs, [&] { return replay(s, pc::EmulatorKind::Woody); },
                          [&] { return replay(s, pc::EmulatorKind::Own); });
        double music = s.frames / double(kRate);
        std::printf("  %-7s %6.1f s of music: ours %.3f s (%.0fx real time); Nuked %.3f s: ratio %.2f (goal >= %.0f); "
                    "Woody %.3f s: ratio %.2f (goal >= %.1f)\n",
                    s.name.c_str(), music, n.b, music / n.b, n.a, n.ratio, goal[i].nuked, w.a, w.ratio, goal[i].woody);
    }

    std::printf("the player's whole render (duriz::soita, headless, into a WAV file), median of %d paired runs:\n", pairs);
    for (size_t i = 0; i < songs.size(); ++i) {
        Song& s = songs[i];
        auto own = [&] { return render_through_player(s, pc::EmulatorKind::Own, font_dir, dir / "out.wav"); };
        Paired n = paired(pairs, [&] { return render_through_player(s, pc::EmulatorKind::Nuked, font_dir, dir / "out.wav"); }, own);
        Paired w = paired(pairs, [&] { return render_through_player(s, pc::EmulatorKind::Woody, font_dir, dir / "out.wav"); }, own);
        std::printf("  %-7s ours %.3f s; with Nuked %.3f s: ratio %.2f; with Woody %.3f s: ratio %.2f (goal >= %.1f)\n",
                    s.name.c_str(), n.b, n.a, n.ratio, w.a, w.ratio, goal[i].woody);
    }

    if (only.empty()) {
        Song& s = songs[0];
        Paired p = paired(pairs, [&] { return replay(s, pc::EmulatorKind::Nuked); },
                          [&] { return render_through_player(s, pc::EmulatorKind::Nuked, font_dir, {}); });
        std::printf("player (no sound file) with Nuked against its stream replayed into Nuked (%s): %.3f s vs %.3f s: "
                    "ratio %.3f (goal >= 0.95)\n", s.name.c_str(), p.b, p.a, p.ratio);
    }

    if (only.empty()) kernel_speeds();

    if (!only.empty()) {
        fs::remove_all(dir);
        return 0;
    }
    std::printf("peak memory of duriz --out (kB, max resident, median of 3 runs each):\n");
    for (const Song& s : songs) {
        std::vector<double> nk, ok;
        for (int i = 0; i < 3; ++i) {
            nk.push_back(static_cast<double>(peak_kb(bin_dir, s, "nuked", dir / "out.wav")));
            ok.push_back(static_cast<double>(peak_kb(bin_dir, s, "own", dir / "out.wav")));
        }
        long nuked = static_cast<long>(median(nk)), own = static_cast<long>(median(ok));
        std::printf("  %-7s Nuked %ld, ours %ld: ratio ours/Nuked %.3f (goal <= 1)\n", s.name.c_str(), nuked, own,
                    double(own) / nuked);
    }
    std::printf("chip state: Nuked %zu bytes, ours %zu bytes\n", pc::emulator_state_bytes(pc::EmulatorKind::Nuked),
                pc::emulator_state_bytes(pc::EmulatorKind::Own));
    fs::remove_all(dir);
    return 0;
}
