#pragma once
// On the sliceable parts of a vehicle that shoots: links the part to the vehicle's shooter, so
// the sword knows whether it cut a live tank (blast sound and explosion) or a dead one.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ShooterObj;

class TankParts : public Component {
    DRELK_COMPONENT(TankParts, Component)
public:
    /// The shooter on this object or its nearest ancestor that has one; found on enable.
    Ref<ShooterObj> shooterObj;

    void OnEnable() override;

    static void Describe(TypeBuilder<TankParts>& t);
};

}  // namespace drelk
