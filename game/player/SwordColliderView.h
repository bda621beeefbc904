#pragma once
// A sword's trigger collider: kills the enemies it touches (while the sword flies, while the
// player runs, or always for an explosive slicer), picks the cutting sound for what it cuts on
// layer 12 (at most one per 0.2 s and a frame) and takes cut projectiles out of play. Only a
// flying blade cuts a projectile: one touching a sword in hand is left alone, sound and all.
#include "game/player/SwordView.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class SwordColliderView : public Component {
    DRELK_COMPONENT(SwordColliderView, Component)
public:
    static constexpr int kEnemyLayer = 11;
    static constexpr int kSliceableLayer = 12;
    /// The explosion template drawn from the player's explosive pool for a cut tank gun.
    static constexpr int kTankExplosionIndex = 2;

    Ref<SwordView> swordView;     ///< the sword it belongs to; may be none
    bool explosiveSlicer = false; ///< kills enemies at any time
    bool isSlicing = false;       ///< a cutting sound is under way

    void OnTriggerEnter(Collider* other) override;
    /// The cutting-sound sequence: one frame, the cue `g` (pooled) with a light haptic, 0.2 s.
    Sequence Slice(GameObject* g);

    static void Describe(TypeBuilder<SwordColliderView>& t) {
        t.Field("swordView", &SwordColliderView::swordView)
            .Field("explosiveSlicer", &SwordColliderView::explosiveSlicer)
            .Field("isSlicing", &SwordColliderView::isSlicing)
            .Op("Slice", &SwordColliderView::Slice);
    }
};

}  // namespace drelk
