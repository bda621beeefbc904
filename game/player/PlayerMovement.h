#pragma once
// Moves the player: a press anywhere starts the run and a release stops it (each frame), and
// each physics step carries the body forward and turns it toward the joystick's direction.
// Nothing happens while the player may not move (`GlobalData::isToMove` false); a finger that
// is already down when moving becomes allowed counts as a press.
//
// On the ground the joystick's strength, capped at 1, scales both speed and turning (so the
// player never runs faster than `moveSpeed`), and a lifted finger stops the player at once; in
// the air the player keeps flying forward at full factor.
// The joystick's direction is a world direction (screen right = +x, screen up = +z).
//
// Walls stop the run: the body is placed by position each step, which would carry it through a
// wall a little further each step than the contact pushes it back, so the step is first cut
// short where the body would meet a solid collider on `wallLayers` that stands still (a sliding
// gate shoves the hero aside instead), and what is left of it slides along the wall (a run
// straight at a wall stops there; one at a slant slips along it).
#include "platform/camera.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/physics.h"

namespace drelk {

class VirtualJoystick;
class PlayerView;

class PlayerMovement : public Component {
    DRELK_COMPONENT(PlayerMovement, Component)
public:
    Ref<VirtualJoystick> joystick;
    /// The root's body, taken on the first frame.
    Ref<Rigidbody> rigid;
    Ref<PlayerView> pv;
    /// The finger is down.
    bool isDown = false;
    /// The main camera, taken on the first frame.
    Ref<Camera> cam;
    /// Layers (bit i = layer i) whose solid colliders stop the run: walls, pillars, gun stands.
    int wallLayers = 1;

    /// Takes the camera and body (and the scene's joystick when `joystick` is unlinked).
    void Start() override;
    /// Press and release.
    void Update() override;
    /// Movement and turning.
    void FixedUpdate() override;

    static void Describe(TypeBuilder<PlayerMovement>& t);

private:
    /// `move` from the body at `from`, cut short before a wall; `slide` lets the rest run along it.
    Vector3 ClearOfWalls(Vector3 from, Vector3 move, bool slide) const;

    // The body's radius and the height above the root at which walls are looked for (its knees),
    // from its solid capsule on the first frame.
    float radius_ = 0.35f;
    float wallRayHeight_ = 0.5f;
};

}  // namespace drelk
