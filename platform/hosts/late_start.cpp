#include "platform/hosts/late_start.h"

#include <algorithm>

namespace pc {

void LateStart::audio(const int16_t* lr, size_t frames) {
    uint64_t skip = start_ > seen_ ? std::min<uint64_t>(start_ - seen_, frames) : 0;
    seen_ += frames;
    if (skip < frames) inner_.audio(lr + 2 * skip, frames - static_cast<size_t>(skip));
}

} // namespace pc
