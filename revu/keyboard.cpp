#include "revu/keyboard.h"

namespace revu {
namespace {

// F-numbers of the twelve notes of an octave, C to B; the same in every block.
constexpr uint16_t kFnum[12] = {343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};
constexpr int kWhite[7] = {0, 2, 4, 5, 7, 9, 11}; // notes of the white keys

// Upper band: each entry is the last r of a zone, the zones in note order. The black keys' zones
// are exactly their drawn widths.
constexpr int kUpperEnd[12] = {11, 25, 31, 45, 59, 71, 85, 91, 105, 111, 125, 139};

} // namespace

void koskettimet(Revu& e) {
    pc::clear_device(e.g);
    pc::set_fill_style(e.g, pc::kSolidFill, 15);
    for (int k = 0; k <= 31; ++k) pc::bar(e.g, 20 * k, 100, 20 * k + 18, 180);
    pc::set_fill_style(e.g, pc::kSolidFill, 8);
    for (int i = 1; i <= 32; ++i) {
        int n = i % 7;
        if (n == 1 || n == 2 || n == 4 || n == 5 || n == 6) pc::bar(e.g, 20 * i - 8, 100, 20 * i + 5, 150);
    }
}

PianoKey key_at(int x, int y) {
    int r = x % 140;
    int note = 0;
    if (y <= 150) {
        while (r > kUpperEnd[note]) ++note;
    } else {
        note = kWhite[r / 20];
    }
    return {note, static_cast<uint8_t>(x / 140 + 2), kFnum[note]};
}

void nuotti2fo(State& s, int16_t xkoord, int16_t ykoord) {
    PianoKey p = key_at(xkoord, ykoord);
    s.oktaavi = p.oktaavi;
    s.f_luku = p.f_luku;
}

} // namespace revu
