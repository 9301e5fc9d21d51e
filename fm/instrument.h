#pragma once
// The instrument file: 16 raw bytes, operator by operator (multiplier, level, attack, decay,
// sustain, release, flags), then the channel byte (0xC0) and the chip-wide byte (0xBD). A file in
// the standard layout (fm/sbi_standard.h) is read into the same bytes.
#include "fm/sbi_standard.h"
#include "fm/voice.h"
#include "platform/files.h"

#include <cstdint>

namespace fm {

struct Instrument {
    uint8_t bytes[16] = {};
    int length = 0; // 14, 15 or 16: how many bytes the file had (15 for the standard layout)
    bool standard = false; // read from the standard layout
    uint8_t waves[2] = {}; // its wave selects (modulator, carrier); ours are always sine
    bool other_waves() const { return waves[0] != 0 || waves[1] != 0; }
    bool has_feedback() const { return length >= 15; }
    bool has_special() const { return length >= 16; }
    uint8_t feedback() const { return bytes[14]; }
    uint8_t special() const { return bytes[15]; }
};

// Reads bytes 0..13 (a shorter file is DOS error 100) and 14 and 15 when the file has them;
// nothing after offset 15. A file that starts with the standard key is read through its register
// bytes instead (shorter than 47 bytes: error 100). Returns a DOS error number, 0 when all went well.
int read_instrument(pc::DosFile& f, Instrument& out);
// Writes the 16 bytes; a short write is error 101.
int write_instrument(pc::DosFile& f, const uint8_t bytes[16]);

// The operator at file offset 0 (modulator) or 7 (carrier), and back.
operator_ operator_from_file(const uint8_t* seven);
void operator_to_file(const operator_& op, uint8_t* seven);

} // namespace fm
