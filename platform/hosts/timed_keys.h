#pragma once
// Keys typed at given machine times, as the --keys option lists them: "KEY@MS,KEY@MS,...".
#include "platform/keys.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct TimedKey {
    double ms;
    Key key;
};

// Parses the list; on a bad entry returns false and says which in error.
bool parse_timed_keys(const std::string& list, std::vector<TimedKey>& out, std::string& error);

} // namespace pc
