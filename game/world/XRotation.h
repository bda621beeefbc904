#pragma once
// Spins its object about its own x axis at a constant rate (degrees per second of game time).
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class XRotation : public Component {
    DRELK_COMPONENT(XRotation, Component)
public:
    float rotationSpeed = 20;  ///< degrees per second

    void Update() override;

    static void Describe(TypeBuilder<XRotation>& t) { t.Field("rotationSpeed", &XRotation::rotationSpeed); }
};

}  // namespace drelk
