#include "revu/voice_play.h"

#include "fm/voice.h"

namespace revu {

void duriz(Revu& e) {
    State& s = e.s;
    uint8_t f_lo = static_cast<uint8_t>(s.f_luku & 0xFF), f_hi = static_cast<uint8_t>(s.f_luku >> 8);
    for (int i = 1; i <= s.kanavamaara; ++i) {
        // Always the first channel's register: with the editor's one channel, that channel's.
        fm::sb_in(e.chip, 0xC0, s.feedback);
        fm::kanava_soi(e.chip, false, i, s.oktaavi, f_lo, f_hi, s.car_mul, s.car_vol, s.car_att, s.car_dec,
                       s.car_sus, s.car_rel, s.car_eff);
        fm::kanava_soi(e.chip, true, i, s.oktaavi, f_lo, f_hi, s.mod_mul, s.mod_vol, s.mod_att, s.mod_dec,
                       s.mod_sus, s.mod_rel, s.mod_eff);
    }
}

void hiljenna(Revu& e) {
    for (int i = e.s.kanavamaara; i >= 1; --i) fm::key_off(e.chip, i, e.s.f_luku, e.s.oktaavi);
}

} // namespace revu
