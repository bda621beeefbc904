#pragma once
// On a gun's body: cutting the gun kills it (it detaches from the hand and drops).
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/slicer.h"

namespace drelk {

class EnemyWeaponView;

class WeaponSliceEvent : public Component, public SliceReceiver {
    DRELK_COMPONENT(WeaponSliceEvent, Component)
public:
    Ref<EnemyWeaponView> enemyWeapon;

    void ObjectSliced(GameObject* original, GameObject* resutlNeg, GameObject* resultPos) override;

    static void Describe(TypeBuilder<WeaponSliceEvent>& t);
};

}  // namespace drelk
