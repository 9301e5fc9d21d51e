#include "fm/sbi_standard.h"

#include <algorithm>
#include <cstring>

namespace fm {
namespace {

// One operator from its four register bytes into our file order: mul, vol, att, dec, sus, rel, eff.
void op_to_ours(uint8_t chr, uint8_t level, uint8_t ad, uint8_t sr, uint8_t* seven) {
    seven[0] = chr & 0x0F;
    seven[1] = level;
    seven[2] = ad >> 4;
    seven[3] = ad & 0x0F;
    seven[4] = sr >> 4;
    seven[5] = sr & 0x0F;
    seven[6] = chr >> 4;
}

uint8_t hi_lo(uint8_t hi, uint8_t lo) { return static_cast<uint8_t>(lo | (hi << 4)); }

} // namespace

bool is_standard_key(const uint8_t* b) { return b[0] == 'S' && b[1] == 'B' && b[2] == 'I' && b[3] == 0x1A; }

void standard_to_ours(const StandardRegs& r, uint8_t ours[16]) {
    op_to_ours(r[kModChar], r[kModLevel], r[kModAttack], r[kModSustain], ours);
    op_to_ours(r[kCarChar], r[kCarLevel], r[kCarAttack], r[kCarSustain], ours + 7);
    // Bits 4 and 5 choose the outputs on an OPL3; banks set them for their own player, while here
    // the song chooses them.
    ours[14] = r[kConnection] & 0x0F;
}

StandardRegs ours_to_standard(const uint8_t b[16]) {
    StandardRegs r{};
    r[kModChar] = hi_lo(b[6], b[0]);
    r[kModLevel] = b[1];
    r[kModAttack] = hi_lo(b[2], b[3]);
    r[kModSustain] = hi_lo(b[4], b[5]);
    r[kCarChar] = hi_lo(b[13], b[7]);
    r[kCarLevel] = b[8];
    r[kCarAttack] = hi_lo(b[9], b[10]);
    r[kCarSustain] = hi_lo(b[11], b[12]);
    r[kConnection] = b[14] & 0x0F;
    return r;
}

std::string standard_name(const uint8_t* name32) {
    size_t n = 0;
    while (n < kStandardNameSize && name32[n] != 0) ++n;
    while (n > 0 && name32[n - 1] == ' ') --n;
    return std::string(reinterpret_cast<const char*>(name32), n);
}

std::array<uint8_t, kStandardSize> standard_file(const std::string& name, const StandardRegs& r) {
    std::array<uint8_t, kStandardSize> f{};
    const uint8_t key[4] = {'S', 'B', 'I', 0x1A};
    std::memcpy(f.data(), key, 4);
    std::memcpy(f.data() + kStandardNameAt, name.data(), std::min(name.size(), kStandardNameSize - 1));
    std::memcpy(f.data() + kStandardRegsAt, r.data(), r.size());
    return f;
}

} // namespace fm
