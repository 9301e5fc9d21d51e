#pragma once
// Register access of the FM chip: one register write with the waits the chip needs, the reset,
// the channel-to-operator map and the OPL3 mode switch.
#include "platform/port_bus.h"

#include <cstdint>

namespace fm {

// The waits, counted in reads of the status port 0x388. Each program has its own.
struct Waits {
    int osoiteviive; // after an address write
    int dataviive;   // after a data write
};
inline constexpr Waits kEditorWaits{6, 35};
inline constexpr Waits kPlayerWaits{2, 12};

struct Chip {
    pc::PortBus& bus;
    Waits waits;
};

void osoiteviive(Chip& c);
void dataviive(Chip& c);
void sb_in(Chip& c, uint8_t reg, uint8_t data);
// Clears registers 0x01..0xF5 of the first bank.
void sb_reset(Chip& c);
// The modulator's operator offset of channel numero (1..9); the carrier is 3 above it.
uint8_t kanava_offset(int numero);
// Register 0x105: on puts the chip into OPL3 mode.
void opl3_mode(Chip& c, bool on);

} // namespace fm
