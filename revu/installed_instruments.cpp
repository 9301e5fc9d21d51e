#include "revu/installed_instruments.h"

#include <filesystem>

namespace revu {

int open_instrument(pc::DosFile& f, const std::string& name, const std::vector<std::string>& dirs) {
    int e = f.open_read(name);
    if (e != pc::dos::kFileNotFound || name.find('/') != std::string::npos) return e;
    for (const std::string& d : dirs) {
        if (d.empty()) continue;
        if (f.open_read(d + (d.back() == '/' ? "" : "/") + name) == 0) return 0;
    }
    return e;
}

std::vector<std::string> installed_instrument_dirs() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return {(exe.parent_path() / ".." / "share" / "duriz" / "songs").lexically_normal().string()};
}

} // namespace revu
