#include "duriz/staff.h"

namespace duriz {
void viivasto(Duriz&) {}
void piirra_nuotti(Duriz&, const std::string&, int, int16_t) {}
} // namespace duriz
