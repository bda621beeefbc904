/*
 * Turns content calls into placed, active objects. The void operations bound in Describe forward
 * to static functions that return the object, which code such as PickUpSpot can call without a
 * WorldEvents instance. Pick-ups come from the live level controller and effects from the
 * registered EffectPool, and both end in Place.
 */
#include "game/world/WorldEvents.h"

#include "game/audio/SoundManager.h"
#include "game/flow/Controller.h"
#include "game/flow/LevelController.h"
#include "game/foundation/Constants.h"

namespace drelk {

namespace {
// Activation comes last, so handlers that run on enabling see the final position; ExplosionDebris,
// for one, reads its origin there. Rotation and scale are reset because a reused object may still
// carry old values.
void Place(GameObject* g, Vector3 at) {
    Transform* t = g->transform();
    t->SetPosition(at);
    t->SetRotation(Quaternion::Euler(Vect::zero));
    t->SetLocalScale(Vect::one);
    g->SetActive(true);
}
}  // namespace

void EffectPool::Awake() {
    ObjectPool::Awake();
    if (!instance_) instance_ = this;
}

GameObject* EffectPool::Show(GameObject* effect, Vector3 at) {
    if (!effect) return nullptr;
    GameObject* g = Pool(effect);
    if (g) Place(g, at);
    return g;
}

void WorldEvents::Describe(TypeBuilder<WorldEvents>& t) {
    t.Op("GetCoinOrLife", &WorldEvents::GetCoinOrLife)
        .Op("ShowEffect", &WorldEvents::ShowEffect)
        .Op("PlayPerfectSound", &WorldEvents::PlayPerfectSound);
}

void WorldEvents::GetCoinOrLife(Vector3 at) { (void)DropCoinOrLife(at); }

void WorldEvents::PlayPerfectSound() {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayPerfectSound();
}

void WorldEvents::ShowEffect(GameObject* effect, Vector3 at) { (void)SpawnEffect(effect, at); }

// Each missing link, from hub to level to pick-up, yields nullptr and nothing is placed.
GameObject* WorldEvents::DropCoinOrLife(Vector3 at) {
    const Controller* hub = Controller::self();
    LevelController* level = hub ? hub->levelController.get() : nullptr;
    GameObject* pickUp = level ? level->GetCoinOrLife() : nullptr;
    if (pickUp) Place(pickUp, at);
    return pickUp;
}

GameObject* WorldEvents::SpawnEffect(GameObject* effect, Vector3 at) {
    EffectPool* pool = EffectPool::Instance();
    return pool ? pool->Show(effect, at) : nullptr;
}

void PickUpSpot::Start() { (void)WorldEvents::DropCoinOrLife(transform()->position()); }

}  // namespace drelk
