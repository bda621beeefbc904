/*
 * Sets the sound and music images from on/off flags: the static update calls reach whichever panel
 * is registered in Awake, while a panel being enabled sets its own sound image.
 */
#include "game/audio/UISound.h"

#include "game/audio/SoundManager.h"

namespace drelk {

void UISound::Describe(TypeBuilder<UISound>& t) {
    t.Field("soundOnSprite", &UISound::soundOnSprite)
        .Field("soundOffSprite", &UISound::soundOffSprite)
        .Field("soundImage", &UISound::soundImage)
        .Field("musicOnSprite", &UISound::musicOnSprite)
        .Field("musicOffSprite", &UISound::musicOffSprite)
        .Field("musicImage", &UISound::musicImage);
}

void UISound::Awake() {
    if (!instance_) instance_ = this;
}

// Works on this panel's own image instead of going through Instance(), so a panel that is not the
// registered one also opens with the right icon.
void UISound::OnEnable() { ShowSoundIcon(SoundManager::isSound); }

void UISound::ShowSoundIcon(bool isSound) {
    if (soundImage) soundImage->SetSprite(isSound ? soundOnSprite : soundOffSprite);
}

void UISound::UpdateSoundIcon(bool isSound) {
    if (UISound* self = Instance()) self->ShowSoundIcon(isSound);
}

void UISound::UpdateMusicIcon(bool isMusic) {
    UISound* self = Instance();
    if (self && self->musicImage) self->musicImage->SetSprite(isMusic ? self->musicOnSprite : self->musicOffSprite);
}

}  // namespace drelk
