#include "platform/keys.h"

#include "platform/cp437.h"

#include <cstring>
#include <strings.h>

namespace pc {
namespace {

struct Named { const char* name; Key key; };

const Named kNamed[] = {
    {"Esc", {0x01, 0x1B}},   {"Enter", {0x1C, 0x0D}}, {"Backspace", {0x0E, 0x08}},
    {"Tab", {0x0F, 0x09}},   {"Space", {0x39, 0x20}}, {"Up", {0x48, 0xE0}},
    {"Down", {0x50, 0xE0}},  {"Left", {0x4B, 0xE0}},  {"Right", {0x4D, 0xE0}},
    {"F1", {0x3B, 0}},       {"F2", {0x3C, 0}},       {"F3", {0x3D, 0}},
    {"F4", {0x3E, 0}},       {"F5", {0x3F, 0}},       {"F6", {0x40, 0}},
    {"F7", {0x41, 0}},       {"F8", {0x42, 0}},       {"F9", {0x43, 0}},
    {"F10", {0x44, 0}},      {"F11", {0x85, 0}},      {"F12", {0x86, 0}},
    {"KP+", {0x4E, 0x2B}},   {"KP-", {0x4A, 0x2D}},
};

// Scan codes of the US layout's printable keys, by row.
const char* const kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
const char* const kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
const uint8_t kRowStart[] = {0x02, 0x10, 0x1E, 0x2B};

} // namespace

Key key_for_char(uint8_t ch) {
    if (ch == ' ') return {0x39, ch};
    if (ch == '\r') return {0x1C, ch};
    if (ch == 0x1B) return {0x01, ch};
    if (ch == 0x08) return {0x0E, ch};
    if (ch == '\t') return {0x0F, ch};
    for (int r = 0; r < 4 && ch; ++r)
        for (const char* row : {kRows[r], kShifted[r]})
            if (const char* p = std::strchr(row, ch)) return {static_cast<uint8_t>(kRowStart[r] + (p - row)), ch};
    return {0, ch};
}

std::optional<Key> key_for_character(char32_t c) {
    if (c < 0x80) return key_for_char(static_cast<uint8_t>(c));
    if (uint8_t code = cp437_code(c)) return Key{0, code};
    return std::nullopt;
}

std::optional<Key> key_by_name(const std::string& name) {
    for (const Named& n : kNamed)
        if (strcasecmp(n.name, name.c_str()) == 0) return n.key;
    std::u32string chars;
    if (decode_utf8(name, chars) && chars.size() == 1) return key_for_character(chars[0]);
    return std::nullopt;
}

} // namespace pc
