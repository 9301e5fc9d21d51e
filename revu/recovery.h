#pragma once
// Keeping edits from being lost: the window title names the instrument file last loaded or saved
// and marks unsaved changes, and an editor ended with unsaved changes keeps the voice in a
// recovery instrument under $XDG_STATE_HOME/revu/.
#include "revu/state.h"

#include <string>

namespace revu {

// The voice differs from what was last loaded or saved (or from the plain voice it started as).
bool unsaved(const State& s);
std::string title_text(const State& s);
// Hands the title to the window when it changed.
void update_title(Revu& e);
// The directory recovery instruments go to: $XDG_STATE_HOME/revu, else $HOME/.local/state/revu,
// else that under the home folder of the user's entry. Relative values are ignored, as the XDG
// rules say; empty when no folder is left, with the reason in error.
std::string recovery_dir(std::string& error);
// Writes the voice as a 16-byte instrument named after the last file and the time; returns its
// path, or empty with the reason in error.
std::string keep_recovery(const State& s, std::string& error);
// Keeps the voice when it has unsaved changes that are not in a recovery file yet, and says on
// stderr where (or why not); returns what it said (without the program's name), else empty.
std::string keep_if_unsaved(State& s);
// Copies the bytes of a file about to be written in place, and says on stderr where (or why not).
void keep_old_bytes(const std::string& path);

} // namespace revu
