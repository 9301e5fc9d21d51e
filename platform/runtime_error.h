#pragma once
// The run-time error exit: the program stops at once with a DOS error number.
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

struct RuntimeError {
    int code;
    uint16_t segment;
    uint16_t offset;
    std::string what = {}; // what failed, in plain words for the person at the terminal; may be empty
};

// The error of the given number at the caller's place, without raising it. The place is the caller's
// file and line (the builtins, which every compiler here has, unlike <source_location>).
RuntimeError runtime_error_at(int code, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// Ends the program: unwinds to its entry, which reports the error and exits with code.
[[noreturn]] void runtime_error(int code, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());
// The same, carrying a plain reason (naming the file and what in it failed) for standard error.
[[noreturn]] void runtime_error_why(int code, std::string what, const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE());

// "Runtime error N at SSSS:OOOO." followed by CR LF.
std::string runtime_error_line(const RuntimeError& e);

// Runs a program's entry so that nothing thrown leaves it: a run-time error or exhausted memory (203)
// gives its line on standard output (then its reason, if any, as "NAME: what" on standard error) and
// its code, a program exit its code, anything else a plain "NAME: what" line on standard error and
// exit code 1.
int run_program(const char* name, const std::function<int()>& body);

} // namespace pc
