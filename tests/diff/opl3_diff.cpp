// Compares our FM chip core with libadplug's Nuked on seeded random register streams, sample for
// sample, until a time or sample budget is spent. The first difference is reported with its seed,
// its frame and the (shrunk) register stream that led to it; the exit code is then 1.
// Usage: opl3_diff [--seconds S] [--samples N] [--seed FIRST] [--frames PER_STREAM]
#include "random_streams.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    double seconds = 30;
    uint64_t samples = 0, seed = 1, per_stream = 1 << 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (a == "--samples") samples = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--frames") per_stream = std::strtoull(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "opl3_diff: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    auto t0 = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    uint64_t compared = 0, streams = 0;
    double next_report = 60;
    for (;; ++seed) {
        if (samples ? compared >= samples : elapsed() >= seconds) break;
        uint32_t rate = 0;
        pc::ChipStream s = opl3_streams::random_stream(seed, per_stream, rate);
        if (auto d = pc::compare_stream(s, rate)) {
            std::printf("DIFFERENCE seed %llu rate %u: frame %llu %s: nuked %d, ours %d\n",
                        static_cast<unsigned long long>(seed), rate, static_cast<unsigned long long>(d->frame),
                        d->channel ? "right" : "left", d->reference, d->ours);
            pc::ChipStream small = pc::shrink_stream(s, rate);
            auto ds = pc::compare_stream(small, rate);
            std::printf("shrunk to %zu events (difference at frame %llu):\n%s", small.size(),
                        static_cast<unsigned long long>(ds ? ds->frame : 0), pc::format_stream(small).c_str());
            return 1;
        }
        for (const pc::ChipEvent& e : s) compared += e.frames;
        ++streams;
        if (elapsed() >= next_report) {
            std::fprintf(stderr, "opl3_diff: %llu streams, %llu samples, %.0f s\n",
                         static_cast<unsigned long long>(streams), static_cast<unsigned long long>(compared),
                         elapsed());
            next_report += 60;
        }
    }
    std::printf("opl3_diff: %llu streams, %llu stereo samples compared, 0 differences (seeds up to %llu, %.1f s)\n",
                static_cast<unsigned long long>(streams), static_cast<unsigned long long>(compared),
                static_cast<unsigned long long>(seed - 1), elapsed());
    return 0;
}
