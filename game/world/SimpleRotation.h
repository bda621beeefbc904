#pragma once
// Spins its object about its own z axis at a constant rate (degrees per second of game time).
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class SimpleRotation : public Component {
    DRELK_COMPONENT(SimpleRotation, Component)
public:
    float rotationSpeed = 20;  ///< degrees per second

    void Update() override;

    static void Describe(TypeBuilder<SimpleRotation>& t) { t.Field("rotationSpeed", &SimpleRotation::rotationSpeed); }
};

}  // namespace drelk
