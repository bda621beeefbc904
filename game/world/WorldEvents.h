#pragma once
// How level, enemy and hazard content reaches the world's pick-ups and feedback effects.
//
//  - `WorldEvents` (in templates): the operations content binds to, for example a killed
//    enemy's `OnDead` dropping a pick-up where it fell, or a cut prop's `onSliced` showing a
//    ring and a point pop-up where it stood. Templates cannot point at the game scene, so each
//    call goes on to the live level controller (`Controller::self()->levelController`) or the
//    scene's `EffectPool`; with neither (a template, a test without a scene) it does nothing.
//  - `EffectPool` (one in scene 0): the pool the feedback effects come from. The effects switch
//    themselves off when done, which makes them idle in the pool again.
//  - `PickUpSpot` (in level templates): a place along the path where a pick-up is drawn when
//    the level starts.
#include "game/foundation/GameStatic.h"
#include "game/foundation/ObjectPool.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class EffectPool : public ObjectPool {
    DRELK_COMPONENT(EffectPool, ObjectPool)
public:
    /// The first effect pool created, while it is alive (a later one does not take over).
    static EffectPool* Instance() { return instance_.get(); }

    /// Preloads (as every pool) and registers as Instance if none is alive.
    void Awake() override;

    /// An instance of `effect` placed at `at` (no rotation, unit scale) and activated; nullptr
    /// when there is no such template.
    GameObject* Show(GameObject* effect, Vector3 at);

private:
    static inline GameStatic<Ref<EffectPool>> instance_;
};

class WorldEvents : public Component {
    DRELK_COMPONENT(WorldEvents, Component)
public:
    /// LevelController::GetCoinOrLife on the live level: a coin (seven times in eight) or an
    /// extra life, placed at `at` and activated.
    void GetCoinOrLife(Vector3 at);
    /// `effect` (a template) from the scene's effect pool, shown at `at`.
    void ShowEffect(GameObject* effect, Vector3 at);
    /// SoundManager::PlayPerfectSound: the next, higher cue of the perfect-cut chain.
    void PlayPerfectSound();

    /// Both, reachable from code (tests, spots): the placed pick-up or effect, or nullptr.
    static GameObject* DropCoinOrLife(Vector3 at);
    static GameObject* SpawnEffect(GameObject* effect, Vector3 at);

    static void Describe(TypeBuilder<WorldEvents>& t);
};

class PickUpSpot : public Component {
    DRELK_COMPONENT(PickUpSpot, Component)
public:
    /// Draws one pick-up here (after the level's own start, once the level controller stands).
    void Start() override;
};

}  // namespace drelk
