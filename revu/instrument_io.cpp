#include "revu/instrument_io.h"

#include "fm/instrument.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "revu/careful_save.h"
#include "revu/hiiri.h"
#include "revu/installed_instruments.h"
#include "revu/recovery.h"

#include <cerrno>
#include <cstdio>

namespace revu {
namespace {

void erase_prompt(Revu& e) {
    pc::set_fill_style(e.g, pc::kSolidFill, 0);
    pc::bar(e.g, 70, 1, 300, 18);
}

// The file a save goes to: one that differs only in case is taken as DOS would, else the name.
std::string save_path(const std::string& name) {
    pc::Found f = pc::find_file(name);
    return f.error == 0 ? f.path : name;
}

} // namespace

std::array<uint8_t, 16> voice_bytes(const State& s) {
    return {s.mod_mul, s.mod_vol, s.mod_att, s.mod_dec, s.mod_sus, s.mod_rel, s.mod_eff,
            s.car_mul, s.car_vol, s.car_att, s.car_dec, s.car_sus, s.car_rel, s.car_eff,
            s.feedback, s.special};
}

void keyb_flush(Revu& e) {
    while (pc::key_pressed(e.con)) pc::read_key(e.con);
}

std::string nimikysely(Revu& e) {
    pc::goto_xy(e.con, 10, 1);
    keyb_flush(e);
    pc::write_text(e.con, "Soittimen nimi? ");
    // The line holds what the keys typed, in code page 437; the file system names files in UTF-8.
    return pc::utf8_from_cp437(pc::read_line(e.con, 255)) + ".sbi";
}

void tallenna(Revu& e) {
    piilotahiiri(e.m);
    std::string path = save_path(nimikysely(e));
    std::array<uint8_t, 16> bytes = voice_bytes(e.s);
    if (int err = careful_save(path, bytes.data(), bytes.size(), keep_old_bytes)) pc::runtime_error(err);
    e.s.file = path;
    e.s.kept = bytes;
    erase_prompt(e);
    naytahiiri(e.m);
}

void lue(Revu& e) {
    State& s = e.s;
    piilotahiiri(e.m);
    pc::DosFile f;
    while (open_instrument(f, nimikysely(e), e.instrument_dirs) != 0) {
    }
    fm::Instrument ins;
    if (int err = fm::read_instrument(f, ins)) pc::runtime_error(err);
    if (ins.other_waves())
        std::fprintf(stderr,
                     "revu: %s: the voice asks for wave select %d (modulator) and %d (carrier); "
                     "this kit plays sine waves only\n",
                     f.path().c_str(), ins.waves[0], ins.waves[1]);
    const uint8_t* b = ins.bytes;
    s.mod_mul = b[0], s.mod_vol = b[1], s.mod_att = b[2], s.mod_dec = b[3], s.mod_sus = b[4];
    s.mod_rel = b[5], s.mod_eff = b[6];
    s.car_mul = b[7], s.car_vol = b[8], s.car_att = b[9], s.car_dec = b[10], s.car_sus = b[11];
    s.car_rel = b[12], s.car_eff = b[13];
    if (ins.has_feedback()) {
        s.feedback = ins.feedback();
        fm::sb_in(e.chip, 0xC0, s.feedback);
    }
    if (ins.has_special()) {
        s.special = ins.special();
        fm::sb_in(e.chip, 0xBD, s.special);
    }
    if (int err = f.close()) pc::runtime_error(err);
    s.file = f.path();
    s.kept = voice_bytes(s);
    erase_prompt(e);
    naytahiiri(e.m);
}

} // namespace revu
