#include "platform/hosts/output_guard.h"

#include <filesystem>
#include <sys/stat.h>

namespace pc {

bool same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa, sb;
    bool has_a = ::stat(a.c_str(), &sa) == 0, has_b = ::stat(b.c_str(), &sb) == 0;
    if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (has_a != has_b) return false;
    std::error_code ea, eb;
    auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a), ea);
    auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b), eb);
    return !ea && !eb && pa == pb;
}

} // namespace pc
