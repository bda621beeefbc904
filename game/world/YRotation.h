#pragma once
// Spins its object about its own y axis at a constant rate (degrees per second of game time).
// Turned on and off by code: the thrown blades spin with it while they fly, and the camera rig
// circles the player with it once a game has ended.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class YRotation : public Component {
    DRELK_COMPONENT(YRotation, Component)
public:
    float rotationSpeed = 20;  ///< degrees per second

    void Update() override;

    static void Describe(TypeBuilder<YRotation>& t) { t.Field("rotationSpeed", &YRotation::rotationSpeed); }
};

}  // namespace drelk
