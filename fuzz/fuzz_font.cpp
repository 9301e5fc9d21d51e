// The font reader and text output on any font file: every glyph at the frame's corners and edges and
// beyond them, text running off both sides, titles of every length. Nothing may be written outside
// the frame: the frame is followed by the other frame of the screen, which is checked to be
// untouched, and the screen sits alone on the heap, so a write before it is an ASan finding.
#include "duriz/graf19.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InScratch here;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch here;
    fuzz::write_file("f.fon", {reinterpret_cast<const char*>(data), size});
    auto screen = std::make_unique<pc::Screen>();
    screen->f640.px.fill(0xA5);
    duriz::Graf19 g;
    duriz::inigraf(g, *screen);
    try {
        duriz::lue_fontti(g, "f");
    } catch (const pc::RuntimeError& e) {
        if (e.code != pc::dos::kInvalidFormat) std::abort(); // the file is there: only its form can fail
        return 0;
    }
    const int w = g.fontwidth, h = g.fontheight;
    const int xs[] = {-w - 1, -w, -w + 1, -1, 0, 1, 160, 319 - w, 320 - w, 321 - w, 319, 320, -32768, 32767};
    const int ys[] = {-h - 1, -h, -h + 1, -1, 0, 1, 100, 199 - h, 200 - h, 201 - h, 199, 200, -32768, 32767};
    // The glyph and the place vary with the input's first bytes; every code is drawn somewhere.
    for (int c = 0; c < 256; ++c) {
        uint8_t s = data[(c + 2) % size];
        duriz::outchar(g, static_cast<uint8_t>(c), static_cast<int16_t>(xs[(c + s) % 14]),
                       static_cast<int16_t>(ys[(c / 14 + s) % 14]), static_cast<uint8_t>(c));
    }
    std::string all(256, '\0');
    for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
    for (int y : {-h, -1, 0, 100, 200 - h, 199, 200}) {
        duriz::outtextXY(g, static_cast<int16_t>(-5 * 255), static_cast<int16_t>(y), all, 40);
        duriz::hightextXY(g, static_cast<int16_t>(160 - 5 * (size % 256)), static_cast<int16_t>(y),
                          all.substr(0, size % 256), 2, 18, 26);
    }
    duriz::outtextXY(g, 300, 180, "   1", 40);
    if (std::any_of(screen->f640.px.begin(), screen->f640.px.end(), [](uint8_t b) { return b != 0xA5; }))
        std::abort(); // a glyph was drawn past the frame's end
    if (screen->mode != pc::VideoMode::Mode13h) std::abort();
    return 0;
}
