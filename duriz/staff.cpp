#include "duriz/staff.h"

#include "duriz/graf19.h"

namespace duriz {
namespace {

// Staff lines, ledger lines and the dot are 0.
constexpr uint8_t kLineColour = 0, kLabelColour = 40, kRightColour = 16, kLeftColour = 22, kSignColour = 24;
constexpr uint8_t kFlat = 129;

// The note glyph for a duration counted in sixteenths.
uint8_t merkki_for(int d) {
    if (d <= 1) return 14;
    if (d <= 3) return 15;
    if (d <= 7) return 16;
    if (d <= 15) return 17;
    return 18;
}

bool piste_for(int d) { return d == 3 || d == 6 || d == 7 || (d >= 12 && d <= 15); }

} // namespace

void viivasto(Duriz& d) {
    for (int k = 1; k <= 5; ++k) {
        xsuora(d.graf, 5, static_cast<int16_t>(60 + 6 * k), 310, kLineColour);
        xsuora(d.graf, 5, static_cast<int16_t>(120 + 6 * k), 310, kLineColour);
    }
    outtextXY(d.graf, 10, 180, "Rivi:", kLabelColour);
}

void piirra_nuotti(Duriz& d, const std::string& n, int i, int16_t kesto) {
    // A token without its octave digit has no place on the staves.
    if (n.size() < 3) return;

    const int dur = static_cast<int16_t>(kesto * d.peruskesto) / 6; // the product wraps at 16 bits
    const uint8_t merkki = merkki_for(dur);
    const bool right = i >= 1 && i < static_cast<int>(d.right.size()) && d.right[i];
    const uint8_t vari = right ? kRightColour : kLeftColour;

    const int okt = n[2] - '0';
    int lis = 3 * (n[0] - 'C');
    if (lis == 15) lis = 18; // H, the natural B, sits where B does
    if (lis < 0) lis += 21;  // A and B belong above the C of their octave
    const int y = okt >= 4 ? 85 - 21 * (okt - 4) - lis : 130 - 21 * (okt - 3) - lis;
    if (y <= 20 || y >= 168) return;

    const int16_t x = d.x, gy = static_cast<int16_t>(y);
    outchar(d.graf, merkki, x, gy, vari);
    if (piste_for(dur)) outchar(d.graf, '.', static_cast<int16_t>(x + 8), gy, 0);

    const int16_t lx = static_cast<int16_t>(x - 2);
    if (y < 52) {
        for (int row = 60; row > y + 9; row -= 6) xsuora(d.graf, lx, static_cast<int16_t>(row), 10, 0);
    } else if (y == 85) {
        xsuora(d.graf, lx, 96, 10, 0);
    } else if (y > 142) {
        for (int row = 156; row < y + 12; row += 6) xsuora(d.graf, lx, static_cast<int16_t>(row), 10, 0);
    }

    // The two signs are tested apart: a token can carry both.
    if (n[1] == 'b' || n[0] == 'B')
        outchar(d.graf, kFlat, static_cast<int16_t>(x - 8), static_cast<int16_t>(y + 1), kSignColour);
    if (n[1] == '#') outchar(d.graf, '#', static_cast<int16_t>(x - 9), static_cast<int16_t>(y + 3), kSignColour);
}

} // namespace duriz
