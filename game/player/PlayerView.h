#pragma once
// The player's character as the world sees it: whether it runs, whether it stands on the
// ground (checked every frame, which also picks the ground or air speed), its health, and
// everything its trigger collider touches: the finish spot, sliceable objects, enemies, the
// deadly layers and the camera-rotation zones.
//
// Layers with a fixed meaning here: 11 enemies, 12 sliceable objects, 15 the finish spot,
// 16 and 17 deadly ground, 20 camera-rotation zones.
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/particles.h"
#include "platform/physics.h"

namespace drelk {

class PlayerCharacterView;
class PlayerLifeView;

class PlayerView : public Component {
    DRELK_COMPONENT(PlayerView, Component)
public:
    static constexpr int kEnemyLayer = 11;
    static constexpr int kSliceableLayer = 12;
    static constexpr int kFinishLayer = 15;
    static constexpr int kDeadlyLayer = 16;
    static constexpr int kDeadlyLayer2 = 17;
    static constexpr int kCameraRotationLayer = 20;

    /// Current forward speed (the ground check picks normalSpeed or airSpeed every frame).
    float moveSpeed = 0;
    float rotationSpeed = 5;
    float normalSpeed = 8;
    float airSpeed = 8;
    Ref<Animator> anim;
    /// The character model, which holds the current swords.
    Ref<PlayerCharacterView> characterView;
    /// Health, 0..100.
    int life = 100;
    /// The player's body; kinematic until play starts.
    Ref<Rigidbody> rb;
    Ref<PlayerLifeView> playerLifeView;
    /// Field of view the cameras ease toward.
    float selectedFov = 60;
    /// Animator id of "OnAir".
    int OnAirAnim = 0;
    /// Result of the last ground check.
    bool isInGround = true;
    /// Layers (bit mask) that count as ground.
    int groundLayer = ~0;
    /// The effect on the character during a tornado throw.
    Ref<ParticleSystem> tornadoModeParticle;
    /// The finger is down and the character runs.
    bool IsRunning = false;

    void Start() override;
    /// The ground check: a 1-unit ray straight down against `groundLayer`.
    void Update() override;

    /// Starts the run: a grounded body is woken (kinematic off and on), the run cue plays and
    /// the animator's "Running" goes on.
    void StartRunning();
    /// Stops the run cue and the animator's "Running".
    void StopRunning();
    /// Loses `dcreaseRate` health while a game runs and some health is left; at 0 or below the
    /// character dies and the level is lost. `destroyVehicle` is unused.
    void DecreaseLife(int dcreaseRate, bool destroyVehicle);
    /// DecreaseLife by a blow from `from` (a blast, a shot, a person): the hero is knocked away
    /// from it; a blow within 0.8 s of the last one costs nothing. A loss with no known source
    /// (DecreaseLife alone) flashes and shakes but does not knock, so a hit never throws the hero
    /// off the track in a direction nothing came from.
    void DecreaseLifeFrom(int dcreaseRate, Vector3 from);
    /// Gains 20 health (up to 100) while a game runs.
    void IncreaseLife();

    void OnTriggerEnter(Collider* other) override;

    static void Describe(TypeBuilder<PlayerView>& t);

private:
    void KnockBack(Collider* enemy);
    // Where the blow being taken came from, while DecreaseLifeFrom runs, and when the last blow
    // landed (game time).
    Vector3 hitFrom_{};
    bool hasHitFrom_ = false;
    float lastBlowAt_ = -1e9f;
    int lifeAfterBlow_ = -1;
    static constexpr float kBlowGrace = 0.8f;
};

}  // namespace drelk
