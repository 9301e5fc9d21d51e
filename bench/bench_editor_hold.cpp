// Whether an idle editor on the live host holds over a long run (10 s, or an hour with --hour): its CPU
// share of one core (goal: at most 2 %), the share and the resident memory of the first tenth of
// the run beside those of the last (goal: memory ratio at most 1.05). The editor starts, loads an
// instrument and then sits in its loop, as when a person looks at the screen; the whole process
// counts (its audio thread too).
// Usage: bench_editor_hold [SECONDS|--hour [nuked|woody]]
#include "editor_bench.h"

#include <sys/resource.h>

#include <cstring>
#include <fstream>

namespace {

double cpu_seconds() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Resident memory now, in KiB.
long rss_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? (std::strcmp(argv[1], "--hour") == 0 ? 3600.0 : std::atof(argv[1])) : 10.0;
    std::string audio_file = "/tmp/revu_bench_hold_" + std::to_string(::getpid()) + ".raw";
    bench::default_audio(audio_file);
    std::string instrument = bench::write_instrument();

    pc::Machine m(bench::config(argc > 2 ? argv[2] : nullptr));
    pc::LiveOptions opts{"revu hold bench", 10, true};
    std::string error;
    auto live = pc::make_live_host(m, opts, error);
    if (!live) {
        std::fprintf(stderr, "bench_editor_hold: %s\n", error.c_str());
        return 1;
    }
    bench::PersonHost person(*live, instrument);
    bool started = false, ended = false;
    bench::Clock::time_point t0;
    double cpu0 = 0, wall = 0, cpu = 0;
    uint64_t polls = 0, samples0 = 0, samples = 0;
    // The first and the last tenth of the run: CPU share and resident memory at their ends.
    double first_cpu = 0, last_cpu0 = 0;
    long first_rss = 0, last_rss = 0;
    bool first_done = false, last_started = false;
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
        const double t = std::chrono::duration<double>(now - t0).count();
        if (!first_done && t >= seconds / 10) {
            first_done = true;
            first_cpu = cpu_seconds() - cpu0;
            first_rss = rss_kib();
        }
        if (!last_started && t >= seconds * 9 / 10) {
            last_started = true;
            last_cpu0 = cpu_seconds();
        }
        if (!ended && now - t0 >= std::chrono::duration<double>(seconds)) {
            ended = true;
            wall = std::chrono::duration<double>(now - t0).count();
            cpu = cpu_seconds() - cpu0;
            last_cpu0 = cpu_seconds() - last_cpu0;
            last_rss = rss_kib();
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
    const double tenth = wall / 10;
    std::printf("  first tenth: cpu share %.2f %%, resident %ld KiB\n", 100 * first_cpu / tenth, first_rss);
    std::printf("  last tenth:  cpu share %.2f %%, resident %ld KiB\n", 100 * last_cpu0 / tenth, last_rss);
    std::printf("  memory ratio last/first %.3f (goal <= 1.05)\n", first_rss ? double(last_rss) / first_rss : 0.0);
    return 0;
}
