#include "platform/runtime_error.h"

#include <cstdio>

namespace pc {

void runtime_error(int code, const char* file, unsigned line) {
    // The place names the source file and line that failed.
    uint16_t seg = 0;
    for (const char* p = file; *p; ++p) seg = static_cast<uint16_t>(seg * 31 + *p);
    throw RuntimeError{code, seg, static_cast<uint16_t>(line)};
}

std::string runtime_error_line(const RuntimeError& e) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Runtime error %d at %04X:%04X.\r\n", e.code, e.segment, e.offset);
    return buf;
}

} // namespace pc
