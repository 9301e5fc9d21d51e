#pragma once
// Song titles are CP437 bytes, as DOS wrote them; a title written in UTF-8 is turned into them.
#include <string>

namespace duriz {

// A valid UTF-8 text that is not plain ASCII becomes CP437 codes ("?" for a character CP437 lacks);
// anything else is returned as it is.
std::string title_to_cp437(const std::string& text);

} // namespace duriz
