#pragma once
// Ends the program at once with an exit code, skipping its shutdown: thrown by the stand-in PC
// (the break key, a drawing call before the graphics screen is set up, a script that cannot go on)
// and caught at the program's entry.
namespace pc {

struct ProgramExit {
    int code;
};

} // namespace pc
