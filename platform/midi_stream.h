#pragma once
// A MIDI byte stream, as it comes down the cable, read into channel messages: running status,
// System Realtime bytes anywhere (even inside a message), System Exclusive and System Common
// messages skipped.
#include <cstdint>

namespace pc {

// A channel message: status (0x80..0xEF, the channel in the low four bits) and its data bytes
// (data2 is 0 for the one-byte messages 0xC0 and 0xD0).
struct MidiMessage {
    uint8_t status = 0, data1 = 0, data2 = 0;
    bool operator==(const MidiMessage&) const = default;
};

struct MidiStream {
    uint8_t running = 0;  // the status that data bytes now belong to; 0 when none
    uint8_t data[2]{};
    uint8_t have = 0;     // data bytes of the message so far
    bool sysex = false;   // inside a System Exclusive message
};

// Takes one byte; true when it completes a message, which is then in out.
bool midi_feed(MidiStream& s, uint8_t byte, MidiMessage& out);

} // namespace pc
