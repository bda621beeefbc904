#pragma once
// One of the hero's two swords: the flight of a throw. A throw sends `holder` (the blade with
// its effects) level and spinning to a point `PlayerController.throwDistance` ahead of the
// player, then back to the sword's own place in the hand, which has moved on with the running
// player meanwhile; each leg lasts `PlayerController.throwDuration` seconds of game time. While
// the blade is out, the slicer object of the throw kind is shown (its blade cuts what it passes)
// and the matching trail plays.
//
// Cycle: resting (holder a child of the sword, pose recorded on the first frame) -> outbound
// (`isThrowing`) -> returning (`isClosing`) -> resting (`SetSword`, which also frees the next
// throw and ends a tornado throw).
#include "game/world/YRotation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/particles.h"

namespace drelk {

class SwordView : public Component {
    DRELK_COMPONENT(SwordView, Component)
public:
    Ref<Transform> holder;           ///< the flying part; a child of the sword while resting
    Vector3 startPosition{};         ///< holder's resting local position (first frame)
    Quaternion startRotation{};      ///< holder's resting local rotation (first frame)
    bool isThrowing = false;         ///< outbound leg under way
    bool isClosing = false;          ///< return leg under way
    float dt = 0;                    ///< progress of the current leg, 0 to 1
    Vector3 endPosition{};           ///< world target of the outbound leg
    Vector3 holderCurrentPosition{}; ///< world start of the current leg
    Ref<YRotation> yRotation;        ///< spins the blade while it flies
    Ref<GameObject> progressSword;   ///< gauge display (shown and hidden by PlayerController)
    Ref<ParticleSystem> tornadoEffect;
    Ref<ParticleSystem> normalEffect;
    Ref<GameObject> powerEffect;         ///< glow while the gauge is full
    Ref<GameObject> normalThrownSlicer;  ///< cutting object of a normal throw
    Ref<GameObject> boostThrownSlicer;   ///< cutting object of a tornado throw
    Ref<Transform> swords;               ///< the model, straightened after each throw

    /// Records the resting pose of `holder`; hides `progressSword`.
    void Start() override;
    /// Starts the outbound leg: effects and cue of the throw kind (tornado when
    /// `PlayerController.isInSwordTornadoMode`), holder detached and levelled, spin on.
    /// Called by PlayerController.ThrowSword for the left, then the right sword.
    void Throw();
    /// Advances the legs; the return homes on the hand's current position every frame.
    void Update() override;
    /// Back at rest: effects off, the player's normal throw settings restored, tornado mode
    /// ended (its gauge target drained to 0), holder re-attached in its resting pose,
    /// `PlayerController.IsSwordThrowing` cleared.
    void SetSword();
    /// A detached blade goes with its sword, and a throw cut short this way frees the next one.
    void OnDestroy() override;

    /// True while either leg is under way.
    bool isOut() const { return isThrowing || isClosing; }

    static void Describe(TypeBuilder<SwordView>& t);
};

}  // namespace drelk
