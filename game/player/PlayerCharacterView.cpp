#include "game/player/PlayerCharacterView.h"

#include "game/flow/Controller.h"
#include "game/foundation/Constants.h"
#include "game/player/PlayerController.h"
#include "game/player/SwordView.h"

namespace drelk {

void PlayerCharacterView::Describe(TypeBuilder<PlayerCharacterView>& t) {
    t.Field("rightHandName", &PlayerCharacterView::rightHandName)
        .Field("leftHandName", &PlayerCharacterView::leftHandName)
        .Field("spawnedPosition", &PlayerCharacterView::spawnedPosition)
        .Op("Spawn", &PlayerCharacterView::Spawn);
}

void PlayerCharacterView::FindBone(const Transform* from, std::string_view name, Ref<Transform>& found) {
    if (!from) return;
    for (int i = 0; i < from->childCount(); ++i) {
        Transform* child = from->GetChild(i);
        if (child->gameObject()->name() == name) {
            found = child;
            return;  // the rest of this level is not walked, nor the match's own children
        }
        if (child->childCount() > 0) FindBone(child, name, found);
    }
}

void PlayerCharacterView::OnEnable() {
    FindBone(transform(), leftHandName, leftHandParent);
    FindBone(transform(), rightHandName, rightHandParent);
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    if (!pc) {
        // The scene is still being built and its hub not yet registered: the first frame
        // brings the swords instead.
        spawnPending_ = true;
        return;
    }
    Spawn(pc->swordPrefabs.empty() ? nullptr : pc->swordPrefabs[0].get());
}

void PlayerCharacterView::Start() {
    if (!spawnPending_) return;
    spawnPending_ = false;
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    if (pc) Spawn(pc->swordPrefabs.empty() ? nullptr : pc->swordPrefabs[0].get());
}

void PlayerCharacterView::Spawn(GameObject* prefab) {
    // A pair replaced in mid-flight never lands: put it to rest first, which ends its throw
    // (so the next one may start) and brings its blades back to be destroyed with it.
    for (SwordView* s : {currentLeftSwordView.get(), currentRightSwordView.get()})
        if (s && s->isOut()) s->SetSword();
    if (currentLeftBlade) Destroy(currentLeftBlade.get());
    if (currentRightBlade) Destroy(currentRightBlade.get());
    currentLeftBlade = currentRightBlade = nullptr;
    currentLeftSwordView = currentRightSwordView = nullptr;
    if (!prefab) return;  // no sword template yet: empty hands
    const auto make = [this, prefab](Transform* hand) {
        GameObject* blade = Instantiate(prefab, hand);
        Transform* t = blade->transform();
        t->SetLocalPosition(spawnedPosition);
        t->SetLocalScale(Vect::one);
        t->SetLocalEulerAngles(Vect::zero);
        return blade;
    };
    GameObject* left = make(leftHandParent.get());
    GameObject* right = make(rightHandParent.get());
    currentLeftBlade = left;
    currentRightBlade = right;
    currentLeftSwordView = left->GetComponentInChildren<SwordView>(true);
    currentRightSwordView = right->GetComponentInChildren<SwordView>(true);
}

}  // namespace drelk
