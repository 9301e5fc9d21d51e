// revu: the instrument editor. Live (window, mouse, sound) without options; headless with --script.
#include "platform/hosts/live_host.h"
#include "platform/hosts/script_host.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/runtime_error.h"
#include "revu/editor.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

struct Options {
    std::string script, out, trace, emulator = "own";
    uint32_t rate = 48000;
};

// Runs the editor on m until it ends; run-time errors and forced ends give their exit codes.
int run_editor(pc::Machine& m, const std::function<void(const std::string&)>& title) {
    auto e = std::make_unique<revu::Revu>(m);
    e->show_title = title;
    try {
        return revu::aja(*e);
    } catch (const pc::RuntimeError& err) {
        std::fputs(pc::runtime_error_line(err).c_str(), stdout);
        std::fflush(stdout);
        return err.code;
    } catch (const pc::ProgramExit& x) {
        std::fflush(stdout);
        return x.code;
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Edits a two-operator FM instrument (NAME.sbi) and plays it from an on-screen piano keyboard.\n"
                 "Mouse: press a key of the keyboard to hear the voice; press in the panel to set the bar under\n"
                 "the pointer. Keys: t save, l load, v vibrato depth, a tremolo depth, p connection, k key scale\n"
                 "level, ; < = > (or F1-F4) the operator's flags (left half modulator, right half carrier), Esc ends.",
                 "revu"};
    app.footer("A script has one event a line (# starts a comment): key KEY, type TEXT, move X Y, down, up,\n"
               "click X Y, wait MS, shot FILE.PNG. When it ends the editor ends as after Esc.");
    app.set_version_flag("--version", std::string("revu ") + FMKIT_VERSION);
    auto* script = app.add_option("--script", o.script, "Run headless, keys and mouse from FILE")->type_name("FILE");
    app.add_option("-o,--out", o.out, "Sound into FILE (.wav, .flac, .ogg)")->type_name("FILE")->needs(script);
    app.add_option("--trace", o.trace, "Write every port access into FILE")->type_name("FILE");
    app.add_option("--emulator", o.emulator, "The chip emulator: own (the default: our core, sample for sample what nuked gives, several times faster), nuked (libadplug's Nuked OPL3) or woody")->check(CLI::IsMember({"own", "nuked", "woody"}));
    app.add_option("--rate", o.rate, "Output sample rate in Hz")->check(CLI::Range(8000u, 192000u));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& err) {
        return app.exit(err) == 0 ? 0 : 1; // help and version end well; a wrong command line is 1
    }

    pc::MachineConfig cfg;
    cfg.rate = o.rate;
    pc::parse_emulator(o.emulator, cfg.emulator);
    pc::Machine m(cfg);
    if (!o.trace.empty() && !m.trace.open(o.trace)) {
        std::fprintf(stderr, "revu: cannot create %s\n", o.trace.c_str());
        return 1;
    }

    if (!o.script.empty()) {
        std::ifstream in(o.script, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "revu: cannot open %s\n", o.script.c_str());
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::vector<pc::ScriptEvent> events;
        std::string error;
        if (!pc::parse_script(text.str(), events, error)) {
            std::fprintf(stderr, "revu: %s: %s\n", o.script.c_str(), error.c_str());
            return 1;
        }
        pc::ScriptHost host(std::move(events));
        if (!o.out.empty()) {
            if (std::string err = host.open_audio(o.out, o.rate); !err.empty()) {
                std::fprintf(stderr, "revu: %s\n", err.c_str());
                return 1;
            }
        }
        m.set_host(&host);
        int code = run_editor(m, {});
        host.finish(m);
        m.set_host(nullptr);
        m.trace.close();
        return code;
    }

    pc::LiveOptions live;
    live.title = "revu";
    live.latency_ms = 10;
    live.render_on_poll = true;
    std::string error;
    std::unique_ptr<pc::LiveHost> host = pc::make_live_host(m, live, error);
    if (!host) {
        std::fprintf(stderr, "revu: %s\n", error.c_str());
        return 1;
    }
    m.set_host(host.get());
    pc::LiveHost* h = host.get();
    int code = run_editor(m, [h](const std::string& t) { h->set_title(t); });
    host->finish(m);
    m.set_host(nullptr);
    m.trace.close();
    return code;
}
