#pragma once
// The stand-in PC: its port bus with the FM chip and the mixer, its clock, keyboard, screen and mouse.
// A host (window or headless) meets it through Host: it supplies input and takes the sound.
#include "platform/chip_emulator.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/mixer.h"
#include "platform/mouse.h"
#include "platform/opl3.h"
#include "platform/port_bus.h"
#include "platform/screen.h"
#include "platform/trace.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pc {

class Machine;

class Host {
public:
    virtual ~Host() = default;
    // Input reaches the keyboard buffer and the mouse: called at every key or mouse test.
    virtual void poll(Machine& m) = 0;
    // Machine time has moved on; a live host keeps pace with the wall clock here.
    virtual void time_passed(Machine&) {}
    // Sound rendered up to the clock, as interleaved stereo frames.
    virtual void audio(const int16_t* lr, size_t frames) = 0;
};

struct MachineConfig {
    uint32_t rate = 48000;
    EmulatorKind emulator = EmulatorKind::Nuked;
};

class Machine {
public:
    explicit Machine(const MachineConfig& cfg = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    PortBus bus;
    Trace trace;
    Clock clock;
    KeyBuffer keys;
    Screen screen;
    Mouse mouse;
    bool ctrl_break = false; // the console's break key was pressed
    bool reading_line = false; // the console waits in a line input (a script types only then)
    // The window was closed or the program told to end: the host has let go of the button and
    // pressed Esc, and a line input gives up, so the program ends as after its own Esc.
    bool end_requested = false;

    Opl3Device& opl() { return *opl_; }
    Mixer& mixer() { return *mixer_; }

    void set_host(Host* h) { host_ = h; }
    Host* host() const { return host_; }

    // samples of machine time pass: the chip renders them (lazily, at the next write or sync).
    void pass(uint64_t samples);
    // Lets the host deliver input.
    void poll();
    // Renders the sound up to the clock and hands it to the host.
    void sync();
    uint64_t rendered() const { return rendered_; }
    // The chip is at rest: every key is off and it has given nothing above -60 dB for longer than a
    // tremolo cycle, so it stays silent until the next write.
    bool chip_at_rest() const;
    // Lets samples of machine time pass at rest: the host gets silence without the chip running.
    void pass_at_rest(uint64_t samples);

private:
    std::unique_ptr<Opl3Device> opl_;
    std::unique_ptr<Mixer> mixer_;
    Host* host_ = nullptr;
    uint64_t rendered_ = 0;
    uint64_t silent_run_ = 0; // frames of (near) silence the chip gave last
    std::vector<int16_t> block_;
};

} // namespace pc
