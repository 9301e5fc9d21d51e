#pragma once
// How far a long render has come, for the person at a terminal: one line on standard error, redrawn
// in place a few times a second, then a last line saying what was done. Where the error stream is no
// terminal (a log, a pipe) nothing is drawn at all.
#include <chrono>
#include <cstdio>
#include <string>

namespace pc {

class Progress {
public:
    // Draws into out when it is a terminal (or when forced, for tests).
    explicit Progress(std::FILE* out, const std::string& program, bool force = false);
    bool shown() const { return shown_; }
    // done: the share of the input read, 0..1 (negative when not known); music: seconds of sound
    // rendered so far. Draws at most four times a second.
    void update(double done, double music);
    // Takes the line away, so another message can stand there.
    void clear();
    // "PROGRAM: wrote WHAT: 0:40.8 of music in 1.2 s (34x)" in place of the line.
    void finish(const std::string& what, double music);

private:
    using Clock = std::chrono::steady_clock;
    double elapsed() const;
    std::FILE* out_;
    std::string program_;
    bool shown_;
    bool drawn_ = false;
    Clock::time_point start_, next_;
};

// Seconds as "0:40.8", "12:03.0", "1:02:03.4" (tenths, cut toward zero).
std::string music_time(double seconds);

} // namespace pc
