/*
 * Drives a shared material's colour and texture offset directly from the game clock, keeping no
 * timer of its own.
 */
#include "game/world/HazardGlow.h"

#include <cmath>

#include "platform/engine/time.h"

namespace drelk {

void HazardGlow::Describe(TypeBuilder<HazardGlow>& t) {
    t.Field("material", &HazardGlow::material)
        .Field("colorA", &HazardGlow::colorA)
        .Field("colorB", &HazardGlow::colorB)
        .Field("period", &HazardGlow::period)
        .Field("scroll", &HazardGlow::scroll);
}

void HazardGlow::Start() {
    if (!material.empty()) mat_ = Material::Shared(material);
}

Color HazardGlow::ColorAt(float t) const {
    // Written as a negation so that a NaN period also returns colorA. With period 1.6, t = 0.4
    // gives k = 0.5, midway between the colours.
    if (!(period > 0)) return colorA;
    const float k = 0.5f - 0.5f * std::cos(6.2831853f * t / period);
    return Color::Lerp(colorA, colorB, k);
}

void HazardGlow::Update() {
    Material* m = mat_.get();
    if (!m) return;
    const float t = Time::time();
    m->color = ColorAt(t);
    // Kept within one texture width, so the offset never grows large enough to lose precision.
    const float u = scroll.x * t, v = scroll.y * t;
    // Subtracting the floor also wraps negative drift upwards: -0.25 becomes 0.75.
    m->mainTextureOffset = {u - std::floor(u), v - std::floor(v)};
}

}  // namespace drelk
