/*
 * Sets off an object's explosion once: cue, feedback, two pooled effects, then the onExplode
 * listeners. Without a pool the effects are left out, but the rest still happens.
 */
#include "game/enemies/ExplodeEvent.h"

#include "game/enemies/EnemyLinks.h"
#include "game/foundation/Constants.h"
#include "game/player/HitFeedback.h"

namespace drelk {

namespace {
// The fireball goes at the object; the smoke (template 1) a little above it.
constexpr int kSmokeIndex = 1;
constexpr Vector3 kSmokeLift{0, 0.5f, 0};

void Place(GameObject* effect, Vector3 position) {
    if (!effect) return;
    Transform* t = effect->transform();
    // A pooled effect may still carry the pose of its last use, so position, rotation and scale
    // are all set before it is activated.
    t->SetPosition(position);
    t->SetLocalRotation(Quaternion::Euler(Vect::zero));
    t->SetLocalScale(Vect::one);
    effect->SetActive(true);
}
}  // namespace

void ExplodeEvent::Describe(TypeBuilder<ExplodeEvent>& t) {
    t.Field("exploded", &ExplodeEvent::exploded).Field("onExplode", &ExplodeEvent::onExplode).Op("Explode", &ExplodeEvent::Explode).TravelsWithPieces();
}

void ExplodeEvent::Explode() {
    if (exploded) return;
    EnemyLinks::PlayCue(&SoundManager::explode, false);
    // Set before onExplode is raised, so a listener that calls Explode on this object again
    // returns at once.
    exploded = true;
    HitFeedback::Explosion(transform()->position());
    if (ObjectPool* pool = EnemyLinks::ExplosivePool()) {
        const Vector3 position = transform()->position();
        Place(pool->PoolFirstPrefab(), position);
        Place(pool->Pool(kSmokeIndex), position + kSmokeLift);
    }
    onExplode.Invoke();
}

}  // namespace drelk
