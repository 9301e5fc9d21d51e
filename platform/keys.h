#pragma once
// The BIOS keyboard buffer: (scan code, character) pairs as the enhanced keyboard services give them.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace pc {

struct Key {
    uint8_t scan = 0;
    uint8_t ch = 0;
    bool operator==(const Key&) const = default;
};

class KeyBuffer {
public:
    void push(Key k) { keys_.push_back(k); }
    bool waiting() const { return !keys_.empty(); }
    Key peek() const { return keys_.front(); }
    Key pop() { Key k = keys_.front(); keys_.pop_front(); return k; }
    void clear() { keys_.clear(); }
    size_t size() const { return keys_.size(); }

private:
    std::deque<Key> keys_;
};

// A key by its name (Esc, Enter, Backspace, Tab, Space, Up, Down, Left, Right, F1..F12, KP+, KP-)
// or as one character (UTF-8). Empty when the name means no key.
std::optional<Key> key_by_name(const std::string& name);
// The key a printable character is typed with (its scan code on a US keyboard, and the character).
Key key_for_char(uint8_t ch);
// The key that types character c: ASCII as above, the rest by its code page 437 code with no scan
// code. Empty for a character the code page does not have.
std::optional<Key> key_for_character(char32_t c);

} // namespace pc
