#pragma once
// Where the game's picture sits in a window, and how a window position becomes a position in
// the engine's screen space (pixels of the picture, origin bottom-left, y up). Pure functions,
// shared by the desktop and web backends.

namespace drelk {

/// A rectangle in drawable pixels with a top-left origin (the window system's convention).
struct Viewport {
    int x = 0, y = 0;
    int width = 0, height = 0;
};

/// The game's portrait picture inside a drawable of `width` x `height` pixels: the whole
/// drawable when it is 9:16 or narrower; when wider, a 9:16 column of full height, centred,
/// with bars left and right. Never empty (at least 1 x 1).
Viewport PortraitViewport(int width, int height);

/// A point in window units (top-left origin, y down) to screen space. `windowWidth` and
/// `windowHeight` are the window's size in the same units, `drawableWidth`/`Height` its size in
/// pixels (they differ on high-density displays). A point on pixel (col, row) of the picture
/// maps to (col, height - 1 - row): the bottom row is y 0, the top row height - 1. Points in
/// the bars map outside the picture (`inside` false); the caller decides what a press there means.
struct ScreenPoint {
    float x = 0, y = 0;
    bool inside = false;  // within the picture
};
ScreenPoint WindowToScreen(float wx, float wy, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight,
                           const Viewport& viewport);

}  // namespace drelk
