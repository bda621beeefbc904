/*
 * A short downward ray each frame decides whether the hero is grounded, which sets its speed and
 * whether StartRunning resets the body. Damage with a known source enters through
 * DecreaseLifeFrom, which drops repeats and passes the source to DecreaseLife in hitFrom_ and
 * hasHitFrom_; damage without one calls DecreaseLife directly. Trigger contacts are sorted by the
 * other object's layer, and contact with an enemy depends on IsRunning, which StartRunning and
 * StopRunning set. Wins and losses both go to the LevelController reached through the Controller.
 */
#include "game/player/PlayerView.h"

#include <algorithm>

#include "game/audio/SoundManager.h"
#include "game/enemies/EnemyView.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/player/CameraController.h"
#include "game/player/CameraRotationEvent.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerController.h"
#include "game/player/HitFeedback.h"
#include "game/player/PlayerLifeView.h"
#include "game/world/FinishSpotView.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/navigation.h"
#include "platform/tween.h"

namespace drelk {

namespace {
constexpr float kGroundRay = 1.0f;
constexpr float kSliceablePush = 5.0f;
constexpr float kStandingBump = 3.0f;
constexpr float kKnockBackDistance = 8.0f;
constexpr float kKnockBackSeconds = 0.7f;
constexpr int kLifeGain = 20;
constexpr int kFullLife = 100;

// Looked up afresh on each call and null when there is no Controller or its link is empty, so
// callers must test the result.
LevelController* Level() {
    const Controller* hub = Controller::self();
    return hub ? hub->levelController.get() : nullptr;
}

// Every change of health is a line in the debug log (and so in a run's trace).
void LogLife(int life) { Debug::Log("Player life " + std::to_string(life)); }

void LoseLevel() {
    if (LevelController* level = Level()) level->OnLevelFinish(false);
}
}  // namespace

void PlayerView::Describe(TypeBuilder<PlayerView>& t) {
    t.Field("moveSpeed", &PlayerView::moveSpeed)
        .Field("rotationSpeed", &PlayerView::rotationSpeed)
        .Field("normalSpeed", &PlayerView::normalSpeed)
        .Field("airSpeed", &PlayerView::airSpeed)
        .Field("anim", &PlayerView::anim)
        .Field("characterView", &PlayerView::characterView)
        .Field("life", &PlayerView::life)
        .Field("rb", &PlayerView::rb)
        .Field("playerLifeView", &PlayerView::playerLifeView)
        .Field("selectedFov", &PlayerView::selectedFov)
        .Field("isInGround", &PlayerView::isInGround)
        .Field("groundLayer", &PlayerView::groundLayer)
        .Field("tornadoModeParticle", &PlayerView::tornadoModeParticle)
        .Field("IsRunning", &PlayerView::IsRunning)
        .Op("StartRunning", &PlayerView::StartRunning)
        .Op("StopRunning", &PlayerView::StopRunning)
        .Op("IncreaseLife", &PlayerView::IncreaseLife);
}

void PlayerView::Start() {
    // Hashed once here because Update sets this parameter every frame.
    OnAirAnim = Animator::StringToHash("OnAir");
    moveSpeed = normalSpeed;
}

void PlayerView::Update() {
    RaycastHit hit;
    // The ray starts at the root, so a root more than 1 unit above the ground counts as in the
    // air.
    isInGround = Physics::Raycast(transform()->position(), Vector3::down(), hit, kGroundRay, groundLayer);
    moveSpeed = isInGround ? normalSpeed : airSpeed;
    if (Animator* a = anim.get()) a->SetBool(OnAirAnim, !isInGround);
}

void PlayerView::StartRunning() {
    // Skipped in the air, where the reset would also wipe out the speed of the flight.
    if (isInGround) {
        // Switching the body to kinematic and back wakes it with no leftover velocity.
        if (Rigidbody* body = rb.get()) {
            body->SetKinematic(true);
            body->SetKinematic(false);
        }
    }
    IsRunning = true;
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->run.get());
    if (Animator* a = anim.get()) a->SetBool("Running", true);
}

void PlayerView::StopRunning() {
    IsRunning = false;
    if (SoundManager* sm = SoundManager::Instance())
        if (AudioSource* run = sm->run.get()) run->Stop();
    if (Animator* a = anim.get()) a->SetBool("Running", false);
}

void PlayerView::DecreaseLifeFrom(int dcreaseRate, Vector3 from) {
    // Blows landing together (a shot and the person beside it, two shots of one burst) cost one:
    // for a moment after a blow (0.8 s), while the hero flashes and is knocked back, it shrugs the next off.
    // (Health set anew since that blow, a new game or a pick-up, ends the moment.)
    const float now = Time::time();
    if (life == lifeAfterBlow_ && now < lastBlowAt_ + kBlowGrace) return;
    // Read before the loss: after a fatal blow life is below 1, and the same test would wrongly
    // say that nothing landed.
    const bool lands = life >= 1 && GlobalData::isInGamePlay;
    hitFrom_ = from;
    hasHitFrom_ = true;
    DecreaseLife(dcreaseRate, false);
    // DecreaseLife returns early, without clearing this, when no health can be lost; a leftover
    // source would give a later loss without one a false direction.
    hasHitFrom_ = false;
    if (lands) {
        lastBlowAt_ = now;
        lifeAfterBlow_ = life;
    }
}

// The first test also makes death happen once: with life at 0 or below, further calls do nothing
// until health is set anew.
void PlayerView::DecreaseLife(int dcreaseRate, bool destroyVehicle) {
    if (life < 1 || !GlobalData::isInGamePlay) return;
    life -= dcreaseRate;
    LogLife(life);
    // Comes before the death check, so the fatal blow gets its feedback too. A null pointer means
    // the source is unknown.
    HitFeedback::HeroHit(hasHitFrom_ ? &hitFrom_ : nullptr);
    hasHitFrom_ = false;
    PlayerLifeView* bar = playerLifeView.get();
    if (bar) bar->Show(life);
    if (life > 0) return;
    if (Animator* a = anim.get()) a->SetBool("Dead", true);
    if (bar) bar->gameObject()->SetActive(false);
    LoseLevel();
}

void PlayerView::IncreaseLife() {
    if (life >= kFullLife || !GlobalData::isInGamePlay) return;
    // The gain is capped: 70 becomes 90, but 90 becomes 100 and not 110.
    life = std::min(life + kLifeGain, kFullLife);
    LogLife(life);
    if (PlayerLifeView* bar = playerLifeView.get()) bar->Show(life);
}

// An object has one layer, so at most one of the blocks below acts on a contact.
void PlayerView::OnTriggerEnter(Collider* other) {
    if (!other) return;
    const int layer = other->gameObject()->layer();
    const Vector3 me = transform()->position();

    if (layer == kFinishLayer && GlobalData::isInGamePlay) {
        // A kinematic body no longer answers to forces, so the hero is not pushed about during the
        // victory pose.
        if (Rigidbody* body = rb.get()) body->SetKinematic(true);
        if (Animator* a = anim.get()) a->SetBool("Victory", true);
        if (LevelController* level = Level()) level->OnLevelFinish(true);
        if (const FinishSpotView* spot = other->GetComponent<FinishSpotView>())
            if (ParticleSystem* ps = spot->particleSystem.get()) ps->gameObject()->SetActive(true);
    }

    if (layer == kSliceableLayer) {
        // The direction runs from the object to the hero: with the object at x = 3 and the hero at
        // x = 1 it is -x. Objects without a body are left alone.
        if (Rigidbody* body = other->attachedRigidbody())
            body->AddForce((me - other->transform()->position()).normalized() * kSliceablePush, ForceMode::Impulse);
    }

    if (layer == kEnemyLayer) {
        EnemyView* enemy = other->GetComponent<EnemyView>();
        const Controller* hub = Controller::self();
        const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
        const bool swordsOut = pc && pc->IsSwordThrowing;
        // A running hero whose swords are thrown knocks the enemy back; one with swords in hand
        // kills it; a standing hero is bumped away instead. An enemy already being knocked back is
        // skipped, because a second KnockBack would find its agent disabled and record that it
        // should stay off.
        if (IsRunning && swordsOut) {
            if (enemy && !enemy->isInThrowMode) KnockBack(other);
        } else if (IsRunning) {
            if (enemy) enemy->Die(true);
        } else if (Rigidbody* body = rb.get()) {
            Vector3 away = me - other->transform()->position();
            // Flattened before normalising, so a height difference neither lifts the hero nor
            // weakens the bump.
            away.y = 0;
            body->AddForce(away.normalized() * kStandingBump, ForceMode::Impulse);
        }
    }

    // Deadly ground ends the level whatever health is left; life itself is not changed.
    if ((layer == kDeadlyLayer || layer == kDeadlyLayer2) && !GlobalData::isGameOver) {
        if (Animator* a = anim.get()) a->SetBool("Dead", true);
        LoseLevel();
        HitFeedback::HeroKilled();
    }

    if (layer == kCameraRotationLayer) {
        const Controller* hub = Controller::self();
        CameraController* cam = hub ? hub->cameraController.get() : nullptr;
        const CameraRotationEvent* zone = other->GetComponent<CameraRotationEvent>();
        if (cam && zone && zone->rotation) cam->rotaion = zone->rotation->rotation();
    }
}

// The collider must carry an EnemyView: it is used here without a test, and OnTriggerEnter checks
// it before calling.
void PlayerView::KnockBack(Collider* other) {
    EnemyView* enemy = other->GetComponent<EnemyView>();
    SoundManager::HapticMedium();
    const Vector3 d = (enemy->transform()->position() - transform()->position()).normalized();
    NavMeshAgent* agent = enemy->agent.get();
    // The agent's state must be saved before it is switched off. An enabled agent steers the
    // transform itself and would fight the tween.
    enemy->isToEnableNav = agent && agent->enabled();
    if (agent) agent->SetEnabled(false);
    enemy->isInThrowMode = true;
    Transform* t = enemy->transform();
    // The tween ends 0.7 s later, when the enemy may be gone, so the callback holds a handle and
    // resolves it again instead of keeping the raw pointer.
    const Ref<EnemyView> ref = enemy;
    Tween::LocalMove(t, t->localPosition() + d * kKnockBackDistance, kKnockBackSeconds).OnComplete([ref] {
        EnemyView* e = ref.get();
        if (!e) return;
        e->isInThrowMode = false;
        // An enemy that died during the knock-back keeps its agent off, as does one whose agent
        // was off beforehand.
        if (e->isToEnableNav && !e->isDead)
            if (NavMeshAgent* a = e->agent.get()) a->SetEnabled(true);
    });
}

}  // namespace drelk
