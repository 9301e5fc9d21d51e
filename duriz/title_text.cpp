#include "duriz/title_text.h"

#include <cstdint>

namespace duriz {
namespace {

// The characters of codes 128..255 of code page 437.
constexpr char32_t kCp437High[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Code 129 holds the flat sign in the player's font, so its letter cannot be shown.
constexpr int kFlatCode = 129;

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF); false when it is not.
bool decode_utf8(const std::string& s, std::u32string& out) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        int n;
        char32_t cp;
        if (b < 0x80) { n = 0; cp = b; }
        else if (b >= 0xC2 && b <= 0xDF) { n = 1; cp = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { n = 2; cp = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { n = 3; cp = b & 0x07; }
        else return false;
        if (i + n >= s.size()) return false; // cut short
        for (int k = 1; k <= n; ++k) {
            const auto c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        const bool overlong = (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        out.push_back(cp);
        i += n + 1;
    }
    return true;
}

char to_cp437(char32_t cp) {
    if (cp < 0x80) return static_cast<char>(cp);
    for (int k = 0; k < 128; ++k)
        if (kCp437High[k] == cp) return 128 + k == kFlatCode ? '?' : static_cast<char>(128 + k);
    return '?';
}

} // namespace

std::string title_to_cp437(const std::string& text) {
    std::u32string chars;
    if (!decode_utf8(text, chars) || chars.size() == text.size()) return text; // not UTF-8, or plain ASCII
    std::string out;
    out.reserve(chars.size());
    for (char32_t cp : chars) out.push_back(to_cp437(cp));
    return out;
}

} // namespace duriz
