/*
 * Answers each contact of a sword's trigger by the other object's layer: an enemy may die, while a
 * sliceable object gets a cutting sound and, if it is a projectile, is disabled. OnTriggerEnter
 * picks the cue and hands it to the Slice sequence, which holds isSlicing while it runs so that
 * sounds do not pile up. Whether the blade flies comes from the linked SwordView, whether the hero
 * runs from the PlayerController.
 */
#include "game/player/SwordColliderView.h"

#include "game/audio/SoundManager.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/GrassView.h"
#include "game/enemies/HelicopterView.h"
#include "game/enemies/ProjectileCollider.h"
#include "game/enemies/ProjectileView.h"
#include "game/enemies/ShooterObj.h"
#include "game/enemies/TankParts.h"
#include "game/flow/Controller.h"
#include "game/foundation/Constants.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/HitFeedback.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/player/SwordView.h"
#include "platform/physics.h"

namespace drelk {
namespace {

PlayerController* Player() {
    Controller* hub = Controller::self();
    return hub ? hub->playerController.get() : nullptr;
}

GameObject* CueObject(const Ref<AudioSource>& cue) { return cue ? cue->gameObject() : nullptr; }

}  // namespace

void SwordColliderView::OnTriggerEnter(Collider* other) {
    GameObject* g = other ? other->gameObject() : nullptr;
    if (!g) return;
    PlayerController* pc = Player();

    const bool flying = swordView && swordView->isOut();
    if (g->layer() == kEnemyLayer) {
        const bool running = pc && pc->playerView && pc->playerView->IsRunning;
        // One of the three is enough; an ordinary sword in the hand of a standing hero kills
        // nothing.
        if (explosiveSlicer || running || flying) {
            if (EnemyView* enemy = g->GetComponent<EnemyView>()) enemy->Die(true);
        }
    }
    if (g->layer() != kSliceableLayer) return;
    // Only a flying blade's slicer cuts a projectile into the pieces that replace it; one that
    // touches a sword in hand flies on (taken out of play there it would hang in the air).
    ProjectileCollider* projectile = g->GetComponent<ProjectileCollider>();
    if (projectile && !flying) return;

    // Limits the sound and the tank explosion together; disabling a projectile, further down, does
    // not wait for it.
    if (!isSlicing) {
        SoundManager* sm = SoundManager::Instance();
        GameObject* cue = nullptr;
        TankParts* tank = g->GetComponent<TankParts>();
        // A gun whose shooter is already dead no longer explodes and is treated like any other
        // object.
        const bool liveGun = tank && tank->shooterObj && !tank->shooterObj->isDead;
        if (g->GetComponent<GrassView>()) {
            if (sm) cue = CueObject(sm->grassCut);
        } else if (liveGun || g->GetComponent<HelicopterView>()) {
            if (sm) cue = CueObject(sm->blastTank);
            if (liveGun && pc && pc->explosivePool) {
                if (GameObject* boom = pc->explosivePool->Pool(kTankExplosionIndex)) {
                    // Placed before it is activated, so the pooled explosion does not show up
                    // where it was last used.
                    boom->transform()->SetPosition(tank->shooterObj->transform()->position());
                    boom->SetActive(true);
                    HitFeedback::Explosion(boom->transform()->position());
                }
            }
        } else if (sm) {
            cue = CueObject(sm->objectSlice);
        }
        // Runs even with a null cue, so the haptic and the pause still happen.
        StartSequence(Slice(cue));
    }

    // A cut projectile is out of play for good, sound or not.
    if (projectile && projectile->projectileView) projectile->projectileView->Disable(true);
}

Sequence SwordColliderView::Slice(GameObject* g) {
    // The cue object could be destroyed during the wait, so a handle is kept across it rather than
    // the raw pointer.
    const Ref<GameObject> cue = g;
    // Set before the first wait, so contacts during that frame do not start a second sound.
    isSlicing = true;
    co_await NextFrame{};
    if (SoundManager* sm = SoundManager::Instance()) sm->PoolAndPlay(cue.get(), nullptr);
    SoundManager::HapticLight();
    co_await Wait::pointTwo;
    isSlicing = false;
}

}  // namespace drelk
