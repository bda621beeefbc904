/*
 * Plays its sound on every enabling, so a reused pop-up sounds again, and offers Deactivate to
 * switch the object off.
 */
#include "game/world/PopUpPointView.h"

#include "game/audio/SoundManager.h"

namespace drelk {

void PopUpPointView::Describe(TypeBuilder<PopUpPointView>& t) {
    t.Field("text", &PopUpPointView::text).Field("sound", &PopUpPointView::sound).Op("Deactivate", &PopUpPointView::Deactivate);
}

void PopUpPointView::OnEnable() { SoundManager::PlaySound(sound.get()); }

void PopUpPointView::Deactivate() { gameObject()->SetActive(false); }

}  // namespace drelk
