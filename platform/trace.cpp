#include "platform/trace.h"

namespace pc {

Trace::~Trace() { close(); }

bool Trace::open(const std::string& path) {
    close();
    f_ = std::fopen(path.c_str(), "w");
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
    return f_ != nullptr;
}

void Trace::out(uint16_t port, uint8_t value) {
    if (f_) std::fprintf(f_, "out %04x %02x\n", port, value);
}

void Trace::in(uint16_t port, uint8_t value) {
    if (f_) std::fprintf(f_, "in %04x %02x\n", port, value);
}

void Trace::delay(int ms) {
    if (f_) std::fprintf(f_, "delay %d\n", ms);
}

void Trace::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
}

} // namespace pc
