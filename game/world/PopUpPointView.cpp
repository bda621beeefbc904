/*
 * Plays the pop-up's sound through SoundManager on every enable, so a reused object sounds again,
 * and deactivates it on request or at game over.
 */
#include "game/world/PopUpPointView.h"

#include "game/audio/SoundManager.h"
#include "game/flow/GlobalData.h"

namespace drelk {

void PopUpPointView::Describe(TypeBuilder<PopUpPointView>& t) {
    t.Field("text", &PopUpPointView::text).Field("sound", &PopUpPointView::sound).Op("Deactivate", &PopUpPointView::Deactivate);
}

void PopUpPointView::OnEnable() { SoundManager::PlaySound(sound.get()); }

void PopUpPointView::Deactivate() { gameObject()->SetActive(false); }

void PopUpPointView::Update() {
    if (GlobalData::isGameOver) Deactivate();
}

}  // namespace drelk
