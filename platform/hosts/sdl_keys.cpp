#include "platform/hosts/sdl_keys.h"

namespace pc {
namespace {

struct Special { SDL_Keycode sym; Key key; };

const Special kSpecial[] = {
    {SDLK_ESCAPE, {0x01, 0x1B}},    {SDLK_RETURN, {0x1C, 0x0D}},   {SDLK_KP_ENTER, {0x1C, 0x0D}},
    {SDLK_BACKSPACE, {0x0E, 0x08}}, {SDLK_TAB, {0x0F, 0x09}},      {SDLK_UP, {0x48, 0xE0}},
    {SDLK_DOWN, {0x50, 0xE0}},      {SDLK_LEFT, {0x4B, 0xE0}},     {SDLK_RIGHT, {0x4D, 0xE0}},
    {SDLK_HOME, {0x47, 0xE0}},      {SDLK_END, {0x4F, 0xE0}},      {SDLK_PAGEUP, {0x49, 0xE0}},
    {SDLK_PAGEDOWN, {0x51, 0xE0}},  {SDLK_INSERT, {0x52, 0xE0}},   {SDLK_DELETE, {0x53, 0xE0}},
    {SDLK_F1, {0x3B, 0}},           {SDLK_F2, {0x3C, 0}},          {SDLK_F3, {0x3D, 0}},
    {SDLK_F4, {0x3E, 0}},           {SDLK_F5, {0x3F, 0}},          {SDLK_F6, {0x40, 0}},
    {SDLK_F7, {0x41, 0}},           {SDLK_F8, {0x42, 0}},          {SDLK_F9, {0x43, 0}},
    {SDLK_F10, {0x44, 0}},          {SDLK_F11, {0x85, 0}},         {SDLK_F12, {0x86, 0}},
    {SDLK_KP_PLUS, {0x4E, 0x2B}},   {SDLK_KP_MINUS, {0x4A, 0x2D}}, {SDLK_KP_MULTIPLY, {0x37, 0x2A}},
};

// CP437 codes 128-255 as Unicode.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

std::optional<Key> key_for_keydown(SDL_Keycode sym, uint16_t mod) {
    for (const Special& s : kSpecial)
        if (s.sym == sym) return s.key;
    // AltGr types characters on many layouts: only the left Alt and a Ctrl without AltGr count.
    bool altgr = (mod & (KMOD_MODE | KMOD_RALT)) != 0;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        uint8_t letter = static_cast<uint8_t>(sym);
        if ((mod & KMOD_CTRL) && !altgr) return Key{key_for_char(letter).scan, static_cast<uint8_t>(letter - 'a' + 1)};
        if ((mod & KMOD_LALT) && !(mod & KMOD_CTRL)) return Key{key_for_char(letter).scan, 0};
    }
    return std::nullopt;
}

uint8_t cp437_code(char32_t c) {
    if (c < 0x80) return static_cast<uint8_t>(c);
    for (int i = 0; i < 128; ++i)
        if (kCp437High[i] == c) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

std::vector<Key> keys_for_text(const char* s) {
    std::vector<Key> out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        char32_t c = *p;
        int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        if (more < 0) { ++p; continue; }
        if (more) c &= 0x3F >> more;
        ++p;
        for (int i = 0; i < more && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
        if (c < 0x20 || c == 0x7F) continue;
        if (c < 0x80) {
            out.push_back(key_for_char(static_cast<uint8_t>(c)));
        } else if (uint8_t code = cp437_code(c)) {
            out.push_back(Key{0, code});
        }
    }
    return out;
}

} // namespace pc
