#pragma once
// The run-time error exit: the program stops at once with a DOS error number.
#include <cstdint>
#include <source_location>
#include <string>

namespace pc {

struct RuntimeError {
    int code;
    uint16_t segment;
    uint16_t offset;
};

// Ends the program: unwinds to its entry, which reports the error and exits with code.
[[noreturn]] void runtime_error(int code, std::source_location where = std::source_location::current());

// "Runtime error N at SSSS:OOOO." followed by CR LF.
std::string runtime_error_line(const RuntimeError& e);

} // namespace pc
