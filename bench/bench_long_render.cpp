// Whether the player's memory stays flat over a long song: the peak resident memory of duriz
// rendering a 1-minute and a 60-minute song offline, side by side (goal: ratio at most 1.05). Each
// render is the real program in a process of its own; the sound goes to a .wav that is /dev/null.
// Usage: bench_long_render [MINUTES [nuked|woody]]   (the long song's length; default 60, nuked)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Four channels of chords and a melody in rows of 125 ms: 480 rows a minute.
void write_song(const fs::path& file, int minutes) {
    std::ofstream s(file, std::ios::binary);
    s << "n A long song\r\nu v\r\nc\r\nc\r\nc\r\no 125\r\np 10\r\n";
    const char* chords[4][3] = {{"C 4", "E 4", "G 4"}, {"H 3", "D 4", "G 4"}, {"A 3", "C 4", "E 4"},
                                {"A 3", "C 4", "F 4"}};
    const char* tune[8] = {"E 5", "D 5", "C 5", "D 5", "G 5", "A 5", "F 5", "H 4"};
    for (int r = 0; r < minutes * 480; ++r) {
        const char** c = chords[(r / 8) % 4];
        if (r % 4 == 0) s << "m " << c[0] << " 4 " << c[1] << " 4 " << c[2] << " 4 " << tune[(r / 2) % 8] << " 2\r\n";
        else if (r % 2 == 0) s << "m jat jat jat " << tune[(r / 2) % 8] << " 2\r\n";
        else s << "m jat jat jat jat\r\n";
    }
}

struct Run {
    long peak_kib = -1;
    double seconds = 0;
};

Run render(const std::string& duriz, const fs::path& dir, const std::string& song, const char* emulator) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::freopen("/dev/null", "w", stdout);
        ::execl(duriz.c_str(), "duriz", "--emulator", emulator, "--out", "out.wav", song.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {ru.ru_maxrss, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()};
}

} // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const char* emulator = argc > 2 ? argv[2] : "nuked";
    const std::string duriz = (fs::read_symlink("/proc/self/exe").parent_path() / "duriz").string();
    fs::path dir = fs::temp_directory_path() / ("bench_long_render_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const uint8_t voice[16] = {0x01, 0x1B, 0x0F, 0x05, 0x0F, 0x06, 0x03, 0x01,
                               0x04, 0x0F, 0x03, 0x0F, 0x06, 0x02, 0x06, 0x00};
    std::ofstream(dir / "v.sbi", std::ios::binary).write(reinterpret_cast<const char*>(voice), 16);
    fs::create_symlink("/dev/null", dir / "out.wav");
    write_song(dir / "short.kpl", 1);
    write_song(dir / "long.kpl", minutes);

    Run a = render(duriz, dir, "short", emulator);
    Run b = render(duriz, dir, "long", emulator);
    const auto song_bytes = fs::file_size(dir / "long.kpl");
    fs::remove_all(dir);
    if (a.peak_kib < 0 || b.peak_kib < 0) {
        std::fprintf(stderr, "bench_long_render: %s did not render the songs\n", duriz.c_str());
        return 1;
    }
    std::printf("offline render, %s emulator at 48000 Hz\n", emulator);
    std::printf("  1-minute song:  peak resident %6ld KiB, %6.1f s\n", a.peak_kib, a.seconds);
    std::printf("  %d-minute song: peak resident %6ld KiB, %6.1f s (its file %ju KiB)\n", minutes, b.peak_kib,
                b.seconds, static_cast<uintmax_t>(song_bytes / 1024));
    std::printf("  memory ratio long/short %.3f (goal <= 1.05)\n", double(b.peak_kib) / a.peak_kib);
    return 0;
}
