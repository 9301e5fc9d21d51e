#pragma once
// The editor's start-up, command loop and shutdown.
#include "revu/instrument_io.h"
#include "revu/state.h"

namespace revu {

// The start-up; beside the design, its first voice may not come (e.first, lue_ensin).
FirstLoad kaynnistys(Revu& e);
// One key of the key table; komento holds it.
void komento_nappain(Revu& e);
// One pass of the loop: at most one key, then the left button.
void kierros(Revu& e);
void lopetus(Revu& e);
// Start-up, the loop until Esc (or an end asked for from outside, also at a prompt), shutdown.
// Returns the exit code: 0, or 1 when the file named for the start could not be loaded.
int aja(Revu& e);

} // namespace revu
