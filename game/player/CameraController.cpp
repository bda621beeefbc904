#include "game/player/CameraController.h"

#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/foundation/Actions.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "platform/engine/time.h"

namespace drelk {
namespace {

// A missing hub or level controller counts as not won, so a game over then freezes the camera.
bool LevelWon() {
    Controller* hub = Controller::self();
    return hub && hub->levelController && hub->levelController->isSuccess;
}

}  // namespace

void CameraController::Describe(TypeBuilder<CameraController>& t) {
    t.Field("target", &CameraController::target)
        .Field("cameraParent", &CameraController::cameraParent)
        .Field("smoothSpeed", &CameraController::smoothSpeed)
        .Field("anim", &CameraController::anim)
        .Field("yRotation", &CameraController::yRotation)
        .Field("rotaion", &CameraController::rotaion)
        .Field("shakeTarget", &CameraController::shakeTarget)
        .Op("ZoomOut", &CameraController::ZoomOut)
        .Op("ZoomedIn", &CameraController::ZoomedIn)
        .Op("ZoomedInToOut", &CameraController::ZoomedInToOut);
}

void CameraController::Awake() {
    Camera* cam = Camera::main();
    // The rig's own camera may not have joined yet while the rig wakes.
    if (!cam) cam = gameObject()->GetComponentInChildren<Camera>();
    mainCam = cam;
    if (shakeTarget) shakeRest_ = shakeTarget->localPosition();
}

void CameraController::OnDisable() {
    if (!shaking_) return;
    shaking_ = false;
    shakeMagnitude_ = 0;
    if (Transform* t = shakeTarget.get()) t->SetLocalPosition(shakeRest_);
}

void CameraController::Shake(float duration, float magnitude) {
    if (!shakeTarget || !(duration > 0) || !(magnitude > 0) || !gameObject()->activeInHierarchy()) return;
    if (shaking_ && magnitude < shakeMagnitude_) return;
    StopSequence(shake_);
    shakeTarget->SetLocalPosition(shakeRest_);
    shaking_ = true;
    shakeMagnitude_ = magnitude;
    shake_ = StartSequence(ShakeAndSettle(duration, magnitude));
}

Sequence CameraController::ShakeAndSettle(float duration, float magnitude) {
    // The shake swings about x = y = 0 and, shorter than a second, comes only part of the way
    // back: the node rests at its start, so it is put back exactly.
    co_await Actions::DoShake(shakeTarget->gameObject(), duration, magnitude, kShakingSpeed);
    if (Transform* t = shakeTarget.get()) t->SetLocalPosition(shakeRest_);
    shaking_ = false;
    shakeMagnitude_ = 0;
}

void CameraController::LateUpdate() {
    // After a lost level the camera stays where it was, whatever the body still does.
    if (GlobalData::isGameOver && !LevelWon()) return;
    if (!cameraParent || !target) return;

    const Vector3 to = target->position();
    if (GlobalData::isInGamePlay) {
        cameraParent->SetPosition(to);
    } else {
        // Closes a fixed share of the gap per frame, whatever the frame time: at 0.125, a gap of 8
        // units becomes 7, then 6.125.
        cameraParent->SetPosition(Vector3::Lerp(cameraParent->position(), to, smoothSpeed));
    }
    // After a win the spin component turns the rig instead.
    if (!GlobalData::isGameOver)
        cameraParent->SetRotation(Quaternion::Slerp(cameraParent->rotation(), rotaion, 2 * Time::deltaTime()));

    Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    // Sits below the early returns, so the field of view also holds still after a lost level or
    // without a target.
    if (Camera* cam = mainCam.get(); cam && pc && pc->playerView)
        cam->fieldOfView += (pc->playerView->selectedFov - cam->fieldOfView) * smoothSpeed;
}

void CameraController::ZoomOut() {
    if (anim) anim->SetTrigger("ZoomOut");
}

void CameraController::ZoomedIn() {
    if (anim) anim->SetTrigger("ZoomedIn");
}

void CameraController::ZoomedInToOut() {
    if (anim) anim->SetTrigger("ZoomedInToOut");
}

}  // namespace drelk
