#pragma once
// The host with a person in front of it: a window showing the screen (when there is a display),
// sound through the sound card in real time, keys and mouse from the window (or the terminal).
#include "platform/machine.h"

#include <memory>
#include <string>

namespace pc {

struct LiveOptions {
    std::string title;          // window title
    double latency_ms = 20;     // the program waits while the audio queue holds more than this
    // The editor polls without pause: render up to the wall clock at every poll and sleep a moment
    // when nothing happened, instead of pacing on time_passed.
    bool render_on_poll = false;
};

class LiveHost : public Host {
public:
    virtual void set_title(const std::string& title) = 0;
    // Plays out what is queued and closes the window and the sound device.
    virtual void finish(Machine& m) = 0;
    virtual bool has_window() const = 0;
};

// A live host for m, or nullptr with the reason in error (no sound device). Without a display it
// runs windowless, takes keys from the terminal when standard input is one, and says so on stderr.
std::unique_ptr<LiveHost> make_live_host(Machine& m, const LiveOptions& opts, std::string& error);

} // namespace pc
