#include "platform/hosts/timed_keys.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace pc {
namespace {

// Digits with an optional fraction: no sign, no exponent, no "inf" or "nan".
bool plain_decimal(const std::string& t) {
    size_t i = 0, digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    }
    return digits > 0 && i == t.size();
}

} // namespace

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
        std::string ms_text = item.substr(at + 1);
        double ms = plain_decimal(ms_text) ? std::strtod(ms_text.c_str(), nullptr) : -1;
        if (!std::isfinite(ms) || ms < 0 || ms > kMaxKeyMs) {
            error = "not a time of 0 to " + std::to_string(static_cast<long>(kMaxKeyMs)) + " ms: " + item;
            return false;
        }
        auto key = key_by_name(item.substr(0, at));
        if (!key) {
            error = "unknown key name " + item.substr(0, at) + ": " + item;
            return false;
        }
        out.push_back({ms, *key});
    }
    std::stable_sort(out.begin(), out.end(), [](const TimedKey& a, const TimedKey& b) { return a.ms < b.ms; });
    return true;
}

} // namespace pc
