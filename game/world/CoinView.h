#pragma once
// A pick-up (a coin, or the extra life drawn in its place). Enabled, it shows at full size and
// untaken; the player running through its trigger takes it: a coin adds its `value` to the
// stored coins (one write) and the HUD's counter counts up, `onTaken` runs (an extra life binds
// the player's health gain there), and the pick-up flies to just above the player while its
// mesh shrinks, switching itself off when the mesh is gone.
#include "platform/audio.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class CoinView : public Component {
    DRELK_COMPONENT(CoinView, Component)
public:
    bool taken = false;
    Vector3 currentSize{0.2644573f, 0.2644573f, 0.2644573f};
    /// Time constants of the shrink and of the flight to the player, seconds.
    float scaleduration = 0.3f;
    float closeduration = 0.1f;
    /// Where above the player's position the coin flies to.
    Vector3 offset{0, 1.3f, 0};
    Ref<Transform> meshTransform;
    /// Coins a collected pick-up is worth (0: it gives none, an extra life).
    int value = 1;
    /// Played when taken (optional).
    Ref<AudioSource> sound;
    /// Handlers run when the player takes it.
    EventList onTaken;

    void OnEnable() override;
    void Update() override;
    /// The player (its body or its sensor) running into the trigger takes it, while a game runs.
    void OnTriggerEnter(Collider* other) override;

    /// Takes the pick-up now: coins stored, counter updated, `onTaken`, then the flight.
    /// Nothing the second time.
    void Take();

    static void Describe(TypeBuilder<CoinView>& t);
};

}  // namespace drelk
