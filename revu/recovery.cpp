#include "revu/recovery.h"

#include "fm/instrument.h"
#include "platform/files.h"
#include "revu/instrument_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <sys/stat.h>

namespace revu {
namespace {

bool make_dirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string stem(const std::string& file) {
    size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".sbi") == 0) base.resize(base.size() - 4);
    return base.empty() ? "revu" : base;
}

} // namespace

bool unsaved(const State& s) { return !s.file.empty() && voice_bytes(s) != s.kept; }

std::string title_text(const State& s) {
    if (s.file.empty()) return "revu";
    return "revu - " + s.file + (unsaved(s) ? " *" : "");
}

void update_title(Revu& e) {
    if (!e.show_title) return;
    std::string t = title_text(e.s);
    if (t == e.title_shown) return;
    e.title_shown = t;
    e.show_title(t);
}

std::string recovery_dir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/revu";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/state/revu";
}

std::string keep_recovery(const State& s, std::string& error) {
    std::string dir = recovery_dir();
    if (!make_dirs(dir)) {
        error = "cannot make " + dir + ": " + std::strerror(errno);
        return "";
    }
    char when[32];
    std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string path = dir + "/" + stem(s.file) + "-" + when + ".sbi";
    // Another ending in the same second gets a number of its own.
    struct stat st;
    for (int n = 2; ::stat(path.c_str(), &st) == 0; ++n)
        path = dir + "/" + stem(s.file) + "-" + when + "-" + std::to_string(n) + ".sbi";
    std::array<uint8_t, 16> bytes = voice_bytes(s);
    pc::DosFile f;
    int err = f.create(path);
    if (!err) err = fm::write_instrument(f, bytes.data());
    if (int c = f.close(); !err) err = c;
    if (err) {
        error = "cannot write " + path + " (DOS error " + std::to_string(err) + ")";
        return "";
    }
    return path;
}

} // namespace revu
