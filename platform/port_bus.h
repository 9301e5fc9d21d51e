#pragma once
// The I/O port space of the stand-in PC: devices answer byte reads and writes on their ports.
#include <cstdint>
#include <vector>

namespace pc {

class Trace;

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual void write(uint16_t port, uint8_t value) = 0;
    virtual uint8_t read(uint16_t port) = 0;
};

class PortBus {
public:
    // Ports first..last (inclusive) go to dev. A port no device claims reads as 0xFF and drops writes.
    void attach(uint16_t first, uint16_t last, PortDevice* dev);
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);
    void set_trace(Trace* t) { trace_ = t; }

private:
    struct Range { uint16_t first, last; PortDevice* dev; };
    PortDevice* find(uint16_t port) const;
    std::vector<Range> ranges_;
    Trace* trace_ = nullptr;
};

} // namespace pc
