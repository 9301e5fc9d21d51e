#pragma once
// The channel set: a stack of up to nine voices, filled from instrument files or copied.
#include "duriz/state.h"

#include <string>

namespace duriz {

// Loads instrument s (cut at its first blank, ".sbi" appended) into a new top channel for the right
// and/or the left output. A missing file or one shorter than 14 bytes is a run-time error.
void lue(Duriz& d, std::string s, bool oikea, bool vasen);
// Duplicates the top channel into a new top channel.
void kopioi(Duriz& d);

// Starts channel num's note at f_luku[num] in block opl3[num].oktaavi: two register writes.
void duriz(Duriz& d, int num);
// Releases channel i's note at the same pitch: one register write.
void hiljenna(Duriz& d, int i);

} // namespace duriz
