#pragma once
// A marker in a level that creates one enemy at its spot on every spawn signal (unless the
// player stands right there), and links that enemy to the sliceable prop or breakable block
// that carries it, so cutting the prop kills the rider.
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ObjectSliceEvent;
class BigCubeView;

class EnemySpawner : public Component {
    DRELK_COMPONENT(EnemySpawner, Component)
public:
    /// Within this distance of the player the signal is skipped.
    static constexpr float kMinDistanceToPlayer = 5;

    /// The enemy template.
    Ref<GameObject> enemyPrefab;
    /// A sliceable prop whose cutting kills the created enemy, or none.
    Ref<ObjectSliceEvent> objectSliceEvent;
    /// A breakable block whose breaking kills the created enemy, or none.
    Ref<::drelk::BigCubeView> BigCubeView;

    /// Joins the spawn signal while enabled.
    void OnEnable() override;
    void OnDisable() override;

    /// Creates the enemy (a root copy of the template at this spot, unrotated); nothing when
    /// the player is 5 units away or nearer.
    void OnSpawnTriggered();

    static void Describe(TypeBuilder<EnemySpawner>& t);

private:
    EventConnection connection_;
};

}  // namespace drelk
