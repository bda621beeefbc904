#pragma once
// An enemy's brain, on its root object: chasing the player on the walkable mesh, the ground
// check, the shared throw/shoot timer, facing the player, and death (the ragdoll swap).
//
// Colliders of an enemy are on physics layer 11; the sword and the running player find this
// component on the collider they touch and call Die(true). Alive until Die or a fall; nothing
// brings an enemy back, and enemies are not pooled.
#include <string>

#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/renderers.h"
#include "platform/ui.h"

namespace drelk {

class EnemyMeshView;

class EnemyView : public Component {
    DRELK_COMPONENT(EnemyView, Component)
public:
    /// The path-finding agent that moves the enemy (the player's knock-back turns it on/off).
    Ref<NavMeshAgent> agent;
    /// The body swap on death.
    Ref<EnemyMeshView> enemyMeshView;
    /// Set on death and on falling away; read by the player and the sword.
    bool isDead = false;
    /// When set the enemy chases the player (content, or MoveAndAttack).
    bool isToMove = false;
    /// When set the enemy runs the throw timer.
    bool isToThrowBigObj = false;
    // Animation ids, computed once from the parameter names.
    int runningHash = Animator::StringToHash("Running");
    int tauntHash = Animator::StringToHash("IsToTaunt");
    int throwHash = Animator::StringToHash("Throw");
    int shootHash = Animator::StringToHash("Shoot");
    Ref<Animator> anim;
    /// The body's renderer. Our bodies are segmented (the animated body and its ragdoll draw
    /// with many mesh renderers): while this is set, the material swap goes to every mesh
    /// renderer of the enemy, this one included.
    Ref<RendererBase> skinnedMeshRenderer;
    /// Names of the shared body materials while alive and after death.
    std::string aliveMat;
    std::string deadMat;
    /// The screen marker that points at this enemy while it is off screen.
    Ref<IndicatorTarget> targetIndicator;
    /// Attack timer 0..1, shared by throwing and shooting; starts full so the first attack
    /// leaves as soon as the player is in range.
    float dtThrow = 1;
    /// Time constant of turning toward the player, seconds.
    float rotateDuration = 0.1f;
    /// When set the enemy runs the shoot timer.
    bool IsToShoot = false;
    /// The player must be nearer than this for the shoot timer to run (later levels' gunners
    /// reach further), metres.
    float shootRange = 10;
    /// Seconds the attack timer takes from 0 to 1 (later levels' people attack more often).
    float attackPeriod = 6;
    /// Speed of the shots of the gun it holds (0: the gun's own).
    float shotSpeed = 0;
    /// Swap the body materials on start and on death.
    bool isToApplyMat = true;
    /// Invoked once when the enemy dies (not when it falls away): the level's kill count and
    /// combo check are bound here by content.
    EventList OnDead;
    /// Written by the player while the enemy is knocked back (chasing pauses).
    bool isInThrowMode = false;
    /// Written by the player: whether the agent was on before the knock-back.
    bool isToEnableNav = false;
    /// Result of the last ground check.
    bool isInGround = true;
    /// Layer masks (bit i = layer i) that count as ground, the second tried only if the first misses.
    int groundLayer = 0;
    int obstacleLayer = 0;
    /// When set, losing the ground makes the enemy fall away (dead, no OnDead).
    bool fallablePlayer = false;
    bool fallen = false;
    /// Start of the ground ray relative to the enemy's position.
    Vector3 fallCheckOffset{0, 0.5f, 0};

    // A boss takes several hits. `health` is the number of sword (or running) hits it takes
    // to die: 1 for the crowd. Every hit but the last costs one, plays the slice cue and
    // shrinks the bar; a hit within kHitGuard seconds of the last one does nothing, so one
    // sword pass (two blades, out and back) counts once. A cut under its feet still kills it.
    int health = 1;
    /// The bar over a boss (shown while it lives) and its fill, scaled along x from 1 to 0.
    Ref<GameObject> healthBar;
    Ref<Transform> healthFill;
    static constexpr float kHitGuard = 0.4f;

    // A person who has reached the hero hits it: while it is alive, in play, not knocked back
    // and within `meleeReach` of the hero, it costs the hero `meleeDamage` health every
    // `meleeCooldown` seconds, the first hit one cooldown after it arrived (the swing), so a hero
    // who runs through the crowd with swords in hand is not hit on the way. Stepping out of
    // reach starts the swing again. `meleeDamage` 0: this one never hits.
    float meleeReach = 1.6f;
    int meleeDamage = 10;
    float meleeCooldown = 0.8f;
    /// The swing 0..1 toward the next hit.
    float dtMelee = 0;

    /// Hits still needed to kill it.
    int hitsLeft() const { return hitsLeft_; }

    /// The agent reaches its speed at once; the alive material goes on; a boss's bar shows full.
    void Start() override;
    /// Fall, ground check, chase, throw and shoot timers, then turning toward the player.
    void Update() override;

    /// Kills the enemy: `withSword` when the sword or the running player did it (slice sound,
    /// haptic, sword progress, limbs cut off), false when what carried it was cut. A dead or
    /// fallen enemy ignores it. With `health` above 1 a hit first only wears the enemy down.
    void Die(bool withSword);
    /// The boss's taunt when the camera zooms in on it.
    void Taunt();
    /// Starts chasing (content binds it).
    void MoveAndAttack();

    static void Describe(TypeBuilder<EnemyView>& t);

private:
    void CheckGround();
    void FallAway();
    void HideIndicator();
    void ApplyMaterial(const std::string& name);
    /// A hit the enemy survives; false when this hit is the one that kills it.
    bool TakeHit();
    void ShowHealth();
    /// The hit of a person who has reached the hero (see meleeReach).
    void Melee(float distance, float frame, bool playing);

    int hitsLeft_ = 1;
    float guardUntil_ = -1;
};

}  // namespace drelk
