/*
 * Moves a taken coin toward the player and shrinks its mesh frame by frame, then deactivates the
 * object. OnEnable undoes both effects of a pick-up, size and flag, so the same object can be
 * shown again.
 */
#include "game/world/CoinView.h"

#include "game/enemies/EnemyLinks.h"
#include "game/foundation/Constants.h"
#include "platform/engine/time.h"

namespace drelk {

namespace {
// Below this x scale the shrinking mesh counts as gone.
constexpr float kGoneScale = 0.01f;
}  // namespace

void CoinView::Describe(TypeBuilder<CoinView>& t) {
    t.Field("taken", &CoinView::taken)
        .Field("currentSize", &CoinView::currentSize)
        .Field("scaleduration", &CoinView::scaleduration)
        .Field("closeduration", &CoinView::closeduration)
        .Field("offset", &CoinView::offset)
        .Field("meshTransform", &CoinView::meshTransform);
}

void CoinView::OnEnable() {
    if (meshTransform) meshTransform->SetLocalScale(currentSize);
    taken = false;
}

void CoinView::Update() {
    if (!taken || !meshTransform) return;
    const float frame = Time::deltaTime();
    Transform* t = transform();
    // Covers a share of the remaining distance: a 0.02 s frame closes a fifth of it, so the coin
    // slows as it nears.
    t->SetPosition(Vector3::Lerp(t->position(), EnemyLinks::PlayerPosition() + offset, frame / closeduration));
    meshTransform->SetLocalScale(Vector3::Lerp(meshTransform->localScale(), Vect::zero, frame / scaleduration));
    // Shrinking by shares only approaches zero, hence the threshold.
    if (meshTransform->localScale().x <= kGoneScale) gameObject()->SetActive(false);
}

}  // namespace drelk
