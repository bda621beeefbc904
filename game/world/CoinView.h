#pragma once
// A coin pick-up. Enabled, it shows at full size and untaken; once `taken` is set it flies to
// just above the player while its mesh shrinks, and switches itself off when the mesh is gone.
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

    void OnEnable() override;
    void Update() override;

    static void Describe(TypeBuilder<CoinView>& t);
};

}  // namespace drelk
