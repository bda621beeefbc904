#pragma once
// A plain follow camera: eases toward its target plus `offset` and toward the fixed Euler
// rotation `rotation` by `smoothSpeed` each frame, and eases the main camera's field of view
// toward the player's chosen one.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class CameraFollow : public Component {
    DRELK_COMPONENT(CameraFollow, Component)
public:
    Ref<Transform> target;
    float smoothSpeed = 0.125f;
    Vector3 offset{};
    Vector3 rotation{};  ///< Euler degrees

    void LateUpdate() override;

    static void Describe(TypeBuilder<CameraFollow>& t) {
        t.Field("target", &CameraFollow::target)
            .Field("smoothSpeed", &CameraFollow::smoothSpeed)
            .Field("offset", &CameraFollow::offset)
            .Field("rotation", &CameraFollow::rotation);
    }
};

}  // namespace drelk
