#pragma once
// What a blow feels like: the camera shakes, the world stops for a few frames, the phone buzzes,
// the hero flashes and is knocked back. One place, so every path that lands a hit (a life lost,
// a kill, a boss hit, a blast) feels the same and tuning happens here.
//
// The game time effects (`TimeScale`) run on real time and always end with the time scale at 1;
// the shakes move the camera rig's own shake node (`CameraController::Shake`).
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/render_assets.h"

namespace drelk {

namespace HitFeedback {

// Tuning, in seconds (shakes in game time, stops and slow motions in real time) and metres.
inline constexpr float kKillStop = 0.05f;           // three frames at 60 fps
inline constexpr float kBossHitStop = 0.07f;
inline constexpr float kFinalSlowScale = 0.3f;      // the level's last kill, a boss going down
inline constexpr float kFinalSlowSeconds = 0.9f;
inline constexpr float kHeroShake = 0.35f, kHeroShakeSeconds = 0.35f;
inline constexpr float kBossHitShake = 0.25f, kBossHitShakeSeconds = 0.3f;
inline constexpr float kBossKillShake = 0.5f, kBossKillShakeSeconds = 0.6f;
inline constexpr float kBlastShake = 0.6f, kBlastShakeSeconds = 0.5f;
inline constexpr float kBlastNear = 6.0f, kBlastFar = 30.0f;  // full shake within, none beyond
inline constexpr float kHeroKnock = 2.0f, kHeroKnockUp = 0.8f;  // impulses, away from the blow

/// The hero lost life: flash, a shake and a medium buzz, and a knock away from `from` (world
/// position) when the blow's source is known (nullptr: no knock). Called by the life loss.
void HeroHit(const Vector3* from);
/// The hero touched what kills (burning ground, a rail, a shot): a hard shake and the failure
/// buzz; no knock (the level is over).
void HeroKilled();
/// An enemy died: a hit-stop; the level's last kill (the one that won it) and a boss going down
/// also get the slow motion, and a boss a big shake.
void EnemyKilled(bool boss);
/// A hit on a boss that it survives: a hit-stop, a shake and a medium buzz.
void BossHit();
/// A blast at `at`: a shake that weakens with the hero's distance from it.
void Explosion(Vector3 at);
/// How strong a blast at `distance` metres from the hero shakes the view (0..1).
float BlastShare(float distance);

}  // namespace HitFeedback

/// The hero's flash: tints every renderer of the hero hot for a moment, then puts each colour
/// back exactly. Added to the hero the first time it is hit.
class HitFlash : public Component {
    DRELK_COMPONENT(HitFlash, Component)
public:
    static constexpr float kSeconds = 0.18f;
    static inline const Color kHot{2.6f, 0.55f, 0.45f, 1};

    /// Starts (or restarts) the flash.
    void Flash();
    bool IsFlashing() const { return left_ > 0; }

    void Update() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<HitFlash>&) {}

private:
    void PutBack();

    struct Tinted {
        std::shared_ptr<Material> material;
        Color original;
    };
    std::vector<Tinted> tinted_;
    float left_ = 0;
};

}  // namespace drelk
