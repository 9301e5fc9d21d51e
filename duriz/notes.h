#pragma once
// Note tokens («C 4», «F#3», «Bb5», «tau») into the f-number and octave the chip takes.
#include "duriz/state.h"

#include <cstdint>
#include <string>

namespace duriz {

// The note table: f-numbers by letter A..H and accidental.
using FLuvut = uint16_t[8][3];

// Fills the note table f_luvut: C flat up to H sharp, all within one octave.
void aseta_f(Duriz& d);
void aseta_f(FLuvut& f_luvut);
// The f-number and octave of a token. "tau" (a rest) gives f-number 0 and keeps the octave; a letter
// outside A..H or an accidental other than "b", " ", "#" gives f-number 0 (the octave is still set).
// A token shorter than three characters gives f-number 0 and keeps the octave.
void nuotti2f(const Duriz& d, std::string nimi, uint16_t& f_luku, uint8_t& oktaavi);
// The same over a table alone, for readers of a song that play nothing.
void nuotti2f(const FLuvut& f_luvut, std::string nimi, uint16_t& f_luku, uint8_t& oktaavi);

} // namespace duriz
