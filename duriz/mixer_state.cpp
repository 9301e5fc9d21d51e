#include "duriz/mixer_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace duriz {

std::string mixer_state_path() {
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/') return std::string(x) + "/duriz/mixer";
    if (const char* h = std::getenv("HOME"); h && *h == '/') return std::string(h) + "/.local/state/duriz/mixer";
    return "";
}

std::optional<int> load_mixer_volume(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    char buf[8];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    if (n > 0 && buf[n - 1] == '\n') --n;
    if (n < 1 || n > 3) return std::nullopt;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (buf[i] < '0' || buf[i] > '9') return std::nullopt;
        v = v * 10 + (buf[i] - '0');
    }
    if (v > 255) return std::nullopt;
    return v;
}

std::string save_mixer_volume(const std::string& path, int volume) {
    if (path.empty()) return "";
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::path(path).parent_path();
    fs::create_directories(dir, ec);
    if (ec) return dir.string() + ": " + ec.message();

    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return tmp + ": " + std::strerror(errno);
    std::string text = std::to_string(volume) + "\n";
    errno = 0;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int err = ok ? 0 : (errno ? errno : ENOSPC);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return path + ": " + std::strerror(err);
    }
    return "";
}

} // namespace duriz
