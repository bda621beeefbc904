/*
 * Runs one enemy from its start to its death. Each Update checks the ground, steers the agent,
 * advances the attack timers and turns the body toward the player; throws and shots only set
 * animation triggers, while Melee costs the hero health directly. Die and FallAway both end the
 * enemy by setting isDead, which stops turning and melee; FallAway also sets fallen, after which
 * Update only sinks the object. hitsLeft_ and guardUntil_ carry a boss's wear from one Die(true)
 * call to the next.
 */
#include "game/enemies/EnemyView.h"

#include "game/enemies/EnemyLinks.h"
#include "game/enemies/EnemyMeshView.h"
#include "game/foundation/Constants.h"
#include "game/foundation/GameBehaviour.h"
#include "game/player/HitFeedback.h"
#include "platform/engine/time.h"
#include "platform/physics.h"

namespace drelk {

namespace {
// Beyond this distance the enemy neither chases nor throws; shooting needs the player nearer
// (`shootRange`).
constexpr float kChaseAndThrowRange = 20;
constexpr float kGroundRay = 1;
constexpr float kFallSpeed = 10;
// So the agent reaches its top speed at once: the enemies start and stop like puppets.
constexpr float kInstantAcceleration = 5000000000.0f;
// A cooldown of 0 or less still leaves a frame's swing between hits.
constexpr float kInstantSwing = 1e-3f;
}  // namespace

void EnemyView::Describe(TypeBuilder<EnemyView>& t) {
    t.Field("agent", &EnemyView::agent)
        .Field("enemyMeshView", &EnemyView::enemyMeshView)
        .Field("isDead", &EnemyView::isDead)
        .Field("isToMove", &EnemyView::isToMove)
        .Field("isToThrowBigObj", &EnemyView::isToThrowBigObj)
        .Field("runningHash", &EnemyView::runningHash)
        .Field("tauntHash", &EnemyView::tauntHash)
        .Field("throwHash", &EnemyView::throwHash)
        .Field("shootHash", &EnemyView::shootHash)
        .Field("anim", &EnemyView::anim)
        .Field("skinnedMeshRenderer", &EnemyView::skinnedMeshRenderer)
        .Field("aliveMat", &EnemyView::aliveMat)
        .Field("deadMat", &EnemyView::deadMat)
        .Field("targetIndicator", &EnemyView::targetIndicator)
        .Field("dtThrow", &EnemyView::dtThrow)
        .Field("rotateDuration", &EnemyView::rotateDuration)
        .Field("IsToShoot", &EnemyView::IsToShoot)
        .Field("shootRange", &EnemyView::shootRange)
        .Field("attackPeriod", &EnemyView::attackPeriod)
        .Field("shotSpeed", &EnemyView::shotSpeed)
        .Field("isToApplyMat", &EnemyView::isToApplyMat)
        .Field("OnDead", &EnemyView::OnDead)
        .Field("isInThrowMode", &EnemyView::isInThrowMode)
        .Field("isToEnableNav", &EnemyView::isToEnableNav)
        .Field("isInGround", &EnemyView::isInGround)
        .Field("groundLayer", &EnemyView::groundLayer)
        .Field("obstacleLayer", &EnemyView::obstacleLayer)
        .Field("fallablePlayer", &EnemyView::fallablePlayer)
        .Field("fallen", &EnemyView::fallen)
        .Field("fallCheckOffset", &EnemyView::fallCheckOffset)
        .Field("health", &EnemyView::health)
        .Field("healthBar", &EnemyView::healthBar)
        .Field("healthFill", &EnemyView::healthFill)
        .Field("meleeReach", &EnemyView::meleeReach)
        .Field("meleeDamage", &EnemyView::meleeDamage)
        .Field("meleeCooldown", &EnemyView::meleeCooldown)
        .Field("dtMelee", &EnemyView::dtMelee)
        .Op("Die", &EnemyView::Die)
        .Op("Taunt", &EnemyView::Taunt)
        .Op("MoveAndAttack", &EnemyView::MoveAndAttack);
}

void EnemyView::Start() {
    if (agent) agent->acceleration = kInstantAcceleration;
    if (isToApplyMat) ApplyMaterial(aliveMat);
    hitsLeft_ = health > 1 ? health : 1;
    ShowHealth();
}

void EnemyView::ShowHealth() {
    if (healthBar) healthBar->SetActive(!isDead);
    if (!healthFill) return;
    // With health 4 and 3 hits left the fill is 0.75 wide; a health of 0 or less divides by 1
    // instead.
    const float share = static_cast<float>(hitsLeft_) / static_cast<float>(health > 1 ? health : 1);
    Vector3 scale = healthFill->localScale();
    scale.x = share;
    healthFill->SetLocalScale(scale);
}

bool EnemyView::TakeHit() {
    if (health <= 1) return false;
    const float now = Time::time();
    // This test must come before the last-hit test: with health 3, the hit that leaves 1 also
    // starts the guard, and a second contact of the same pass would otherwise return false and
    // kill.
    if (now < guardUntil_) return true;  // the same pass again: no damage, and alive
    if (hitsLeft_ <= 1) return false;
    guardUntil_ = now + kHitGuard;
    --hitsLeft_;
    EnemyLinks::PlayCue(&SoundManager::slice);
    HitFeedback::BossHit();  // after the cue's light buzz, which it replaces
    ShowHealth();
    return true;
}

void EnemyView::Update() {
    const float frame = Time::deltaTime();
    Transform* self = transform();
    if (fallen) {
        self->Translate(Vector3::down() * (kFallSpeed * frame), true);
        return;
    }

    CheckGround();
    // The agent is off and the enemy dead from here on; the next frame only sinks it.
    if (fallen) return;

    const Vector3 player = EnemyLinks::PlayerPosition();
    const Vector3 position = self->position();
    const float d = Vector3::Distance(player, position);
    const bool playing = EnemyLinks::IsInGamePlay();

    if (isToMove && playing && !isInThrowMode) {
        if (agent && !agent->enabled()) agent->SetEnabled(true);
        if (d < kChaseAndThrowRange && anim) anim->SetBool(runningHash, true);
        if (d > kChaseAndThrowRange || isDead) {
            if (anim) anim->SetBool(runningHash, false);
            if (agent) agent->SetDestination(position);
        } else if (agent) {
            agent->SetDestination(player);
        }
    }

    // One timer serves both attacks, so an enemy that throws and shoots attacks twice as often.
    const auto attack = [&](bool enabled, float range, int hash) {
        if (!enabled || !playing) return;
        if (d < range) {
            if (dtThrow < 1) {
                // At a period of 6 s a 0.02 s frame adds 1/300, so about 300 frames fill the
                // timer. It advances only within range and keeps its value outside, so a half-full
                // timer resumes from there.
                dtThrow += frame / (attackPeriod > 0 ? attackPeriod : kInstantSwing);
            } else {
                if (anim) anim->SetTrigger(hash);
                dtThrow = 0;
            }
        } else if (anim) {
            // Drops a trigger still pending, so the attack does not play after the player has left
            // the range.
            anim->ResetTrigger(hash);
        }
    };
    // With both attacks on and in range, a 6 s period fills in about 3 s, and the call that finds
    // the timer full fires its own trigger and empties it for the other.
    attack(isToThrowBigObj, kChaseAndThrowRange, throwHash);
    attack(IsToShoot, shootRange, shootHash);
    Melee(d, frame, playing);

    if (isDead) return;
    const Quaternion target = GameBehaviour::LookAt(position, player);
    // A 0.02 s frame over 0.1 s covers a fifth of the remaining angle, so the turn eases out as it
    // nears the player's direction.
    self->SetRotation(Quaternion::Slerp(self->rotation(), target, frame / rotateDuration));
}

void EnemyView::Melee(float distance, float frame, bool playing) {
    if (isDead || !playing || isInThrowMode || meleeDamage <= 0 || distance > meleeReach) {
        dtMelee = 0;
        return;
    }
    // With a cooldown of 0.8 s a 0.02 s frame adds 0.025, so the hit lands after about 40 frames;
    // the surplus over 1 is dropped, and even a long frame deals a single hit.
    dtMelee += frame / (meleeCooldown > 0 ? meleeCooldown : kInstantSwing);
    if (dtMelee < 1) return;
    dtMelee = 0;
    EnemyLinks::HurtPlayer(meleeDamage, transform()->position());
}

void EnemyView::CheckGround() {
    const Vector3 origin = transform()->position() + fallCheckOffset;
    RaycastHit hit;
    // By default the ray starts 0.5 above the enemy and reaches 1 down, so ground up to 0.5 below
    // its position still counts.
    const bool onGround = Physics::Raycast(origin, Vector3::down(), hit, kGroundRay, groundLayer) ||
                          Physics::Raycast(origin, Vector3::down(), hit, kGroundRay, obstacleLayer);
    isInGround = onGround;
    if (!onGround && fallablePlayer) FallAway();
}

// isDead is set before ShowHealth so that the bar hides. It also makes a later Die return at once,
// so a fall alone does not raise OnDead.
void EnemyView::FallAway() {
    HideIndicator();
    if (agent) agent->SetEnabled(false);
    fallen = true;
    isDead = true;
    ShowHealth();
}

void EnemyView::Die(bool withSword) {
    if (isDead) return;
    // Only sword hits can be survived: Die(false) skips TakeHit and kills a boss with 5 hits left
    // at once. A survived hit returns before the agent, the parent or OnDead is touched.
    if (withSword && TakeHit()) return;
    if (agent) agent->SetEnabled(false);
    if (withSword) EnemyLinks::PlayCue(&SoundManager::slice);
    OnDead.Invoke();
    HitFeedback::EnemyKilled(health > 1);  // after OnDead: the kill that wins the level has won it
    // Whatever carried the enemy (a vehicle, a block) no longer moves it.
    transform()->SetParent(nullptr, true);
    HideIndicator();
    if (isToApplyMat) ApplyMaterial(deadMat);
    isDead = true;
    hitsLeft_ = 0;
    ShowHealth();
    if (enemyMeshView) enemyMeshView->ResetToDynamicJoint(withSword);
}

void EnemyView::Taunt() {
    if (!anim) return;
    anim->SetBool("ContiniousShooting", true);
    anim->SetTrigger(tauntHash);
}

// isToMove is set before the animator test, so an enemy without an animator still chases; the bool
// that Taunt raised is lowered here.
void EnemyView::MoveAndAttack() {
    isToMove = true;
    if (!anim) return;
    anim->SetBool("ContiniousShooting", false);
    anim->SetBool(runningHash, true);
}

void EnemyView::HideIndicator() {
    if (targetIndicator) targetIndicator->SetShowIndicator(false);
}

void EnemyView::ApplyMaterial(const std::string& name) {
    if (!skinnedMeshRenderer || name.empty()) return;
    const std::shared_ptr<Material> material = Material::Shared(name);
    // Before the ragdoll is detached at death, so it takes the dead look too.
    for (MeshRenderer* r : gameObject()->GetComponentsInChildren<MeshRenderer>(true)) r->SetSharedMaterial(material);
}

}  // namespace drelk
