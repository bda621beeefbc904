/*
 * Gives grass a random height and turn on enabling, in authoring mode only; height is drawn
 * between 3 and the fixed width, 5.8279.
 */
#include "game/enemies/GrassView.h"

#include "platform/engine/random.h"

namespace drelk {

namespace {
constexpr float kGrassWidth = 5.8279f;
constexpr float kGrassMinHeight = 3;
}  // namespace

void GrassView::Describe(TypeBuilder<GrassView>&) {}

void GrassView::OnEnable() {
    if (!isAuthoring) return;
    transform()->SetLocalScale({kGrassWidth, Random::Range(kGrassMinHeight, kGrassWidth), kGrassWidth});
    transform()->SetLocalEulerAngles({0, static_cast<float>(Random::Range(0, 360)), 0});
}

}  // namespace drelk
