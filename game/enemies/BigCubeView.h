#pragma once
// A pre-split block: its parts stay kinematic and together until OnSliced breaks it once,
// killing the enemy standing on it and throwing every part away from the player.
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/physics.h"

namespace drelk {

class EnemyView;

class BigCubeView : public Component {
    DRELK_COMPONENT(BigCubeView, Component)
public:
    /// The block's parts, kinematic until broken.
    std::vector<Ref<Rigidbody>> rbs;
    bool isSliced = false;
    /// The enemy on the block (content, or the spawner that created it).
    Ref<EnemyView> enemyView;

    /// Breaks the block (content binds it); a second call does nothing.
    void OnSliced();

    static void Describe(TypeBuilder<BigCubeView>& t);
};

}  // namespace drelk
