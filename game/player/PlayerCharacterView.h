#pragma once
// The player's character model: each time it is enabled it finds its two hand bones by name
// and puts a fresh pair of swords (the player's first sword template) into them, destroying
// the pair it held before, so the model always carries exactly two swords.
//
// Bone search: depth first from the model's own transform; a child whose name matches exactly
// is taken and not searched below; the last match found wins. An absent name leaves the hand
// as it was (none on the first enable).
#include <string>
#include <string_view>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class SwordView;

class PlayerCharacterView : public Component {
    DRELK_COMPONENT(PlayerCharacterView, Component)
public:
    std::string rightHandName = "mixamorig:RightHand";
    std::string leftHandName = "mixamorig:RightHand";
    /// Local position of a sword in its hand.
    Vector3 spawnedPosition{};
    Ref<Transform> rightHandParent, leftHandParent;
    Ref<GameObject> currentLeftBlade, currentRightBlade;
    Ref<SwordView> currentLeftSwordView, currentRightSwordView;

    /// The character template whose body the model shows now; none while it shows the body it
    /// was built with.
    Ref<GameObject> shownCharacter;

    /// Dresses the model as the character chosen in the shop (when that is not the one shown),
    /// finds the left hand, then the right hand, then spawns the chosen sword (the first sword
    /// template when the shop's choice has none).
    void OnEnable() override;
    /// Brings the swords when the first enable came before the scene's hub was registered.
    void Start() override;
    /// Replaces both swords with new instances of `prefab`, placed at `spawnedPosition` in each
    /// hand with unit scale and no rotation. Swords that are out are put to rest first, so their
    /// throw ends with them. No template: empty hands.
    void Spawn(GameObject* prefab);

    /// Replaces the model's body (all its children, swords included) with a copy of the children
    /// of `character`, whose rig carries the same bone names, and rebinds the model's animator
    /// to it; the old body leaves the hierarchy at once. The hands are cleared, not searched again.
    /// No template, or the one shown already: nothing changes.
    void ShowCharacter(GameObject* character);

    /// The search described above, below `from`; `found` is left alone when nothing matches.
    static void FindBone(const Transform* from, std::string_view name, Ref<Transform>& found);

    static void Describe(TypeBuilder<PlayerCharacterView>& t);

private:
    bool spawnPending_ = false;
};

}  // namespace drelk
