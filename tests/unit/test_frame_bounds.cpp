// No drawing call writes outside the 320x200 frame, whatever a song does: every glyph of fonts of
// every shape at every edge of the frame and past it, titles of every length, notes at every staff
// position, signs and dots at the edges, the volume bar at every volume. The frame sits between
// guard bytes on the heap (and, in the sanitizer build, between ASan's red zones beyond them), and
// every guard byte must be as it was.
#include "duriz/commands.h"
#include "duriz/graf19.h"
#include "duriz/staff.h"
#include "duriz/state.h"
#include "duriz/volume.h"
#include "platform/graph640.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace duriz;

namespace {

constexpr uint8_t kGuard = 0xA5, kInk = 0x5A;

// The screen between two guard blocks; its other frame (the editor's, after this one) is a guard too.
struct Guarded {
    std::array<uint8_t, 70000> before;
    pc::Screen screen;
    std::array<uint8_t, 70000> after;
};

struct FrameBounds : ::testing::Test {
    std::unique_ptr<pc::Machine> m = std::make_unique<pc::Machine>();
    std::unique_ptr<Duriz> d = std::make_unique<Duriz>(*m);
    std::unique_ptr<Guarded> g = std::make_unique<Guarded>();
    std::string dir = ::testing::TempDir();

    void SetUp() override {
        g->before.fill(kGuard);
        g->after.fill(kGuard);
        g->screen.f640.px.fill(kGuard);
        inigraf(d->graf, g->screen);
        d->x = 10;
        d->peruskesto = 12;
    }

    // Every byte outside the 64000 of the frame is as it was.
    void expect_guards(const std::string& what) {
        auto spoilt = [](const auto& a) { return std::any_of(a.begin(), a.end(), [](uint8_t b) { return b != kGuard; }); };
        EXPECT_FALSE(spoilt(g->before)) << what << ": a write before the frame";
        EXPECT_FALSE(spoilt(g->screen.f640.px)) << what << ": a write past the frame's end";
        EXPECT_FALSE(spoilt(g->after)) << what << ": a write far past the frame";
        EXPECT_EQ(g->screen.mode, pc::VideoMode::Mode13h) << what;
    }

    // Loads a font file of width w and height h whose glyphs are all set pixels (or the shipped one).
    void load_font(int w, int h) {
        std::string name = dir + "frame_bounds_" + std::to_string(w) + "x" + std::to_string(h);
        std::ofstream f(name + ".fon", std::ios::binary);
        f.put(static_cast<char>(w)).put(static_cast<char>(h));
        for (int i = 0; i < 256 * (h / 8) * w; ++i) f.put(static_cast<char>(0xFF));
        f.close();
        lue_fontti(d->graf, name);
        std::remove((name + ".fon").c_str());
    }

    // x or y positions at and beyond both edges of a side of length n for a glyph of size s.
    static std::vector<int> edges(int n, int s) {
        return {-32768, -s - 1, -s, -s + 1, -1, 0, 1, n - s - 1, n - s, n - s + 1, n - 1, n, n + 1, 32767};
    }
};

TEST_F(FrameBounds, EveryGlyphOfEveryFontShapeAtEveryEdge) {
    struct Shape { int w, h; };
    for (Shape s : {Shape{0, 0}, Shape{1, 8}, Shape{8, 8}, Shape{9, 16}, Shape{17, 16}, Shape{127, 16},
                    Shape{255, 8}}) {
        if (s.h == 0) {
            d->graf.font_dirs = {BUILD_DATA_DIR};
            lue_fontti(d->graf, "9x16"); // the shipped font, its real glyphs
            s = {9, 16};
        } else {
            load_font(s.w, s.h);
        }
        // The shipped font and the narrow ones: every glyph at every position; the wide ones
        // (whose glyphs take most of a row) every glyph at a position of its own, in turn.
        const auto xs = edges(320, s.w), ys = edges(200, s.h);
        size_t n = 0;
        for (int x : xs)
            for (int y : ys)
                for (int c = 0; c < 256; ++c, ++n)
                    if (s.w <= 17 || n % 97 == 0) outchar(d->graf, static_cast<uint8_t>(c), x, y, kInk);
        std::string all(256, '\0');
        for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
        for (int y : ys) {
            outtextXY(d->graf, -5 * 255, y, all, kInk);
            hightextXY(d->graf, 310, y, all, 30, kInk, kInk);
        }
        expect_guards("font " + std::to_string(s.w) + "x" + std::to_string(s.h));
    }
}

TEST_F(FrameBounds, TitlesOfEveryLengthAndTheCounterAtItsWidest) {
    d->graf.font_dirs = {BUILD_DATA_DIR};
    lue_fontti(d->graf, "9x16");
    for (int len = 0; len <= 300; ++len) {
        std::string text(static_cast<size_t>(len), static_cast<char>('A' + len % 26));
        // The song's own command, as a file gives it: the title drawn at 160 - 5 x its length.
        std::string line = text + "\r\n";
        load_song_bytes(d->kipale, {line.begin(), line.end()});
        perform(*d, 'n');
    }
    const std::string utf8 = "\xc3\xa4\xe2\x99\xaa\xf0\x9f\x8e\xb5";
    std::string line;
    for (int i = 0; i < 40; ++i) line += utf8;
    line += "\r\n";
    load_song_bytes(d->kipale, {line.begin(), line.end()});
    perform(*d, 'n');
    outtextXY(d->graf, 70, 180, "-32768", 40);
    expect_guards("titles");
}

TEST_F(FrameBounds, NotesAtEveryStaffPositionAndAtTheEdges) {
    d->graf.font_dirs = {BUILD_DATA_DIR};
    lue_fontti(d->graf, "9x16");
    const int16_t kestot[] = {-32768, -1, 0, 1, 2, 3, 6, 7, 12, 15, 16, 32767};
    const int16_t xs[] = {-32768, -10, 0, 1, 8, 9, 300, 311, 319, 320, 32767};
    const int16_t perus[] = {12, 1, -7, 32767};
    size_t n = 0;
    std::string token = "C 4";
    for (int letter = 0; letter < 256; ++letter)
        for (char sign : {' ', 'b', '#'})
            for (int okt = 0; okt < 256; ++okt, ++n) {
                token[0] = static_cast<char>(letter);
                token[1] = sign;
                token[2] = static_cast<char>(okt);
                d->x = xs[n % std::size(xs)];
                d->peruskesto = perus[n / 7 % std::size(perus)];
                d->right[1] = n % 2;
                piirra_nuotti(*d, token, static_cast<int>(n % 11), kestot[n % std::size(kestot)]);
            }
    // Every note that has a place, at every x the staff position can reach.
    for (int x = -40; x <= 340; ++x)
        for (const char* t : {"C 0", "A 7", "H 3", "Bb6", "F#1", "Db4", "G#8", "tau", "jat"}) {
            d->x = static_cast<int16_t>(x);
            piirra_nuotti(*d, t, 1, static_cast<int16_t>(x % 17));
        }
    expect_guards("notes");
}

TEST_F(FrameBounds, RectanglesAndLinesOfEveryShape) {
    for (int v = 0; v <= 255; ++v) {
        d->master_volume = static_cast<uint8_t>(v);
        show_volume(*d);
    }
    const int16_t cs[] = {-32768, -1, 0, 1, 199, 200, 319, 320, 32767};
    for (int16_t a : cs)
        for (int16_t b : cs)
            for (int16_t c : cs)
                for (int16_t e : cs) {
                    suorakaide(d->graf, a, b, c, e, kInk);
                    xsuora(d->graf, a, b, c, kInk);
                }
    viivasto(*d);
    expect_guards("rectangles and lines");
}

// The editor's frame too: bars of every shape in both fill styles, text past every edge. The player's
// frame before it is a guard here.
TEST_F(FrameBounds, EditorBarsAndTextAtEveryEdge) {
    g->screen.f13.px.fill(kGuard);
    g->screen.f640.px.fill(0);
    pc::Graph640 eg(g->screen);
    int16_t driver = pc::kDetect, mode = 0;
    pc::init_graph(eg, driver, mode, "");
    const int cs[] = {-100000, -32768, -1, 0, 1, 479, 480, 639, 640, 32767, 100000};
    const int corners[] = {-100000, -1, 0, 479, 480, 639, 640, 100000};
    std::string all(256, '\0');
    for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
    for (int style : {pc::kSolidFill, pc::kHatchFill}) {
        pc::set_fill_style(eg, style, 14);
        for (int a : corners)
            for (int b : corners)
                for (int c : corners)
                    for (int e : corners) pc::bar(eg, a, b, c, e);
    }
    for (int x : cs)
        for (int y : cs) pc::out_text_xy(eg, x, y, all);
    for (int x = -9; x <= 9; ++x)
        for (int y = -9; y <= 9; ++y) {
            pc::out_text_xy(eg, x, y, all);
            pc::out_text_xy(eg, 632 + x, 472 + y, all);
        }
    auto spoilt = [](const auto& a) { return std::any_of(a.begin(), a.end(), [](uint8_t v) { return v != kGuard; }); };
    EXPECT_FALSE(spoilt(g->before)) << "a write before the frames";
    EXPECT_FALSE(spoilt(g->screen.f13.px)) << "a write before the editor's frame";
    EXPECT_FALSE(spoilt(g->after)) << "a write past the editor's frame";
}

} // namespace
