#include "duriz/volume.h"

#include <algorithm>

namespace duriz {

void mixer_write(Duriz& d, uint8_t index, uint8_t value) {
    d.chip.bus.out(0x224, index);
    fm::osoiteviive(d.chip);
    d.chip.bus.out(0x225, value);
    fm::dataviive(d.chip);
}

void read_master_volume(Duriz& d) {
    d.chip.bus.out(0x224, 0x30);
    fm::osoiteviive(d.chip);
    d.orig_volume = d.chip.bus.in(0x225);
    d.master_volume = d.orig_volume;
    fm::dataviive(d.chip);
}

void adjust_volume(Duriz& d, int16_t muutos) {
    int16_t v = static_cast<int16_t>(d.master_volume + muutos);
    d.master_volume = static_cast<uint8_t>(std::clamp<int16_t>(v, 0, 255));
    mixer_write(d, 0x30, d.master_volume);
    mixer_write(d, 0x31, d.master_volume);
}

void set_volume(Duriz& d, uint16_t uusi) {
    mixer_write(d, 0x30, static_cast<uint8_t>(uusi));
    mixer_write(d, 0x31, static_cast<uint8_t>(uusi));
}

void show_volume(Duriz& d) {
    int16_t h = d.master_volume / 2;
    suorakaide(d.graf, 150, 180, static_cast<int16_t>(150 + h), 190, 47);
    suorakaide(d.graf, static_cast<int16_t>(151 + h), 180, 315, 190, 31);
}

void volume_key(Duriz& d, int16_t muutos) {
    adjust_volume(d, muutos);
    d.orig_volume = static_cast<uint8_t>(std::clamp(d.orig_volume + muutos, 0, 255));
    show_volume(d);
}

} // namespace duriz
