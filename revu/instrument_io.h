#pragma once
// Instrument files from the editor's side: the name prompt on the top text line, save and load.
#include "revu/state.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// Beside the design: how the start-up gets its first voice, by e.first.
enum class FirstLoad { Loaded, GivenUp, Failed };
// - Ask: lue, but Esc or the break key at the prompt give it up (nothing is there to lose yet).
// - File: the load lue does once that name is typed, without the prompt; a file that does not open
//   or is too short is said on stderr (Failed).
// - Plain: the plain voice, as a 16-byte file holding it would load.
FirstLoad lue_ensin(Revu& e);
// The file a name given at start stands for: one trailing ".sbi" (in any case) is taken off and
// ".sbi" appended, as the prompt appends it, so "piano" and "piano.sbi" both name piano.sbi.
std::string start_file_name(const std::string& given);
// Why the instrument file cannot be loaded ("cannot open piano.sbi: no such file"); empty when it can.
// A name with no folder that is not here is also looked for in dirs (the installed instruments).
std::string check_instrument(const std::string& name, const std::vector<std::string>& dirs = {});
// A voice that sounds at once, as a sine: the carrier at full level (attenuation 0), attack 15,
// decay 4, sustain level 0 held (the sustained flag), release 7, multiplier 1; the modulator with
// the same envelope and multiplier but at its quietest (attenuation 63), so it barely bends the
// sine and its level bar brightens the voice at once; feedback 0 (frequency modulation), 0xBD 0.
std::array<uint8_t, 16> plain_voice();

// The voice in file order.
std::array<uint8_t, 16> voice_bytes(const State& s);

} // namespace revu
