#pragma once
// What every harness shares: a scratch folder of its own as the current directory, files written
// into it, and a host that ends a run once enough machine time has passed.
#include "platform/machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzz {

// Thrown by BoundedHost when the run has had its machine time.
struct TimeUp {};

// A fresh folder under the system's temporary folder, removed when the process ends. Runs take it
// as their current directory (InScratch), so whatever a fuzzed input names or writes stays inside it,
// while libFuzzer's own paths keep meaning what they meant.
inline const char* scratch() {
    static char dir[4096];
    if (!dir[0]) {
        std::string t = (std::filesystem::temp_directory_path() / "fmkit-fuzz-XXXXXX").string();
        if (t.size() >= sizeof dir || !::mkdtemp(t.data())) std::abort();
        t.copy(dir, t.size());
        ::setenv("XDG_STATE_HOME", dir, 1); // the editor's recovery files stay here too
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

// The scratch folder as the current directory for as long as it lives.
class InScratch {
public:
    InScratch() {
        if (!::getcwd(back_, sizeof back_) || ::chdir(scratch()) != 0) std::abort();
    }
    ~InScratch() {
        if (::chdir(back_) != 0) std::abort();
    }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    char back_[4096];
};

inline void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
}

// The input cut at its first NUL bytes into up to n parts (fewer when it holds fewer NULs).
inline std::vector<std::string_view> split(const uint8_t* data, size_t size, size_t n) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < n) {
        size_t nul = all.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(all.substr(0, nul));
        all.remove_prefix(nul + 1);
    }
    parts.push_back(all);
    return parts;
}

// A host that stops the run (TimeUp) once the clock has passed a limit, so a song of long waits or a
// script of long pauses costs a bounded time (the chip renders lazily, so nothing past it is
// rendered), and once the program has polled for input a given number of times, since the editor
// polls without letting time pass.
template <class Base>
class BoundedHost : public Base {
public:
    template <class... A>
    explicit BoundedHost(uint64_t limit_samples, A&&... a) : Base(std::forward<A>(a)...), limit_(limit_samples) {}
    void time_passed(pc::Machine& m) override {
        if (m.clock.samples > limit_) throw TimeUp{};
        Base::time_passed(m);
    }
    void poll(pc::Machine& m) override {
        if (++polls_ > kPollLimit) throw TimeUp{};
        Base::poll(m);
    }
    static constexpr uint64_t kPollLimit = 2'000'000;

private:
    uint64_t limit_;
    uint64_t polls_ = 0;
};

// The machine every harness runs: the lowest rate and the faster emulator, for many runs a second.
inline pc::MachineConfig fast_machine() { return {8000, pc::EmulatorKind::Woody}; }

} // namespace fuzz
