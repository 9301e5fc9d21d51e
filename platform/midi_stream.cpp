#include "platform/midi_stream.h"

namespace pc {
namespace {

// Data bytes of a channel message: program change and channel pressure have one, the others two.
int data_bytes(uint8_t status) {
    uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace

bool midi_feed(MidiStream& s, uint8_t byte, MidiMessage& out) {
    // Clock, start, stop, active sensing, reset: they may come between any two bytes and leave
    // the message they interrupt as it was.
    if (byte >= 0xF8) return false;
    if (byte >= 0xF0) {
        // System Common and System Exclusive end running status; their own data bytes then find
        // no status and are dropped.
        s.sysex = byte == 0xF0;
        s.running = 0;
        s.have = 0;
        return false;
    }
    if (byte & 0x80) {
        // A status byte starts a message, abandoning any one unfinished.
        s.sysex = false;
        s.running = byte;
        s.have = 0;
        return false;
    }
    if (s.sysex || s.running == 0) return false;
    s.data[s.have++] = byte;
    if (s.have < data_bytes(s.running)) return false;
    out = {s.running, s.data[0], static_cast<uint8_t>(s.have > 1 ? s.data[1] : 0)};
    s.have = 0; // the status stays running for the next message
    return true;
}

} // namespace pc
