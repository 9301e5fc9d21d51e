#pragma once
// A two-operator voice as register values: operator registers, note-on and note-off.
#include "fm/chip.h"

#include <cstdint>

namespace fm {

// One operator's seven fields, flags first (named with a trailing underscore: "operator" is taken).
struct operator_ {
    uint8_t eff, mul, vol, att, dec, sus, rel;
};

// One channel's voice in the player: 16 bytes.
struct kanava_soitin {
    operator_ modul;
    operator_ car;
    uint8_t feedback;
    uint8_t oktaavi; // block of the note now playing on the channel
};
static_assert(sizeof(kanava_soitin) == 16);

// Registers 0x20, 0x40, 0x60, 0x80 at operator offset op, in that order. Fields are ORed unmasked.
void write_operator_regs(Chip& c, uint8_t op, uint8_t eff, uint8_t mul, uint8_t vol, uint8_t att,
                         uint8_t dec, uint8_t sus, uint8_t rel);
// 0xB0 value of a note: F-number high bits and block, key bit clear.
uint8_t block_byte(uint16_t f_luku, uint8_t oktaavi);
// 0xA0+ch-1 and 0xB0+ch-1 with the key on.
void key_on(Chip& c, int ch, uint16_t f_luku, uint8_t oktaavi);
// 0xB0+ch-1 with the key off; the pitch bits stay so the release sounds at the note's pitch.
void key_off(Chip& c, int ch, uint16_t f_luku, uint8_t oktaavi);

// The player's operator write: the four registers at the modulator's or the carrier's offset.
void write_operator(Chip& c, bool modulator, int num, const operator_& op);
// The player's channel write: carrier, then modulator.
void write_kanava(Chip& c, int num, const kanava_soitin& k);

// The editor's operator write, and with modul the key-on after it.
void kanava_soi(Chip& c, bool modul, int num, uint8_t oct, uint8_t f_lo, uint8_t f_hi, uint8_t mul,
                uint8_t vol, uint8_t att, uint8_t dec, uint8_t sus, uint8_t rel, uint8_t eff);

} // namespace fm
