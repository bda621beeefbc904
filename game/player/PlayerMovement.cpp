#include "game/player/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GlobalData.h"
#include "game/player/PlayerView.h"
#include "game/player/VirtualJoystick.h"
#include "game/world/KinematicVelocity.h"
#include "platform/engine/time.h"
#include "platform/input.h"

namespace drelk {

namespace {
constexpr float kRunFov = 60;
// Full speed and full turn rate: the strongest push counts no more than this.
constexpr float kMaxStrength = 1.0f;
// The body stops this far short of a wall, so the next step's rays still start outside it.
constexpr float kWallSkin = 0.02f;
// Above the feet, where a wall is looked for: low walls and gun stands are knee high or more.
constexpr float kKneeHeight = 0.5f;

// `current` turned toward `target` by at most `maxRadians`, keeping its length. A zero target
// (no steering) leaves it as it is.
Vector3 TurnToward(Vector3 current, Vector3 target, float maxRadians) {
    const float length = current.magnitude();
    const Vector3 from = current.normalized();
    const Vector3 to = target.normalized();
    if (length == 0 || to == Vector3{} || maxRadians <= 0) return current;
    const float angle = Vector3::Angle(from, to) * Mathf::Deg2Rad;
    if (angle <= maxRadians) return to * length;
    Vector3 axis = Vector3::Cross(from, to);
    if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::up();  // opposite: turn about the up axis
    return (Quaternion::AngleAxis(maxRadians * Mathf::Rad2Deg, axis) * from) * length;
}
}  // namespace

void PlayerMovement::Describe(TypeBuilder<PlayerMovement>& t) {
    t.Field("joystick", &PlayerMovement::joystick)
        .Field("pv", &PlayerMovement::pv)
        .Field("isDown", &PlayerMovement::isDown)
        .Field("wallLayers", &PlayerMovement::wallLayers);
}

void PlayerMovement::Start() {
    cam = Camera::main();
    rigid = GetComponent<Rigidbody>();
    // The joystick lives in the scene's canvas, outside the player's template: a scene that
    // does not link it gets the one joystick there is.
    if (!joystick) joystick = FindObjectOfType<VirtualJoystick>();
    for (const CapsuleCollider* c : gameObject()->GetComponents<CapsuleCollider>()) {
        if (c->isTrigger) continue;
        radius_ = c->radius;
        wallRayHeight_ = c->center.y - std::max(c->height * 0.5f, c->radius) + kKneeHeight;
        break;
    }
}

Vector3 PlayerMovement::ClearOfWalls(Vector3 from, Vector3 move, bool slide) const {
    const Vector3 flat{move.x, 0, move.z};
    const float length = flat.magnitude();
    if (length < 1e-6f || wallLayers == 0) return move;
    const Vector3 dir = flat / length;
    // The middle of the body and both its sides, so a wall's end caught by a shoulder stops it too.
    const Vector3 side = Vector3{dir.z, 0, -dir.x} * (radius_ * 0.9f);
    const Vector3 knees = from + Vector3::up() * wallRayHeight_;
    float nearest = length + radius_ + kWallSkin;
    Vector3 normal{};
    for (const Vector3 off : {Vector3{}, side, side * -1.0f}) {
        RaycastHit hit;
        if (!Physics::Raycast(knees + off, dir, hit, nearest, wallLayers, false) || hit.distance >= nearest) continue;
        // A sliding gate is no wall: it shoves the hero out of its way as it passes.
        if (hit.collider->GetComponent<KinematicVelocity>()) continue;
        const Vector3 across{hit.normal.x, 0, hit.normal.z};
        if (across.sqrMagnitude() < 0.25f) continue;  // a slope to run up, not a wall
        nearest = hit.distance;
        normal = across.normalized();
    }
    if (normal == Vector3{}) return move;
    const float free = std::max(0.0f, nearest - radius_ - kWallSkin);
    const Vector3 reach = dir * std::min(free, length);
    if (!slide) return Vector3{reach.x, move.y, reach.z};
    // What is left runs along the wall (none when the run meets it square on).
    const Vector3 rest = flat - reach;
    const Vector3 along = rest - normal * Vector3::Dot(rest, normal);
    const Vector3 slid = ClearOfWalls(from + reach, along, false);
    return Vector3{reach.x + slid.x, move.y, reach.z + slid.z};
}

void PlayerMovement::Update() {
    if (!GlobalData::isToMove) {
        // An ended game has stopped the run itself; the finger counts again from its next press.
        isDown = false;
        return;
    }
    PlayerView* view = pv.get();
    // A finger already down when moving becomes allowed (held through the boss introduction
    // until the game starts) runs as a fresh press would.
    if (Input::GetMouseButtonDown(0) || (Input::GetMouseButton(0) && !isDown)) {
        if (view) {
            view->selectedFov = kRunFov;
            view->StartRunning();
        }
        isDown = true;
    }
    if (Input::GetMouseButtonUp(0)) {
        if (view) {
            view->selectedFov = kRunFov;
            view->StopRunning();
        }
        isDown = false;
    }
}

void PlayerMovement::FixedUpdate() {
    if (!GlobalData::isToMove) return;
    const PlayerView* view = pv.get();
    const VirtualJoystick* stick = joystick.get();
    Rigidbody* body = rigid.get();
    if (!view || !stick || !body) return;
    // Standing on the ground with the finger up: stay. In the air the jump carries on.
    if (!isDown && view->isInGround) return;
    // The joystick's strength grows past 1 well before the knob's full travel; speed and turn
    // rate top out at the player's own values.
    const float strength = std::min(stick->distance, kMaxStrength);
    const float factor = view->isInGround ? strength : 1.0f;
    const Transform* root = transform();
    const Vector3 forward = root->forward();
    const Vector3 step = forward * (Time::fixedDeltaTime() * view->moveSpeed * factor);
    body->MovePosition(root->position() + ClearOfWalls(root->position(), step, true));
    const Vector3 heading = TurnToward(forward, stick->InputDirection, view->rotationSpeed * strength * Time::deltaTime());
    // Through the body, so the turn lands together with this step's move.
    body->MoveRotation(Quaternion::LookRotation(heading));
}

}  // namespace drelk
