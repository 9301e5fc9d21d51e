// CPU used by an idle editor on the live host over 10 s of wall time, as a share of one core
// (goal: at most 2 %). The editor starts, loads an instrument and then sits in its loop, as when a
// person looks at the screen; the whole process counts (its audio thread too).
// Usage: bench_editor_idle [SECONDS [nuked|woody]]
#include "editor_bench.h"

#include <sys/resource.h>

namespace {

double cpu_seconds() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::string audio_file = "/tmp/revu_bench_idle_" + std::to_string(::getpid()) + ".raw";
    bench::default_audio(audio_file);
    std::string instrument = bench::write_instrument();

    pc::Machine m(bench::config(argc > 2 ? argv[2] : nullptr));
    pc::LiveOptions opts{"revu idle bench", 10, true};
    std::string error;
    auto live = pc::make_live_host(m, opts, error);
    if (!live) {
        std::fprintf(stderr, "bench_editor_idle: %s\n", error.c_str());
        return 1;
    }
    bench::PersonHost person(*live, instrument);
    bool started = false, ended = false;
    bench::Clock::time_point t0;
    double cpu0 = 0, wall = 0, cpu = 0;
    uint64_t polls = 0, samples0 = 0, samples = 0;
    person.scenario = [&](pc::Machine& mm) {
        auto now = bench::Clock::now();
        if (!started) {
            started = true;
            t0 = now;
            cpu0 = cpu_seconds();
            samples0 = mm.clock.samples;
            return;
        }
        ++polls;
        if (!ended && now - t0 >= std::chrono::duration<double>(seconds)) {
            ended = true;
            wall = std::chrono::duration<double>(now - t0).count();
            cpu = cpu_seconds() - cpu0;
            samples = mm.clock.samples - samples0;
            mm.keys.push({0x01, 0x1B});
        }
    };
    bool live_window = live->has_window();
    int code = bench::run_editor(m, *live, person);
    std::remove(audio_file.c_str());
    std::remove((instrument + ".sbi").c_str());
    if (code != 0 || !ended) return 1;
    std::printf("idle editor, %s, %s emulator at %u Hz, %.1f s of wall time\n",
                live_window ? "with a window" : "no window", argc > 2 ? argv[2] : "nuked", m.clock.rate, wall);
    std::printf("  cpu %.3f s  share of a core %.2f %%  ratio to the 2 %% goal %.2f\n", cpu, 100 * cpu / wall,
                (100 * cpu / wall) / 2.0);
    std::printf("  polls a second %.0f  machine time %.2f s of wall %.2f s\n", polls / wall,
                samples / double(m.clock.rate), wall);
    return 0;
}
