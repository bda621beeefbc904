/*
 * Show sets the fill, decides whether health is low and restarts a timer; Update keeps the bar at
 * the player's position and advances that timer until it hides the holder. While health is low the
 * timer stands still, so the bar stays up until a later Show reports 40 or more.
 */
#include "game/player/PlayerLifeView.h"

#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"
#include "platform/engine/time.h"

namespace drelk {

namespace {
constexpr int kLowLife = 40;
}

void PlayerLifeView::Describe(TypeBuilder<PlayerLifeView>& t) {
    t.Field("playerLifeHolder", &PlayerLifeView::playerLifeHolder)
        .Field("playerLifeFill", &PlayerLifeView::playerLifeFill)
        .Field("anim", &PlayerLifeView::anim)
        .Op("Show", &PlayerLifeView::Show);
}

void PlayerLifeView::Start() {
    if (GameObject* holder = playerLifeHolder.get()) holder->SetActive(false);
    if (Animator* a = anim.get()) a->SetEnabled(false);
}

void PlayerLifeView::Update() {
    if (const Controller* hub = Controller::self())
        if (const PlayerController* pc = hub->playerController.get())
            if (const Transform* player = pc->playerTransform.get()) transform()->SetPosition(player->position());
    GameObject* holder = playerLifeHolder.get();
    if (!holder || !holder->activeSelf() || lowLife) return;
    dt += Time::deltaTime() * 0.5f;
    if (dt >= 1) {
        holder->SetActive(false);
        dt = 0;
    }
}

void PlayerLifeView::Show(int life) {
    if (Transform* fill = playerLifeFill.get()) {
        const Vector3 s = fill->localScale();
        // Health of 35 gives a width of 0.35. The last hit can leave health below zero, which is
        // drawn as an empty bar, not a mirrored one.
        fill->SetLocalScale({life > 0 ? life / 100.0f : 0.0f, s.y, s.z});
    }
    lowLife = life < kLowLife;
    if (Animator* a = anim.get()) a->SetEnabled(lowLife);
    dt = 0;
    if (GameObject* holder = playerLifeHolder.get()) holder->SetActive(true);
}

}  // namespace drelk
