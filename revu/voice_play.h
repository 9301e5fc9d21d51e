#pragma once
// Sounding the editor's voice: the whole voice goes to the chip at every note-on.
#include "revu/state.h"

namespace revu {

// Note-on at f_luku and oktaavi on channels 1..kanavamaara: 0xC0, the carrier, the modulator, the key.
void duriz(Revu& e);
// Note-off on channels kanavamaara down to 1, at the pitch of the last note.
void hiljenna(Revu& e);

} // namespace revu
