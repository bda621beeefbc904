#pragma once
// Data of a camera-rotation zone (a trigger on layer 20): the world rotation of `rotation` is
// what the camera rig turns toward once the player enters the zone.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class CameraRotationEvent : public Component {
    DRELK_COMPONENT(CameraRotationEvent, Component)
public:
    static constexpr int kLayer = 20;
    Ref<Transform> rotation;

    static void Describe(TypeBuilder<CameraRotationEvent>& t) { t.Field("rotation", &CameraRotationEvent::rotation); }
};

}  // namespace drelk
