#pragma once
// Instruments installed with the kit: a name typed at the prompt that is not in the current folder
// is also looked for in the installed songs folder, so that an installed editor opens them by name.
#include "platform/files.h"

#include <string>
#include <vector>

namespace revu {

// Opens name as the editor's load always has; only when that finds no such file (DOS error 2) and
// the name names no folder, tries each of dirs in turn. The result is that of the first open, unless
// a later one succeeded.
int open_instrument(pc::DosFile& f, const std::string& name, const std::vector<std::string>& dirs);

// The installed songs folder of the running program: its folder/../share/duriz/songs/.
std::vector<std::string> installed_instrument_dirs();

} // namespace revu
