#include "revu/recovery.h"

#include "revu/instrument_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace revu {
namespace {

bool make_dirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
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

bool unsaved(const State& s) { return (!s.file.empty() || s.fresh) && voice_bytes(s) != s.kept; }

std::string title_text(const State& s) {
    if (s.file.empty() && !s.fresh) return "revu";
    return "revu - " + (s.file.empty() ? std::string("new voice") : s.file) + (unsaved(s) ? " *" : "");
}

void update_title(Revu& e) {
    if (!e.show_title) return;
    std::string t = title_text(e.s);
    if (t == e.title_shown) return;
    e.title_shown = t;
    e.show_title(t);
}

std::string recovery_dir(std::string& error) {
    auto absolute = [](const char* v) { return v && v[0] == '/'; };
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (absolute(xdg)) return std::string(xdg) + (std::string(xdg).back() == '/' ? "" : "/") + "revu";
    const char* home = std::getenv("HOME");
    if (!absolute(home)) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!absolute(home)) {
        error = "no home folder is known ($XDG_STATE_HOME and $HOME are unset or relative, and the "
                "user's entry names none), so no recovery file can be kept";
        return "";
    }
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    return (h == "/" ? "" : h) + "/.local/state/revu";
}

namespace {

// A fresh file name in the recovery folder for stem and now: another file in the same second gets
// a number of its own. Empty with the reason in error when the folder cannot be made.
std::string fresh_path(const std::string& stem_part, std::string& error) {
    std::string dir = recovery_dir(error);
    if (dir.empty()) return "";
    if (!make_dirs(dir)) {
        error = "cannot make " + dir + ": " + std::strerror(errno);
        return "";
    }
    char when[32];
    std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string path = dir + "/" + stem_part + "-" + when + ".sbi";
    struct stat st;
    for (int n = 2; ::lstat(path.c_str(), &st) == 0; ++n)
        path = dir + "/" + stem_part + "-" + when + "-" + std::to_string(n) + ".sbi";
    return path;
}

// Writes bytes as a new file at path; empty, or the reason.
std::string write_new(const std::string& path, const std::vector<uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) ok = false, e = errno;
    if (ok) return "";
    ::unlink(path.c_str());
    return "cannot write " + path + ": " + std::strerror(e);
}

} // namespace

std::string keep_recovery(const State& s, std::string& error) {
    std::string path = fresh_path(stem(s.file), error);
    if (path.empty()) return "";
    std::array<uint8_t, 16> bytes = voice_bytes(s);
    error = write_new(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return error.empty() ? path : "";
}

std::string keep_if_unsaved(State& s) {
    if (!unsaved(s) || s.recovered == voice_bytes(s)) return "";
    std::string why;
    std::string path = keep_recovery(s, why);
    if (!path.empty()) s.recovered = voice_bytes(s);
    std::string said = !path.empty() ? "unsaved changes kept in " + path : "unsaved changes could not be kept: " + why;
    std::fprintf(stderr, "revu: %s\n", said.c_str());
    return said;
}

void keep_old_bytes(const std::string& path) {
    std::vector<uint8_t> old;
    std::string why;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) old.insert(old.end(), buf, buf + got);
        if (std::ferror(f)) why = "cannot read it: " + std::string(std::strerror(errno));
        std::fclose(f);
    } else {
        why = "cannot read it: " + std::string(std::strerror(errno));
    }
    std::string kept;
    if (why.empty()) {
        kept = fresh_path(stem(path) + "-old", why);
        if (!kept.empty()) why = write_new(kept, old);
    }
    if (why.empty())
        std::fprintf(stderr, "revu: %s is written in place; its old bytes are kept in %s\n", path.c_str(), kept.c_str());
    else
        std::fprintf(stderr, "revu: %s is written in place; its old bytes could not be kept: %s\n", path.c_str(),
                     why.c_str());
}

} // namespace revu
