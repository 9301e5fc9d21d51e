#include "duriz/mixer_state.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace duriz {

std::string mixer_state_path() {
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/') return std::string(x) + "/duriz/mixer";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/state/duriz/mixer";
    return "";
}

std::optional<int> load_mixer_volume(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream in(path);
    int v = -1;
    if (!(in >> v) || v < 0 || v > 255) return std::nullopt;
    return v;
}

bool save_mixer_volume(const std::string& path, int volume) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path);
    out << volume << '\n';
    return static_cast<bool>(out);
}

} // namespace duriz
