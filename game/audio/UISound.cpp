/*
 * Lets static calls swap the sprites of the sound and music images on one registered live panel,
 * so callers need no reference to it.
 */
#include "game/audio/UISound.h"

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
    // While the registered panel lives, a second one is ignored and the static updates never reach
    // it.
    if (!instance_) instance_ = this;
}

void UISound::UpdateSoundIcon(bool isSound) {
    UISound* self = Instance();
    if (self && self->soundImage) self->soundImage->SetSprite(isSound ? self->soundOnSprite : self->soundOffSprite);
}

void UISound::UpdateMusicIcon(bool isMusic) {
    UISound* self = Instance();
    if (self && self->musicImage) self->musicImage->SetSprite(isMusic ? self->musicOnSprite : self->musicOffSprite);
}

}  // namespace drelk
