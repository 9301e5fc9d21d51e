// CPU used by an idle editor on the live host, as a share of one core (goal: at most 2 %), without
// and with the status strip under the window's frame, measured one after the other in this run
// (twice each, alternating, so that a drift of the machine falls on both). The editor starts,
// loads an instrument and then sits in its loop, as when a person looks at the screen; the whole
// process counts (its audio thread too).
// Usage: bench_editor_idle [SECONDS-EACH [nuked|woody]]
#include "editor_bench.h"
#include "revu/status_text.h"

#include <sys/resource.h>

namespace {

double cpu_seconds() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Idle {
    bool ok = false, window = false;
    double wall = 0, cpu = 0;
    uint64_t polls = 0, samples = 0;
    uint32_t rate = 0;
    std::vector<std::string> strips; // the texts the strip was handed
};

Idle measure(bool strip, double seconds, const char* emulator, const std::string& instrument) {
    Idle r;
    pc::Machine m(bench::config(emulator));
    pc::LiveOptions opts{"revu idle bench", 10, true};
    if (strip) opts.status_lines = revu::kStatusLines;
    std::string error;
    auto live = pc::make_live_host(m, opts, error);
    if (!live) {
        std::fprintf(stderr, "bench_editor_idle: %s\n", error.c_str());
        return r;
    }
    bench::PersonHost person(*live, instrument);
    bool started = false, ended = false;
    bench::Clock::time_point t0;
    double cpu0 = 0;
    uint64_t samples0 = 0;
    person.scenario = [&](pc::Machine& mm) {
        auto now = bench::Clock::now();
        if (!started) {
            started = true;
            t0 = now;
            cpu0 = cpu_seconds();
            samples0 = mm.clock.samples;
            return;
        }
        ++r.polls;
        if (!ended && now - t0 >= std::chrono::duration<double>(seconds)) {
            ended = true;
            r.wall = std::chrono::duration<double>(now - t0).count();
            r.cpu = cpu_seconds() - cpu0;
            r.samples = mm.clock.samples - samples0;
            mm.keys.push({0x01, 0x1B});
        }
    };
    r.window = live->has_window();
    pc::LiveHost* h = live.get();
    int code = bench::run_editor(m, *live, person, [&](revu::Revu& e) {
        if (strip)
            e.show_status = [&r, h](const std::string& t) {
                r.strips.push_back(t);
                h->set_status(t);
            };
    });
    r.rate = m.clock.rate;
    r.ok = code == 0 && ended;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const char* emulator = argc > 2 ? argv[2] : nullptr;
    std::string audio_file = "/tmp/revu_bench_idle_" + std::to_string(::getpid()) + ".raw";
    bench::default_audio(audio_file);
    std::string instrument = bench::write_instrument();

    Idle runs[4];
    for (int i = 0; i < 4; ++i) runs[i] = measure(i % 2 == 1, seconds / 2, emulator, instrument);
    std::remove(audio_file.c_str());
    std::remove((instrument + ".sbi").c_str());
    for (const Idle& r : runs)
        if (!r.ok) return 1;

    auto share = [](const Idle& a, const Idle& b) { return 100 * (a.cpu + b.cpu) / (a.wall + b.wall); };
    double plain = share(runs[0], runs[2]), strip = share(runs[1], runs[3]);
    std::printf("idle editor, %s, %s emulator at %u Hz, %.1f s of wall time each way\n",
                runs[0].window ? "with a window" : "no window", emulator ? emulator : "nuked", runs[0].rate,
                runs[0].wall + runs[2].wall);
    const char* names[2] = {"without the strip", "with the strip   "};
    for (int k = 0; k < 2; ++k) {
        const Idle &a = runs[k], &b = runs[k + 2];
        double wall = a.wall + b.wall, s = k ? strip : plain;
        std::printf("  %s  cpu %.3f s  share of a core %.2f %%  ratio to the 2 %% goal %.2f  polls a second %.0f\n",
                    names[k], a.cpu + b.cpu, s, s / 2.0, (a.polls + b.polls) / wall);
    }
    std::printf("  the strip's cost at idle: %+.2f points of a core (ratio with/without %.2f); its text was "
                "handed over %zu and %zu times\n",
                strip - plain, plain > 0 ? strip / plain : 0.0, runs[1].strips.size(), runs[3].strips.size());
    return 0;
}
