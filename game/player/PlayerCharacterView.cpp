#include "game/player/PlayerCharacterView.h"

#include "game/flow/Controller.h"
#include "game/foundation/Constants.h"
#include "game/player/PlayerController.h"
#include "game/player/SwordView.h"
#include "platform/animation.h"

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
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    if (pc) ShowCharacter(pc->ChosenCharacterPrefab());
    FindBone(transform(), leftHandName, leftHandParent);
    FindBone(transform(), rightHandName, rightHandParent);
    if (!pc) {
        // The scene is still being built and its hub not yet registered: the first frame
        // brings the chosen body and the swords instead.
        spawnPending_ = true;
        return;
    }
    Spawn(pc->ChosenSwordPrefab());
}

void PlayerCharacterView::Start() {
    if (!spawnPending_) return;
    spawnPending_ = false;
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    if (!pc) return;
    if (GameObject* character = pc->ChosenCharacterPrefab(); character && character != shownCharacter.get()) {
        ShowCharacter(character);
        FindBone(transform(), leftHandName, leftHandParent);
        FindBone(transform(), rightHandName, rightHandParent);
    }
    Spawn(pc->ChosenSwordPrefab());
}

void PlayerCharacterView::ShowCharacter(GameObject* character) {
    if (!character || character == shownCharacter.get()) return;
    // The swords sit in the old hands; put a thrown pair to rest so its throw ends with it.
    for (SwordView* s : {currentLeftSwordView.get(), currentRightSwordView.get()})
        if (s && s->isOut()) s->SetSword();
    // Take the old body out of the hierarchy now, not at the end of the frame: the bone search
    // and the animator's binding below must see only the new one.
    Transform* self = transform();
    while (self->childCount() > 0) {
        GameObject* old = self->GetChild(0)->gameObject();
        old->SetActive(false);
        old->transform()->SetParent(nullptr, false);
        Destroy(old);
    }
    currentLeftBlade = currentRightBlade = nullptr;
    currentLeftSwordView = currentRightSwordView = nullptr;
    leftHandParent = rightHandParent = nullptr;  // they left with the old body
    // The template's root stands for the model itself: its children become the model's.
    GameObject* copy = Instantiate(character, self);
    Transform* body = copy->transform();
    while (body->childCount() > 0) body->GetChild(0)->SetParent(self, false);
    copy->SetActive(false);
    body->SetParent(nullptr, false);
    Destroy(copy);
    shownCharacter = character;
    if (Animator* anim = gameObject()->GetComponent<Animator>()) anim->Rebind();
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
