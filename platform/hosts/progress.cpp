#include "platform/hosts/progress.h"

#include <cmath>
#include <unistd.h>

namespace pc {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(250);
constexpr int kBar = 24;

// "34x", "2.5x", "0.8x": how many times faster than the music plays.
std::string speed(double music, double wall) {
    if (wall <= 0) return "";
    double x = music / wall;
    char buf[32];
    std::snprintf(buf, sizeof buf, x >= 10 ? "%.0fx" : "%.1fx", x);
    return buf;
}

} // namespace

std::string music_time(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    auto tenths = static_cast<long long>(seconds * 10 + 1e-6);
    long long h = tenths / 36000, m = tenths / 600 % 60, s = tenths / 10 % 60, t = tenths % 10;
    char buf[48];
    if (h > 0) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%lld", h, m, s, t);
    else std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", m, s, t);
    return buf;
}

Progress::Progress(std::FILE* out, const std::string& program, bool force)
    : out_(out), program_(program), shown_(force || ::isatty(::fileno(out))), start_(Clock::now()),
      next_(start_ + kRedraw) {}

double Progress::elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

void Progress::update(double done, double music) {
    if (!shown_) return;
    auto now = Clock::now();
    if (now < next_) return;
    next_ = now + kRedraw;
    std::string line = "\r" + program_ + ": ";
    if (done >= 0) {
        int filled = static_cast<int>(std::lround(std::min(done, 1.0) * kBar));
        line += "[" + std::string(filled, '#') + std::string(kBar - filled, '-') + "] ";
        char pct[16];
        std::snprintf(pct, sizeof pct, "%3d%%  ", static_cast<int>(std::min(done, 1.0) * 100));
        line += pct;
    }
    line += music_time(music) + " of music  " + speed(music, elapsed()) + "\033[K";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
}

void Progress::clear() {
    if (!shown_ || !drawn_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    drawn_ = false;
}

void Progress::finish(const std::string& what, double music) {
    if (!shown_) return;
    clear();
    double wall = elapsed();
    char took[32];
    std::snprintf(took, sizeof took, "%.1f s", wall);
    std::string x = speed(music, wall);
    std::string tail = x.empty() ? "" : " (" + x + ")";
    std::fprintf(out_, "%s: wrote %s: %s of music in %s%s\n", program_.c_str(), what.c_str(), music_time(music).c_str(),
                 took, tail.c_str());
    std::fflush(out_);
}

} // namespace pc
