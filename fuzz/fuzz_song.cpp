// The player end to end, headless: a fuzzed song (s.kpl) with fuzzed instrument f.sbi and keys
// beside the fixed instruments a (16 bytes), b (15), c (14) and e (13) and those that ship with the
// kit and its tests, in machine time bounded to a minute. Input: SONG [NUL INSTRUMENT [NUL KEYS]],
// KEYS as --keys takes them.
#include "duriz/player.h"
#include "fuzz/fuzz_support.h"
#include "platform/hosts/headless_host.h"
#include "platform/hosts/timed_keys.h"
#include "platform/program_exit.h"
#include "platform/runtime_error.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InScratch here;
    const std::string voice("\x01\x10\x0f\x02\x07\x03\x02\x01\x00\x0d\x03\x05\x04\x01\x0e\xc0", 16);
    fuzz::write_file("a.sbi", voice);
    fuzz::write_file("b.sbi", voice.substr(0, 15));
    fuzz::write_file("c.sbi", voice.substr(0, 14));
    fuzz::write_file("e.sbi", voice.substr(0, 13));
    // The instruments the seed songs name.
    namespace fs = std::filesystem;
    for (const char* dir : {"songs", "tests/fixtures/player", "tests/fixtures/screen", "tests/fixtures/live"}) {
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(fs::path(FMKIT_SOURCE_DIR) / dir, ec))
            if (f.path().extension() == ".sbi")
                fs::copy_file(f.path(), f.path().filename(), fs::copy_options::overwrite_existing, ec);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch here;
    auto parts = fuzz::split(data, size, 3);
    fuzz::write_file("s.kpl", parts[0]);
    if (parts.size() > 1) fuzz::write_file("f.sbi", parts[1]);
    else std::remove("f.sbi");
    std::vector<pc::TimedKey> keys;
    std::string why;
    if (parts.size() > 2 && !pc::parse_timed_keys(std::string(parts[2]), keys, why)) keys.clear();

    pc::Machine m(fuzz::fast_machine());
    fuzz::BoundedHost<pc::HeadlessHost> host(60ull * m.clock.rate);
    host.add_keys(keys);
    m.set_host(&host);
    m.mixer().preset(0x30, 248);
    m.mixer().preset(0x31, 248);
    auto d = std::make_unique<duriz::Duriz>(m);
    d->graf.font_dirs = {FMKIT_BUILD_DATA_DIR};
    try {
        duriz::soita(*d, "s");
    } catch (const pc::RuntimeError&) {
    } catch (const pc::ProgramExit&) {
    } catch (const fuzz::TimeUp&) {
    }
    // The channel set never leaves its nine channels, whatever the song's c, u and v.
    if (d->kanavamaara < 0 || d->kanavamaara > 9) std::abort();
    m.set_host(nullptr);
    return 0;
}
