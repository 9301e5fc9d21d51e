#pragma once
// Runs the real editor on the live host, with a stand-in person: it types an instrument's name at
// the prompt, and hands each poll to a scenario that may press the mouse or Esc. Sound goes to
// SDL's disk driver unless SDL_AUDIODRIVER says otherwise, so the device takes it in real time.
#include "platform/hosts/live_host.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "revu/editor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

class PersonHost : public pc::Host {
public:
    PersonHost(pc::LiveHost& live, std::string name) : live_(live), name_(std::move(name) + "\r") {}
    std::function<void(pc::Machine&)> scenario; // called at every poll once the editor runs
    std::function<void(const int16_t*, size_t)> listen;

    void poll(pc::Machine& m) override {
        live_.poll(m);
        if (m.reading_line && typed_ < name_.size()) {
            if (!m.keys.waiting()) m.keys.push(pc::key_for_char(static_cast<uint8_t>(name_[typed_++])));
            return;
        }
        if (typed_ == name_.size() && !m.reading_line && scenario) scenario(m);
    }
    void time_passed(pc::Machine& m) override { live_.time_passed(m); }
    void audio(const int16_t* lr, size_t frames) override {
        if (listen) listen(lr, frames);
        live_.audio(lr, frames);
    }

private:
    pc::LiveHost& live_;
    std::string name_;
    size_t typed_ = 0;
};

// An instrument file to load: a bright voice with a fast attack and a fast release.
inline std::string write_instrument() {
    std::string base = "/tmp/revu_bench_" + std::to_string(::getpid());
    const unsigned char bytes[16] = {1, 0x10, 15, 2, 7, 15, 2, 1, 0, 15, 3, 5, 15, 1, 6, 0};
    std::ofstream(base + ".sbi", std::ios::binary).write(reinterpret_cast<const char*>(bytes), 16);
    return base;
}

// Sound to the disk driver (into audio_file) unless the caller chose a driver. The driver sleeps a
// whole number of milliseconds per device buffer, so it keeps real time only where a buffer is a
// whole number of them: at 64000 Hz the live host's 10 ms setting gives 256 frames, 4 ms.
inline constexpr uint32_t kRealTimeRate = 64000;
inline void default_audio(const std::string& audio_file) {
    if (!std::getenv("SDL_AUDIODRIVER")) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audio_file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "4", 0);
    }
}

inline pc::MachineConfig config(const char* emulator) {
    pc::MachineConfig cfg;
    cfg.rate = kRealTimeRate;
    pc::parse_emulator(emulator ? emulator : "nuked", cfg.emulator);
    return cfg;
}

// Runs the editor to its end on the live host, with the person's scenario (and what setup adds
// to the editor). Returns its exit code.
inline int run_editor(pc::Machine& m, pc::LiveHost& live, PersonHost& person,
                      const std::function<void(revu::Revu&)>& setup = {}) {
    m.set_host(&person);
    auto e = std::make_unique<revu::Revu>(m);
    if (setup) setup(*e);
    int code = 0;
    try {
        code = revu::aja(*e);
    } catch (const pc::ProgramExit& x) {
        code = x.code;
    }
    live.finish(m);
    m.set_host(nullptr);
    return code;
}

} // namespace bench
