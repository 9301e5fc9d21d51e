#pragma once
// The tool's files: whole-file reads with a size limit, and writes that never leave a partial file
// under the final name.
#include <cstdint>
#include <string>
#include <vector>

namespace fmbank {

// Reads all of path, at most limit bytes (a longer file is an error). Returns "" or what is wrong.
std::string read_whole(const std::string& path, size_t limit, std::vector<uint8_t>& out);

// Writes bytes to a file created exclusively beside path, then renames it to path (replacing a file
// there). Returns "" or what is wrong; on failure nothing is left under either name.
std::string write_replacing(const std::string& path, const uint8_t* bytes, size_t n);

// A record's name as a file name: ASCII letters, digits, '-' and '_' kept, every run of other
// characters one '_', neither '-' nor '_' at either end; so no '/', no blank, no dot, no option
// look. Empty when nothing is left.
std::string safe_name(const std::string& name);

} // namespace fmbank
