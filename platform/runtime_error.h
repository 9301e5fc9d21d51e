#pragma once
// The run-time error exit: the program stops at once with a DOS error number.
#include <cstdint>
#include <string>

namespace pc {

struct RuntimeError {
    int code;
    uint16_t segment;
    uint16_t offset;
};

// Ends the program: unwinds to its entry, which reports the error and exits with code. The place is
// the caller's file and line (the builtins, which every compiler here has, unlike <source_location>).
[[noreturn]] void runtime_error(int code, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// "Runtime error N at SSSS:OOOO." followed by CR LF.
std::string runtime_error_line(const RuntimeError& e);

} // namespace pc
