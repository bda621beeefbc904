#pragma once
// Spins its object about a z axis at a constant rate: its own tilted z axis when `isSelf` is
// set, the world's z axis otherwise.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ZRotation : public Component {
    DRELK_COMPONENT(ZRotation, Component)
public:
    float rotationSpeed = 20;  ///< degrees per second
    bool isSelf = false;       ///< own axes when set, world axes otherwise

    void Update() override;

    static void Describe(TypeBuilder<ZRotation>& t) {
        t.Field("rotationSpeed", &ZRotation::rotationSpeed).Field("isSelf", &ZRotation::isSelf);
    }
};

}  // namespace drelk
