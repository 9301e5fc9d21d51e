#include "fm/instrument.h"

#include <cstring>

namespace fm {
namespace {

// The rest of a standard file after the 16 bytes read so far: name and registers; padding unread.
int read_standard_rest(pc::DosFile& f, Instrument& out) {
    uint8_t head[kStandardMinSize];
    std::memcpy(head, out.bytes, 16);
    size_t got = 0;
    if (int e = f.read(head + 16, sizeof head - 16, got)) return e;
    if (got != sizeof head - 16) return pc::dos::kReadPastEnd;
    StandardRegs r;
    std::memcpy(r.data(), head + kStandardRegsAt, r.size());
    std::memset(out.bytes, 0, sizeof out.bytes);
    standard_to_ours(r, out.bytes);
    out.length = 15;
    out.standard = true;
    out.waves[0] = r[kModWave];
    out.waves[1] = r[kCarWave];
    return 0;
}

} // namespace

int read_instrument(pc::DosFile& f, Instrument& out) {
    out = Instrument{};
    for (int i = 0; i < 16; ++i) {
        // A byte is missing when the file is at its end at the moment the byte is due.
        if (f.eof()) {
            if (i < 14) return pc::dos::kReadPastEnd;
            break;
        }
        size_t got = 0;
        if (int e = f.read(&out.bytes[i], 1, got)) return e;
        if (got != 1) return pc::dos::kReadPastEnd;
        out.length = i + 1;
    }
    if (out.length == 16 && is_standard_key(out.bytes)) return read_standard_rest(f, out);
    if (is_standard_key(out.bytes)) return pc::dos::kReadPastEnd;
    return 0;
}

int write_instrument(pc::DosFile& f, const uint8_t bytes[16]) { return f.write(bytes, 16); }

operator_ operator_from_file(const uint8_t* b) {
    return operator_{b[6], b[0], b[1], b[2], b[3], b[4], b[5]};
}

void operator_to_file(const operator_& op, uint8_t* b) {
    b[0] = op.mul;
    b[1] = op.vol;
    b[2] = op.att;
    b[3] = op.dec;
    b[4] = op.sus;
    b[5] = op.rel;
    b[6] = op.eff;
}

} // namespace fm
