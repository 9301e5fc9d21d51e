#include "platform/port_bus.h"
#include "platform/trace.h"

namespace pc {

void PortBus::attach(uint16_t first, uint16_t last, PortDevice* dev) {
    ranges_.push_back({first, last, dev});
}

PortDevice* PortBus::find(uint16_t port) const {
    for (const Range& r : ranges_)
        if (port >= r.first && port <= r.last) return r.dev;
    return nullptr;
}

void PortBus::out(uint16_t port, uint8_t value) {
    if (trace_) trace_->out(port, value);
    if (PortDevice* d = find(port)) d->write(port, value);
}

uint8_t PortBus::in(uint16_t port) {
    PortDevice* d = find(port);
    uint8_t v = d ? d->read(port) : 0xFF;
    if (trace_) trace_->in(port, v);
    return v;
}

} // namespace pc
