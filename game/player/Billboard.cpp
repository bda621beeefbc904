/*
 * Re-aims the object every update; without a main camera its rotation stays.
 */
#include "game/player/Billboard.h"

#include "platform/camera.h"

namespace drelk {

void Billboard::Update() {
    if (const Camera* cam = Camera::main()) transform()->LookAt(cam->transform()->position(), Vector3::down());
}

}  // namespace drelk
