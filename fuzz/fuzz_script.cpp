// The editor's --script reader on any text and, when it takes the text, the editor run by it
// headless to its end, in machine time bounded to a minute. The editor starts by asking for an
// instrument: p.sbi (16 bytes) and s.sbi (13 bytes, error 100) are there to be typed.
// A script that names a file with a folder in it (a shot, or a typed name for a save) is read but
// not run, so no run writes outside the scratch folder.
#include "fuzz/fuzz_support.h"
#include "platform/hosts/script_host.h"
#include "platform/program_exit.h"
#include "platform/runtime_error.h"
#include "revu/editor.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InScratch here;
    const std::string voice("\x01\x10\x0f\x02\x07\x03\x02\x01\x00\x0d\x03\x05\x04\x01\x06\x00", 16);
    fuzz::write_file("p.sbi", voice);
    fuzz::write_file("s.sbi", voice.substr(0, 13));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch here;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<pc::ScriptEvent> events;
    std::string error;
    if (!pc::parse_script(text, events, error)) {
        if (error.empty()) std::abort(); // a refusal says why
        return 0;
    }
    for (const pc::ScriptEvent& e : events) {
        if (e.file.find('/') != std::string::npos || e.key.ch == '/') return 0;
    }
    pc::Machine m(fuzz::fast_machine());
    fuzz::BoundedHost<pc::ScriptHost> host(60ull * m.clock.rate, std::move(events));
    m.set_host(&host);
    auto e = std::make_unique<revu::Revu>(m);
    try {
        revu::aja(*e);
    } catch (const pc::RuntimeError&) {
    } catch (const pc::ProgramExit&) {
    } catch (const fuzz::TimeUp&) {
    }
    m.set_host(nullptr);
    return 0;
}
