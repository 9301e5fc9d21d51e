#pragma once
// Keeping edits from being lost: the window title names the instrument file last loaded or saved
// and marks unsaved changes, and an editor ended with unsaved changes keeps the voice in a
// recovery instrument under $XDG_STATE_HOME/revu/.
#include "revu/state.h"

#include <string>

namespace revu {

// The voice differs from what was last loaded or saved.
bool unsaved(const State& s);
std::string title_text(const State& s);
// Hands the title to the window when it changed.
void update_title(Revu& e);
// The directory recovery instruments go to: $XDG_STATE_HOME/revu, else ~/.local/state/revu.
std::string recovery_dir();
// Writes the voice as a 16-byte instrument named after the last file and the time; returns its
// path, or empty with the reason in error.
std::string keep_recovery(const State& s, std::string& error);

} // namespace revu
