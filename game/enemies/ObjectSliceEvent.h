#pragma once
// The reaction of a sliceable prop (or a vehicle, grass, a gun's body) to being cut: the sword
// gauge grows, the enemy riding on it dies, content handlers run, and the two pieces are thrown
// apart (or just drop, for a gun; grass flies forward and up).
//
// Travels with the pieces, so cutting a piece again reacts again.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/slicer.h"

namespace drelk {

class EnemyView;

class ObjectSliceEvent : public Component, public SliceReceiver {
    DRELK_COMPONENT(ObjectSliceEvent, Component)
public:
    /// The enemy that dies (without the sword's effects) when this is cut; content or the
    /// spawner that created it.
    Ref<EnemyView> enemyView;
    /// Handlers run on every cut.
    EventList onSliced;
    /// Pieces only fall, no push.
    bool isWeapon = false;
    /// Pieces get the grass push.
    bool isGrass = false;

    /// A sliceable object stays put until cut: its own body becomes kinematic.
    void OnEnable() override;

    void ObjectSliced(GameObject* original, GameObject* resutlNeg, GameObject* resultPos) override;
    /// Readies one piece and pushes it; `ignoreOther` marks the positive piece (grass moves it
    /// to the cut-pieces layer 19).
    void OnSliced(GameObject* obj, bool ignoreOther);

    static void Describe(TypeBuilder<ObjectSliceEvent>& t);
};

}  // namespace drelk
