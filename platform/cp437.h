#pragma once
// The PC's character set, code page 437, and UTF-8 text turned into it.
#include <cstdint>
#include <string>

namespace pc {

// The code of character c in code page 437 (c itself below 128), or 0 when it has none.
uint8_t cp437_code(char32_t c);
// The character of code 128..255 (codes below 128 as they are).
char32_t cp437_char(uint8_t code);
// Text in code page 437 codes as UTF-8: codes below 128 as themselves, the rest as their characters.
std::string utf8_from_cp437(const std::string& codes);
// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF); false when s is not.
bool decode_utf8(const std::string& s, std::u32string& out);

} // namespace pc
