#pragma once
// Probes which way an object that is moved by code (not by physics) went in the last frame:
// `velocity` is the unit direction of that frame's movement, zero when it stood still.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class KinematicVelocity : public Component {
    DRELK_COMPONENT(KinematicVelocity, Component)
public:
    Vector3 velocity{};  ///< unit direction of the last frame's movement, or zero
    Vector3 newpos{};    ///< world position this frame
    Vector3 oldpos{};    ///< world position last frame

    void Start() override;
    void Update() override;

    static void Describe(TypeBuilder<KinematicVelocity>& t) {
        t.Field("velocity", &KinematicVelocity::velocity)
            .Field("newpos", &KinematicVelocity::newpos)
            .Field("oldpos", &KinematicVelocity::oldpos);
    }
};

}  // namespace drelk
