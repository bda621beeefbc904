// The constant spinners. Angles are degrees; the rates are per second of game time, so they
// stop with the game's time scale.
#include "game/world/SimpleRotation.h"
#include "game/world/XRotation.h"
#include "game/world/YRotation.h"
#include "game/world/ZRotation.h"
#include "platform/engine/time.h"

namespace drelk {

void XRotation::Update() { transform()->Rotate({rotationSpeed * Time::deltaTime(), 0, 0}, true); }

void YRotation::Update() { transform()->Rotate({0, rotationSpeed * Time::deltaTime(), 0}, true); }

void SimpleRotation::Update() { transform()->Rotate({0, 0, rotationSpeed * Time::deltaTime()}, true); }

void ZRotation::Update() { transform()->Rotate({0, 0, rotationSpeed * Time::deltaTime()}, isSelf); }

}  // namespace drelk
