// How the player's time grows with the length of a song that it mostly passes over: songs of N and
// 2N "v" lines with no channel (each one ignored and counted), and of N and 2N remark lines. The
// ratio of the two times is about 2 when the time is linear in the song (goal: at most 2.5).
#include "duriz/commands.h"
#include "duriz/player.h"
#include "platform/hosts/headless_host.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

double play(const fs::path& song, const std::string& font_dir) {
    pc::Machine machine;
    pc::HeadlessHost host;
    machine.set_host(&host);
    duriz::Duriz d(machine);
    d.graf.font_dirs = {font_dir};
    auto t0 = std::chrono::steady_clock::now();
    duriz::soita(d, song.string());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void write_song(const fs::path& p, const char* line, int lines) {
    std::ofstream s(p.string() + ".kpl", std::ios::binary);
    for (int i = 0; i < lines; ++i) s << line;
}

} // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string tmpl = (fs::temp_directory_path() / "bench_song_lines_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    fs::path dir = tmpl;
    std::string font_dir = (fs::read_symlink("/proc/self/exe").parent_path() / ".." / "data").string();
    for (const char* line : {"v\r\n", "r a remark\r\n"}) {
        write_song(dir / "n", line, n);
        write_song(dir / "2n", line, 2 * n);
        double t1 = 1e30, t2 = 1e30;
        try {
            for (int i = 0; i < 3; ++i) { // the best of three of each, alternating
                t1 = std::min(t1, play(dir / "n", font_dir));
                t2 = std::min(t2, play(dir / "2n", font_dir));
            }
        } catch (const pc::RuntimeError& e) {
            std::fprintf(stderr, "bench_song_lines: %s", pc::runtime_error_line(e).c_str());
            fs::remove_all(dir);
            return 1;
        }
        std::printf("%-14s %d lines: %.3f s, %d lines: %.3f s, ratio %.2f (goal <= 2.5)\n",
                    line[0] == 'v' ? "ignored \"v\":" : "remarks:", n, t1, 2 * n, t2, t2 / t1);
    }
    fs::remove_all(dir);
    return 0;
}
