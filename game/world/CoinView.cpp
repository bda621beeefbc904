/*
 * Runs a pick-up from touch to disappearance. A player's trigger contact during play calls Take,
 * which marks it taken, pays any value and raises onTaken; from then on Update pulls it toward the
 * player and shrinks its mesh until the object switches off. OnEnable undoes both the mark and the
 * shrinking, so the same object can be used again.
 */
#include "game/world/CoinView.h"

#include <string>

#include "game/audio/SoundManager.h"
#include "game/economy/StoreManager.h"
#include "game/enemies/EnemyLinks.h"
#include "game/flow/GlobalData.h"
#include "game/foundation/Constants.h"
#include "game/player/PlayerView.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/physics.h"

namespace drelk {

namespace {
// Below this x scale the shrinking mesh counts as gone.
constexpr float kGoneScale = 0.01f;

// The player's collider: on the object with the PlayerView or on a child of its body (the
// sensor).
bool IsPlayer(const Collider& c) {
    if (c.gameObject()->GetComponent<PlayerView>()) return true;
    const Rigidbody* body = c.attachedRigidbody();
    return body && body->gameObject()->GetComponent<PlayerView>();
}
}  // namespace

void CoinView::Describe(TypeBuilder<CoinView>& t) {
    t.Field("taken", &CoinView::taken)
        .Field("currentSize", &CoinView::currentSize)
        .Field("scaleduration", &CoinView::scaleduration)
        .Field("closeduration", &CoinView::closeduration)
        .Field("offset", &CoinView::offset)
        .Field("meshTransform", &CoinView::meshTransform)
        .Field("value", &CoinView::value)
        .Field("sound", &CoinView::sound)
        .Field("onTaken", &CoinView::onTaken);
}

void CoinView::OnEnable() {
    if (meshTransform) meshTransform->SetLocalScale(currentSize);
    taken = false;
}

void CoinView::Update() {
    if (!taken || !meshTransform) return;
    const float frame = Time::deltaTime();
    Transform* t = transform();
    // Each frame covers a share of what is left, not a fixed step: with closeduration 0.5 and a
    // 0.02 s frame, 4 percent of the remaining way. The player's position is read anew, so the
    // pick-up follows a moving player.
    t->SetPosition(Vector3::Lerp(t->position(), EnemyLinks::PlayerPosition() + offset, frame / closeduration));
    meshTransform->SetLocalScale(Vector3::Lerp(meshTransform->localScale(), Vect::zero, frame / scaleduration));
    // Shrinking by a share each frame may never reach exactly 0, hence the small threshold.
    if (meshTransform->localScale().x <= kGoneScale) gameObject()->SetActive(false);
}

void CoinView::OnTriggerEnter(Collider* other) {
    if (taken || !other || !GlobalData::isInGamePlay || !IsPlayer(*other)) return;
    Take();
}

void CoinView::Take() {
    if (taken) return;
    // Set before paying, so a second contact, or an onTaken handler that calls Take again, cannot
    // pay twice.
    taken = true;
    if (value > 0) {
        // One write: the balance and the coin land together or not at all.
        StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, value);
        const int balance = StoreManager::GetBalance(StoreManager::DEFAULT_VIRTUAL_CURENCY);
        Debug::Log("Coin taken +" + std::to_string(value) + ", coins " + std::to_string(balance));
    } else {
        Debug::Log("Pick-up taken: " + gameObject()->name());
    }
    if (sound) SoundManager::PlaySound(sound.get());
    onTaken.Invoke();
}

}  // namespace drelk
