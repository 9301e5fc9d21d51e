#pragma once
// The note row (the song's "m"): read and draw, key-on (maybe as an arpeggio), the main wait,
// key-off, the rest and the staff advance.
#include "duriz/state.h"

namespace duriz {

// Performs the row whose letter "m" has just been read.
void nuottirivi(Duriz& d);

} // namespace duriz
