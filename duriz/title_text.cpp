#include "duriz/title_text.h"

#include "platform/cp437.h"

namespace duriz {
namespace {

// Code 129 holds the flat sign in the player's font, so its letter cannot be shown.
constexpr uint8_t kFlatCode = 129;

char shown_code(char32_t cp) {
    uint8_t code = pc::cp437_code(cp);
    return code == 0 || code == kFlatCode ? '?' : static_cast<char>(code);
}

} // namespace

std::string title_to_cp437(const std::string& text) {
    std::u32string chars;
    if (!pc::decode_utf8(text, chars) || chars.size() == text.size()) return text; // not UTF-8, or plain ASCII
    std::string out;
    out.reserve(chars.size());
    for (char32_t cp : chars) out.push_back(shown_code(cp));
    return out;
}

} // namespace duriz
