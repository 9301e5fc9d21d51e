#pragma once
// Outputs never overwrite inputs: a check made before any output is opened.
#include <string>

namespace pc {

// True when the two names lead to one file: the same device and inode where both exist (links and
// other spellings included), else the same absolute path once "." and ".." are resolved.
bool same_file(const std::string& a, const std::string& b);

} // namespace pc
