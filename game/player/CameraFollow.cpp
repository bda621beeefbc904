/*
 * Eases position, rotation and field of view by the same fraction each frame; a missing target or
 * player view skips only its own step.
 */
#include "game/player/CameraFollow.h"

#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "platform/camera.h"

namespace drelk {

void CameraFollow::LateUpdate() {
    Transform* t = transform();
    // At 0.125 a gap of 8 shrinks to 7 in one frame.
    if (target) t->SetPosition(Vector3::Lerp(t->position(), target->position() + offset, smoothSpeed));
    t->SetRotation(Quaternion::Slerp(t->rotation(), Quaternion::Euler(rotation), smoothSpeed));

    Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    if (Camera* cam = Camera::main(); cam && pc && pc->playerView)
        cam->fieldOfView += (pc->playerView->selectedFov - cam->fieldOfView) * smoothSpeed;
}

}  // namespace drelk
