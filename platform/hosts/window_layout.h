#pragma once
// Where a frame sits in a window: whole-number factors per axis (nearest neighbour, so every frame
// pixel is a block of sx x sy window pixels), chosen to give the frame the 4:3 shape of a monitor.
namespace pc {

struct Placement {
    int fw = 320, fh = 200;  // the frame
    int sx = 1, sy = 1;      // factors
    int ox = 0, oy = 0;      // the frame's top-left corner in the window
    int width() const { return fw * sx; }
    int height() const { return fh * sy; }
};

struct Point { int x, y; };

// The factors that fit fw x fh into at most aw x ah and come closest to 4:3; among shapes within a
// few percent of 4:3 the largest. Never below 1 x 1.
Placement choose_scale(int fw, int fh, int aw, int ah);
// The frame placed in a window of ww x wh: factors as choose_scale, centred.
Placement place_in_window(int fw, int fh, int ww, int wh);
// The frame pixel under window point (wx, wy), held within the frame.
Point window_to_frame(const Placement& p, int wx, int wy);
// The window point at the centre of frame pixel (px, py).
Point frame_to_window(const Placement& p, int px, int py);

} // namespace pc
