#include "platform/hosts/timed_keys.h"

#include <algorithm>
#include <cstdlib>

namespace pc {

bool parse_timed_keys(const std::string& list, std::vector<TimedKey>& out, std::string& error) {
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(',', start + 1); // a key may itself be ","
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? list.size() : comma + 1;
        size_t at = item.rfind('@');
        if (at == std::string::npos || at == 0 || at + 1 == item.size()) {
            error = "a key is given as KEY@MS: " + item;
            return false;
        }
        char* end = nullptr;
        std::string ms_text = item.substr(at + 1);
        double ms = std::strtod(ms_text.c_str(), &end);
        if (*end != '\0' || ms < 0) {
            error = "not a time in milliseconds: " + item;
            return false;
        }
        auto key = key_by_name(item.substr(0, at));
        if (!key) {
            error = "unknown key name: " + item.substr(0, at);
            return false;
        }
        out.push_back({ms, *key});
    }
    std::stable_sort(out.begin(), out.end(), [](const TimedKey& a, const TimedKey& b) { return a.ms < b.ms; });
    return true;
}

} // namespace pc
