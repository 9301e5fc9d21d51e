#include "duriz/notes.h"

namespace duriz {

void aseta_f(FLuvut& f_luvut) {
    // Semitones above C of each letter's natural; B is the B flat and takes 611 whatever its sign.
    static const int kSemitone[8] = {9, 10, 0, 2, 4, 5, 7, 11}; // A B C D E F G H
    static const uint16_t kFromC[14] = {324, 343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};
    for (int n = 0; n < 8; ++n)
        for (int t = alennettu; t <= ylennetty; ++t)
            f_luvut[n][t] = n == 1 ? 611 : kFromC[kSemitone[n] + t]; // index 0 is C flat
}

void aseta_f(Duriz& d) { aseta_f(d.f_luvut); }

void nuotti2f(const FLuvut& f_luvut, std::string nimi, uint16_t& f_luku, uint8_t& oktaavi) {
    if (nimi.size() > 3) nimi.resize(3);
    if (nimi == "tau" || nimi.size() < 3) {
        f_luku = 0;
        return;
    }
    char ch1 = nimi[0], ch2 = nimi[1], ch3 = nimi[2];
    int t = ch2 == 'b' ? alennettu : ch2 == ' ' ? normaali : ch2 == '#' ? ylennetty : -1;
    f_luku = ch1 >= 'A' && ch1 <= 'H' && t >= 0 ? f_luvut[ch1 - 'A'][t] : 0;
    oktaavi = static_cast<uint8_t>(static_cast<uint8_t>(ch3) - 48);
}

void nuotti2f(const Duriz& d, std::string nimi, uint16_t& f_luku, uint8_t& oktaavi) {
    nuotti2f(d.f_luvut, std::move(nimi), f_luku, oktaavi);
}

} // namespace duriz
