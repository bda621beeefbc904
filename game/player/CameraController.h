#pragma once
// The camera rig. During play the rig's root sticks to the player and turns toward `rotaion`,
// the target rotation that rotation zones change; before play and after a won level it eases
// toward the player by `smoothSpeed` each frame (and after a win the spin component turns it);
// after a lost level it freezes. The zoom shots are animations of the rig started by triggers.
// Shakes move `shakeTarget`, a node of its own between the rig's root and the camera: the root
// is placed by the follow and the camera by the zoom animations every frame, so a shake on
// either would be overwritten (or would drift them).
#include "game/foundation/GameStatic.h"
#include "game/world/YRotation.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/math.h"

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
    Ref<Transform> shakeTarget;    ///< the node the shakes move (nothing else drives it)

    /// How fast the shake's noise runs (noise units per shake).
    static constexpr float kShakingSpeed = 12.0f;

    void Awake() override;
    void LateUpdate() override;
    /// Switching the rig off stops its shake: the node goes back to rest.
    void OnDisable() override;

    /// Animation trigger "ZoomOut" (a tornado throw starts).
    void ZoomOut();
    /// Animation trigger "ZoomedIn" (game over; a boss introduction starts).
    void ZoomedIn();
    /// Animation trigger "ZoomedInToOut" (a boss introduction ends).
    void ZoomedInToOut();

    /// Shakes the view for `duration` seconds of game time by up to `magnitude` metres. A shake
    /// at least as strong as the one running replaces it; a weaker one is lost in it. When a
    /// shake ends the node is back exactly at rest.
    void Shake(float duration, float magnitude);
    /// Whether a shake is running.
    bool IsShaking() const { return shaking_; }

    static void Describe(TypeBuilder<CameraController>& t);

private:
    Sequence ShakeAndSettle(float duration, float magnitude);

    SequenceHandle shake_{};
    bool shaking_ = false;
    float shakeMagnitude_ = 0;
    Vector3 shakeRest_{};
};

}  // namespace drelk
