#pragma once
// A voice's fields in words, the same lines for a voice of ours and one in the standard layout, so
// that two of them compare line by line.
#include "fm/bank.h"

#include <cstdint>
#include <string>

namespace fmbank {

// The lines of our bytes 0..14 (modulator, carrier, channel), each ending in a newline.
std::string describe_fields(const uint8_t ours[16]);
// The chip-wide byte, or its absence.
std::string describe_special(bool present, uint8_t special);
// The wave select bytes of a standard voice.
std::string describe_waves(uint8_t modulator, uint8_t carrier);
// A bank voice: its fields, its waves, and the second pair of a four-operator voice.
std::string describe_voice(const fm::BankVoice& v);

} // namespace fmbank
