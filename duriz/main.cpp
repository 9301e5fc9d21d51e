// duriz: plays a song file of FM notes on the stand-in PC, live or into a sound file.
#include "duriz/mixer_state.h"
#include "duriz/player.h"
#include "platform/hosts/audio_file.h"
#include "platform/hosts/headless_host.h"
#include "platform/hosts/live_host.h"
#include "platform/hosts/png_file.h"
#include "platform/hosts/timed_keys.h"
#include "platform/runtime_error.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string out, png, keys, trace, emulator = "own";
    uint32_t rate = 48000;
    std::optional<int> volume;
    bool probe_audio = false;
    std::vector<std::string> args;
};

// DOS splits the command line at every character of code 32 or less and the player takes the first word.
std::string first_word(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) {
        size_t start = 0;
        while (start < a.size() && static_cast<unsigned char>(a[start]) <= 32) ++start;
        size_t end = start;
        while (end < a.size() && static_cast<unsigned char>(a[end]) > 32) ++end;
        if (end > start) return a.substr(start, end - start);
    }
    return s;
}

std::string program_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string song_dir(const std::string& song) {
    size_t slash = song.find_last_of('/');
    return slash == std::string::npos ? "" : song.substr(0, slash + 1);
}

int start_volume(const Options& o) {
    if (o.volume) return *o.volume;
    if (auto v = duriz::load_mixer_volume(duriz::mixer_state_path())) return *v;
    return 248; // 0 dB
}

int probe_audio(const Options& o) {
    pc::Machine machine({o.rate, pc::EmulatorKind::Nuked});
    std::string why;
    auto host = pc::make_live_host(machine, {"duriz"}, why);
    if (!host) {
        std::fprintf(stderr, "duriz: %s\n", why.c_str());
        return 1;
    }
    host->finish(machine);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Plays a song file (SONG.kpl) on an FM synthesis chip and shows its notes on two staves.\n"
                 "Keys while it plays: Esc stops, + and - change the card's master volume.",
                 "duriz"};
    app.positionals_at_end();
    app.set_version_flag("--version", std::string("duriz ") + FMKIT_VERSION);
    app.add_option("-o,--out", o.out, "Render offline into FILE (.wav, .flac, .ogg), as fast as it goes")
        ->type_name("FILE");
    app.add_option("--png", o.png, "Write the 320x200 screen as it stands when the song ends")->type_name("FILE");
    app.add_option("--keys", o.keys, "Keys typed at machine times (with --out), e.g. +@0,Esc@1500")
        ->type_name("KEY@MS,...");
    app.add_option("--trace", o.trace, "Write every port access and delay into FILE")->type_name("FILE");
    app.add_option("--emulator", o.emulator, "The chip emulator: own (the default: our core, sample for sample what nuked gives, several times faster), nuked (libadplug's Nuked OPL3) or woody")->check(CLI::IsMember({"own", "nuked", "woody"}));
    app.add_option("--rate", o.rate, "Output sample rate")->check(CLI::Range(8000, 192000))->type_name("HZ");
    app.add_option("--volume", o.volume, "The card's master volume before the run (default: what the last "
                                         "live run left, else 248)")
        ->check(CLI::Range(0, 255))->type_name("N");
    app.add_flag("--probe-audio", o.probe_audio, "Only tell by the exit code whether live play is possible")
        ->group("");
    app.add_option("SONG", o.args, "The song's name; \".kpl\" is appended (only the first word counts)")
        ->type_name("SONG")
        ->expected(0, -1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A usage error exits 1, as every refusal before the run does; 2 and up are run-time errors.
        return app.exit(e) == 0 ? 0 : 1;
    }

    if (o.probe_audio) return probe_audio(o);

    std::string argument = first_word(o.args);
    pc::EmulatorKind kind{};
    pc::parse_emulator(o.emulator, kind);
    pc::Machine machine({o.rate, kind});

    const bool live = o.out.empty();
    std::unique_ptr<pc::LiveHost> live_host;
    pc::HeadlessHost headless;
    if (live) {
        if (!o.keys.empty()) {
            std::fprintf(stderr, "duriz: --keys needs --out: a live run takes its keys from the keyboard\n");
            return 1;
        }
        std::string why;
        live_host = pc::make_live_host(machine, {"duriz " + argument}, why);
        if (!live_host) {
            std::fprintf(stderr, "duriz: %s\nduriz: to render the song into a file instead: duriz --out song.wav %s\n",
                         why.c_str(), argument.c_str());
            return 1;
        }
        machine.set_host(live_host.get());
    } else {
        std::vector<pc::TimedKey> keys;
        std::string why;
        if (!o.keys.empty() && !pc::parse_timed_keys(o.keys, keys, why)) {
            std::fprintf(stderr, "duriz: --keys: %s\n", why.c_str());
            return 1;
        }
        if (std::string e = headless.open_audio(o.out, o.rate); !e.empty()) {
            std::fprintf(stderr, "duriz: %s\n", e.c_str());
            return 1;
        }
        headless.add_keys(keys);
        machine.set_host(&headless);
    }
    if (!o.trace.empty() && !machine.trace.open(o.trace)) {
        std::fprintf(stderr, "duriz: cannot write the trace %s\n", o.trace.c_str());
        return 1;
    }
    int volume = start_volume(o);
    machine.mixer().preset(0x30, static_cast<uint8_t>(volume));
    machine.mixer().preset(0x31, static_cast<uint8_t>(volume));

    auto d = std::make_unique<duriz::Duriz>(machine);
    std::string dir = program_dir();
    d->graf.font_dirs = {dir + "/../data", dir + "/../share/duriz"};
    if (std::string sd = song_dir(argument); !sd.empty()) d->instrument_dirs = {sd};

    int code = 0;
    std::string error_line;
    try {
        duriz::soita(*d, argument);
    } catch (const pc::RuntimeError& e) {
        code = e.code;
        error_line = pc::runtime_error_line(e);
    }

    machine.sync();
    if (live) live_host->finish(machine);
    else headless.finish(machine);
    machine.trace.close();
    if (!o.png.empty()) {
        if (std::string e = pc::write_screen_png(o.png, machine.screen); !e.empty()) {
            std::fprintf(stderr, "duriz: %s\n", e.c_str());
            if (code == 0) code = 1;
        }
    }
    if (live) duriz::save_mixer_volume(duriz::mixer_state_path(), machine.mixer().reg(0x30));
    if (!error_line.empty()) {
        std::fwrite(error_line.data(), 1, error_line.size(), stdout);
        std::fflush(stdout);
    }
    return code;
}
