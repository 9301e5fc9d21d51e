#include "duriz/title_text.h"

namespace duriz {
std::string title_to_cp437(const std::string& text) { return text; }
} // namespace duriz
