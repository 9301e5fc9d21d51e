#include "fm/voice.h"

namespace fm {

void write_operator_regs(Chip& c, uint8_t op, uint8_t eff, uint8_t mul, uint8_t vol, uint8_t att,
                         uint8_t dec, uint8_t sus, uint8_t rel) {
    sb_in(c, static_cast<uint8_t>(0x20 + op), static_cast<uint8_t>(mul | (eff << 4)));
    sb_in(c, static_cast<uint8_t>(0x40 + op), vol);
    sb_in(c, static_cast<uint8_t>(0x60 + op), static_cast<uint8_t>(dec | (att << 4)));
    sb_in(c, static_cast<uint8_t>(0x80 + op), static_cast<uint8_t>(rel | (sus << 4)));
}

uint8_t block_byte(uint16_t f_luku, uint8_t oktaavi) {
    return static_cast<uint8_t>(((f_luku >> 8) | (oktaavi << 2)) & 0x1F);
}

void key_on(Chip& c, int ch, uint16_t f_luku, uint8_t oktaavi) {
    sb_in(c, static_cast<uint8_t>(0xA0 + ch - 1), static_cast<uint8_t>(f_luku & 0xFF));
    sb_in(c, static_cast<uint8_t>(0xB0 + ch - 1), static_cast<uint8_t>(block_byte(f_luku, oktaavi) | 0x20));
}

void key_off(Chip& c, int ch, uint16_t f_luku, uint8_t oktaavi) {
    sb_in(c, static_cast<uint8_t>(0xB0 + ch - 1), block_byte(f_luku, oktaavi));
}

void write_operator(Chip& c, bool modulator, int num, const operator_& op) {
    uint8_t off = static_cast<uint8_t>(kanava_offset(num) + (modulator ? 0 : 3));
    write_operator_regs(c, off, op.eff, op.mul, op.vol, op.att, op.dec, op.sus, op.rel);
}

void write_kanava(Chip& c, int num, const kanava_soitin& k) {
    write_operator(c, false, num, k.car);
    write_operator(c, true, num, k.modul);
}

void kanava_soi(Chip& c, bool modul, int num, uint8_t oct, uint8_t f_lo, uint8_t f_hi, uint8_t mul,
                uint8_t vol, uint8_t att, uint8_t dec, uint8_t sus, uint8_t rel, uint8_t eff) {
    uint8_t off = static_cast<uint8_t>(kanava_offset(num) + (modul ? 0 : 3));
    write_operator_regs(c, off, eff, mul, vol, att, dec, sus, rel);
    if (modul) key_on(c, num, static_cast<uint16_t>(f_lo | (f_hi << 8)), oct);
}

} // namespace fm
