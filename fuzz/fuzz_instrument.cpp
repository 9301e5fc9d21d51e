// The instrument reader on any file: a file of 14 bytes or more reads as its first 16 at most,
// a shorter one is error 100, and nothing is read past offset 15.
#include "fm/instrument.h"
#include "fuzz/fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InScratch here;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch here;
    fuzz::write_file("i.sbi", {reinterpret_cast<const char*>(data), size});
    pc::DosFile f;
    if (f.open_read("i.sbi") != 0) std::abort();
    fm::Instrument ins;
    int e = fm::read_instrument(f, ins);
    if (size < 14) {
        if (e != pc::dos::kReadPastEnd) std::abort();
    } else {
        size_t want = size < 16 ? size : 16;
        if (e != 0 || ins.length != static_cast<int>(want) || std::memcmp(ins.bytes, data, want) != 0) std::abort();
    }
    f.close();
    return 0;
}
