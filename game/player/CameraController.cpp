/*
 * Moves the camera rig after the frame's updates and eases its rotation and field of view toward
 * values that other code sets. LateUpdate reads the game flags in GlobalData and the hub's player
 * on each call, so a change of state or target takes effect at the next one. The zoom methods only
 * fire animator triggers and leave the rig's target alone.
 */
#include "game/player/CameraController.h"

#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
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
        .Op("ZoomOut", &CameraController::ZoomOut)
        .Op("ZoomedIn", &CameraController::ZoomedIn)
        .Op("ZoomedInToOut", &CameraController::ZoomedInToOut);
}

void CameraController::Awake() {
    Camera* cam = Camera::main();
    // The rig's own camera may not have joined yet while the rig wakes.
    if (!cam) cam = gameObject()->GetComponentInChildren<Camera>();
    mainCam = cam;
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
