#pragma once
// The camera rig. During play the rig's root sticks to the player and turns toward `rotaion`,
// the target rotation that rotation zones change; before play and after a won level it eases
// toward the player by `smoothSpeed` each frame (and after a win the spin component turns it);
// after a lost level it freezes. The zoom shots are animations of the rig started by triggers.
#include "game/foundation/GameStatic.h"
#include "game/world/YRotation.h"
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/render.h"

namespace drelk {

class CameraController : public Component {
    DRELK_COMPONENT(CameraController, Component)
public:
    /// The main camera, taken when the rig is created (the level colours its background).
    static inline GameStatic<Ref<Camera>> mainCam;

    Ref<Transform> target;         ///< what the rig follows (the player; the boss during its introduction)
    Ref<Transform> cameraParent;   ///< the rig's root, moved and turned
    float smoothSpeed = 0.125f;    ///< per-frame easing of position and field of view
    Ref<Animator> anim;            ///< plays the zoom shots
    Ref<YRotation> yRotation;      ///< spins the rig once a game has ended (disabled until then)
    Quaternion rotaion{};          ///< target rotation of the rig during play

    void Awake() override;
    void LateUpdate() override;

    /// Animation trigger "ZoomOut" (a tornado throw starts).
    void ZoomOut();
    /// Animation trigger "ZoomedIn" (game over; a boss introduction starts).
    void ZoomedIn();
    /// Animation trigger "ZoomedInToOut" (a boss introduction ends).
    void ZoomedInToOut();

    static void Describe(TypeBuilder<CameraController>& t);
};

}  // namespace drelk
