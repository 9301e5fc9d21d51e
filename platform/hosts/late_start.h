#pragma once
// A host that is heard only from a sample of machine time on: everything before it runs on the chip
// at once, without waiting and without sound, so the chip stands exactly where it would have at that
// point. Input and the screen go on as the host it wraps has them.
#include "platform/machine.h"

#include <cstdint>

namespace pc {

class LateStart : public Host {
public:
    LateStart(Host& inner, uint64_t start) : inner_(inner), start_(start) {}
    void poll(Machine& m) override { inner_.poll(m); }
    // The wrapped host keeps pace with the wall clock only from the start on.
    void time_passed(Machine& m) override {
        if (m.clock.samples > start_) inner_.time_passed(m);
    }
    void audio(const int16_t* lr, size_t frames) override;

private:
    Host& inner_;
    uint64_t start_, seen_ = 0;
};

} // namespace pc
