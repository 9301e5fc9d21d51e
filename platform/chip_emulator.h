#pragma once
// An FM chip emulator: takes register writes, renders stereo 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {

class ChipEmulator {
public:
    virtual ~ChipEmulator() = default;
    // reg is 0x000..0x1FF: bit 8 selects the second register bank.
    virtual void write(uint16_t reg, uint8_t value) = 0;
    // Renders frames stereo frames (left, right interleaved) into lr.
    virtual void generate(int16_t* lr, size_t frames) = 0;
};

// Nuked: libadplug's cycle-accurate core. Woody: libadplug's faster one. Own: our core, sample for
// sample what Nuked gives. Compare: Nuked and Own side by side (sounds as Nuked), keeping the
// register stream up to the first sample where they part.
enum class EmulatorKind { Nuked, Woody, Own, Compare };

// Parses "nuked", "woody" or "own"; false for anything else.
bool parse_emulator(const std::string& name, EmulatorKind& kind);
std::unique_ptr<ChipEmulator> make_emulator(EmulatorKind kind, uint32_t rate);
// Bytes an emulator of a kind holds: its state, and the constant tables it builds for itself.
size_t emulator_state_bytes(EmulatorKind kind);

// What an emulator was asked, in order: a register write, or frames rendered.
struct ChipEvent {
    uint32_t frames = 0; // > 0: a render of this many frames; 0: a write
    uint16_t reg = 0;
    uint8_t value = 0;
};
using ChipStream = std::vector<ChipEvent>;

// The first sample where the two cores of a comparison part.
struct ChipDifference {
    uint64_t frame = 0; // counted over the whole stream
    int channel = 0;    // 0 left, 1 right
    int16_t reference = 0, ours = 0;
    ChipStream stream;  // everything up to and including the render that showed it
};

// Feeds a stream to fresh Nuked and Own cores at rate; the first difference, if any.
std::optional<ChipDifference> compare_stream(const ChipStream& stream, uint32_t rate);
// The same difference from fewer events: drops writes and shortens renders while it stays.
ChipStream shrink_stream(const ChipStream& stream, uint32_t rate);
// The stream as text: "w 1BD=3F" and "r 441" lines.
std::string format_stream(const ChipStream& stream);

// What a Compare emulator found so far, and everything it was asked (nothing when it is another kind).
const std::optional<ChipDifference>* comparison_result(const ChipEmulator& emulator);
const ChipStream* compared_stream(const ChipEmulator& emulator);
// Plays a stream into an emulator; renders go into scratch.
void replay_stream(ChipEmulator& emulator, const ChipStream& stream, std::vector<int16_t>& scratch);

} // namespace pc
