#include "revu/panel.h"

#include "fm/chip.h"
#include "revu/hiiri.h"
#include "revu/instrument_io.h"

namespace revu {
namespace {

const char* const kLabels[8] = {"Mul", "Vol", "Att", "Dec", "Sus", "Rel", "Eff", "Fbk"};

// The seven operator fields in column order.
struct OperatorRefs {
    uint8_t* f[7];
};

OperatorRefs modulator(State& s) {
    return {{&s.mod_mul, &s.mod_vol, &s.mod_att, &s.mod_dec, &s.mod_sus, &s.mod_rel, &s.mod_eff}};
}

OperatorRefs carrier(State& s) {
    return {{&s.car_mul, &s.car_vol, &s.car_att, &s.car_dec, &s.car_sus, &s.car_rel, &s.car_eff}};
}

// The bar of column k: 5 pixels a step; the Vol bar shows only the level bits, scaled by 5/4.
int bar_length(int k, uint8_t v) { return k == 1 ? (5 * (v & 0x3F)) / 4 : 5 * v; }

} // namespace

void pylvas(Revu& e, int x, int len, int colour) {
    pc::set_fill_style(e.g, pc::kSolidFill, colour);
    pc::bar(e.g, x, 300, x + 15, 300 + len);
}

void tyhjenna_sarake(Revu& e, int x) { pylvas(e, x, 80, 0); }

void parametritekstit(Revu& e) {
    pc::set_colour(e.g, 14);
    pc::out_text_xy(e.g, 100, 250, "Modulaattori");
    pc::out_text_xy(e.g, 420, 250, "Kantoaalto");
    for (int k = 0; k <= 7; ++k) pc::out_text_xy(e.g, 5 + 40 * k, 275, kLabels[k]);
    for (int k = 0; k <= 6; ++k) pc::out_text_xy(e.g, 325 + 40 * k, 275, kLabels[k]);
    pc::out_text_xy(e.g, 60, 420, "KSL");
    pc::out_text_xy(e.g, 380, 420, "KSL");
}

void parametrit(Revu& e) {
    OperatorRefs mod = modulator(e.s), car = carrier(e.s);
    for (int k = 0; k <= 6; ++k) {
        int colour = k + 1; // blue, green, cyan, red, magenta, brown, light grey
        pylvas(e, 10 + 40 * k, bar_length(k, *mod.f[k]), colour);
        pylvas(e, 330 + 40 * k, bar_length(k, *car.f[k]), colour);
    }
    pylvas(e, 290, 5 * e.s.feedback, 9);
    kslparam(e);
    naytahiiri(e.m);
}

void kslparam(Revu& e) {
    piilotahiiri(e.m);
    pc::set_fill_style(e.g, pc::kSolidFill, 0);
    pc::bar(e.g, 120, 410, 312, 425);
    pc::bar(e.g, 440, 410, 632, 425);
    pc::set_fill_style(e.g, pc::kHatchFill, 2);
    pc::bar(e.g, 120, 410, 120 + (e.s.mod_vol & 0xC0), 425);
    pc::bar(e.g, 440, 410, 440 + (e.s.car_vol & 0xC0), 425);
    naytahiiri(e.m);
}

PanelTarget panel_target(int xkoord) {
    // Right of the carrier's Eff column lies no parameter: such a press changes nothing.
    if (xkoord >= 600) return {PanelTarget::None, 0};
    if (xkoord >= 280 && xkoord < 320) return {PanelTarget::Feedback, 0};
    return {xkoord < 280 ? PanelTarget::Modulator : PanelTarget::Carrier, (xkoord % 320) / 40};
}

uint8_t panel_value(const PanelTarget& t, int ykoord) {
    bool level = t.kind != PanelTarget::Feedback && t.field == 1;
    return static_cast<uint8_t>(level ? ((ykoord - 300) * 4) / 5 : (ykoord - 300) / 5);
}

uint8_t panel_current(const State& s, const PanelTarget& t) {
    if (t.kind == PanelTarget::None) return 0;
    if (t.kind == PanelTarget::Feedback) return s.feedback;
    // The file holds each operator's fields in column order.
    uint8_t v = voice_bytes(s)[(t.kind == PanelTarget::Modulator ? 0 : 7) + t.field];
    return t.field == 1 ? v & 0x3F : v;
}

void vaihda(Revu& e, int16_t xkoord, int16_t ykoord) {
    State& s = e.s;
    piilotahiiri(e.m);
    tyhjenna_sarake(e, (xkoord / 40) * 40 + 10);
    PanelTarget t = panel_target(xkoord);
    uint8_t v = panel_value(t, ykoord);
    if (t.kind == PanelTarget::Feedback) {
        s.feedback = v;
        fm::sb_in(e.chip, static_cast<uint8_t>(0xC0 + s.kanava - 1), s.feedback);
    } else if (t.kind != PanelTarget::None) {
        OperatorRefs op = t.kind == PanelTarget::Modulator ? modulator(s) : carrier(s);
        uint8_t& field = *op.f[t.field];
        // Vol keeps its key-scale-level bits.
        field = t.field == 1 ? static_cast<uint8_t>((field & 0xC0) | v) : v;
    }
    parametrit(e);
}

} // namespace revu
