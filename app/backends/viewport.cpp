/*
 * Two stateless conversions: one fits the picture's rectangle into a drawable, the other uses such
 * a rectangle to turn a window point into picture coordinates.
 */
#include "app/backends/viewport.h"

#include <algorithm>

namespace drelk {

Viewport PortraitViewport(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Compared in integers: wider than 9:16 exactly when width * 16 > height * 9.
    if (static_cast<long long>(width) * 16 <= static_cast<long long>(height) * 9) return {0, 0, width, height};
    // Adding 8 before dividing by 16 rounds to the nearest pixel: 1920 x 1080 gives 9728 / 16 =
    // 608, placed at x 656.
    const int w = std::max(1, static_cast<int>((static_cast<long long>(height) * 9 + 8) / 16));
    return {(width - w) / 2, 0, w, height};
}

ScreenPoint WindowToScreen(float wx, float wy, int windowWidth, int windowHeight, int drawableWidth, int drawableHeight,
                           const Viewport& viewport) {
    const float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
    const float sy = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
    const float px = wx * sx - static_cast<float>(viewport.x);
    const float pyDown = wy * sy - static_cast<float>(viewport.y);
    ScreenPoint p;
    p.x = px;
    p.y = static_cast<float>(viewport.height - 1) - pyDown;
    // Tested on the unflipped distance, because a point at 99.5 in a 100-pixel-high picture is
    // inside although its flipped y is -0.5.
    p.inside = px >= 0 && pyDown >= 0 && px < static_cast<float>(viewport.width) &&
               pyDown < static_cast<float>(viewport.height);
    return p;
}

}  // namespace drelk
