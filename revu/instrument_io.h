#pragma once
// Instrument files from the editor's side: the name prompt on the top text line, save and load.
#include "revu/state.h"

#include <array>
#include <cstdint>
#include <string>

namespace revu {

// Discards the keys waiting at the console.
void keyb_flush(Revu& e);
// "Soittimen nimi? " at column 10 of row 1, then the typed line; the file name is it (in UTF-8)
// plus ".sbi".
std::string nimikysely(Revu& e);
// Asks for a name and saves the voice as 16 bytes, carefully: a failed save leaves the old
// instrument whole, and a file written in place has its old bytes kept in the recovery folder.
void tallenna(Revu& e);
// Asks for a name until a file opens and loads it; writes 0xC0 and 0xBD when the file has them.
void lue(Revu& e);

// The voice in file order.
std::array<uint8_t, 16> voice_bytes(const State& s);

} // namespace revu
