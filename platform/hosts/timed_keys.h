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

// The latest time a key can be given: one day of machine time, in milliseconds.
inline constexpr double kMaxKeyMs = 86400000;

// Parses the list; MS is a plain decimal number of 0..kMaxKeyMs (a fraction allowed). On a bad
// entry returns false and names it in error.
bool parse_timed_keys(const std::string& list, std::vector<TimedKey>& out, std::string& error);

} // namespace pc
