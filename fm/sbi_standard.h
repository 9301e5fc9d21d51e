#pragma once
// The standard instrument layout that most FM voices come in: "SBI" and 1Ah, a 32-byte name, then
// the register bytes of 0x20/0x23, 0x40/0x43, 0x60/0x63, 0x80/0x83, 0xE0/0xE3 and 0xC0, padded to
// 52 bytes. It carries wave selects, which our voices lack, and no chip-wide 0xBD byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fm {

constexpr size_t kStandardNameAt = 4, kStandardNameSize = 32;
constexpr size_t kStandardRegsAt = 36, kStandardRegCount = 11;
constexpr size_t kStandardMinSize = kStandardRegsAt + kStandardRegCount; // 47: no padding
constexpr size_t kStandardSize = 52;

// The register bytes in file order: 0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0.
using StandardRegs = std::array<uint8_t, kStandardRegCount>;
enum StandardReg { kModChar, kCarChar, kModLevel, kCarLevel, kModAttack, kCarAttack, kModSustain,
                   kCarSustain, kModWave, kCarWave, kConnection };

// "SBI" and 1Ah. A file of ours starts with a multiplier (0..15), never with these.
bool is_standard_key(const uint8_t* four);

// Our 16-byte layout from the registers: bytes 0..14, the 0xC0 byte kept to its feedback and
// connection bits (3..0); byte 15 (0xBD) has no source and stays as it was.
void standard_to_ours(const StandardRegs& r, uint8_t ours[16]);
// The registers the chip gets from our bytes 0..14 (fields ORed and kept to 8 bits as the voice
// writer does; wave selects 0; 0xC0 kept to bits 3..0).
StandardRegs ours_to_standard(const uint8_t ours[16]);

// A record's name: the text before its first NUL (the bytes after it may hold other data), blanks
// at the end dropped.
std::string standard_name(const uint8_t* name32);
// A whole 52-byte file: key, the name (cut to 31 characters, NUL-padded), registers, zero padding.
std::array<uint8_t, kStandardSize> standard_file(const std::string& name, const StandardRegs& r);

} // namespace fm
