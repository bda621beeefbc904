#pragma once
// Colours written the way artists give them: components on a 0-255 scale.
#include "platform/math.h"

namespace drelk::Colors {

constexpr Color RGBA(float r, float g, float b, float a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
constexpr Color RGB(float r, float g, float b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }
/// `color` with its alpha replaced by a / 255.
constexpr Color Alpha(Color color, float a) { return {color.r, color.g, color.b, a / 255.0f}; }

}  // namespace drelk::Colors
