#pragma once
// The editor's start-up, command loop and shutdown.
#include "revu/state.h"

namespace revu {

void kaynnistys(Revu& e);
// One key of the key table; komento holds it.
void komento_nappain(Revu& e);
// One pass of the loop: at most one key, then the left button.
void kierros(Revu& e);
void lopetus(Revu& e);
// Start-up, the loop until Esc (or an end asked for from outside, also at a prompt), shutdown.
// Returns the exit code.
int aja(Revu& e);

} // namespace revu
