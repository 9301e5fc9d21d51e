#pragma once
// The sound card's master volume through the mixer, and its bar under the staves.
#include "duriz/state.h"

#include <cstdint>

namespace duriz {

// One mixer register: index to 0x224, value to 0x225, with the chip's waits.
void mixer_write(Duriz& d, uint8_t index, uint8_t value);
// The start-up read of master left (0x30) into orig_volume and master_volume.
void read_master_volume(Duriz& d);
// master_volume moved by muutos, held within 0..255, into both master registers.
void adjust_volume(Duriz& d, int16_t muutos);
// The low byte of uusi into both master registers; the variables stay.
void set_volume(Duriz& d, uint16_t uusi);
// The bar: x 150..150+v/2 in colour 47, the rest up to 315 in 31, rows 180..190.
void show_volume(Duriz& d);
// The listener's "+" or "-": the volume now and the one put back at the end both move.
void volume_key(Duriz& d, int16_t muutos);

} // namespace duriz
