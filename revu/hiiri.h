#pragma once
// The mouse layer over the driver: pointer range, show and hide, placing, position, left button.
// It has no state of its own and never resets the driver.
#include "platform/machine.h"

#include <cstdint>

namespace revu {

void asetaXrajat(pc::Machine& m, int16_t low, int16_t hi);
void asetaYrajat(pc::Machine& m, int16_t low, int16_t hi);
bool vasennappi(pc::Machine& m);
void naytahiiri(pc::Machine& m);
void piilotahiiri(pc::Machine& m);
void lueXY(pc::Machine& m, int16_t& x, int16_t& y);
void asetaXY(pc::Machine& m, int16_t x, int16_t y);

} // namespace revu
