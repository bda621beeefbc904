/*
 * Decides whether audio cues may be heard, and starts, fades and repitches them. The on/off flag
 * is read from the settings in Awake, and PlaySound and PoolAndPlay test it first, so callers need
 * no check of their own. Pooled cues start by activation: the copy is switched on here, and a
 * Sound on it then calls back into PlaySound. Fades run as sequences and pitch changes as tweens,
 * so both go on after the call that started them.
 */
#include "game/audio/SoundManager.h"

#include <algorithm>

#include "game/audio/UISound.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/tween.h"

namespace drelk {

void SoundManager::Describe(TypeBuilder<SoundManager>& t) {
    t.Field("button", &SoundManager::button)
        .Field("menuBG", &SoundManager::menuBG)
        .Field("gameplayBG", &SoundManager::gameplayBG)
        .Field("levelStart", &SoundManager::levelStart)
        .Field("levelFinish", &SoundManager::levelFinish)
        .Field("gameOver", &SoundManager::gameOver)
        .Field("win", &SoundManager::win)
        .Field("run", &SoundManager::run)
        .Field("throwSword", &SoundManager::throwSword)
        .Field("power", &SoundManager::power)
        .Field("slice", &SoundManager::slice)
        .Field("objectSlice", &SoundManager::objectSlice)
        .Field("grassCut", &SoundManager::grassCut)
        .Field("blastTank", &SoundManager::blastTank)
        .Field("explode", &SoundManager::explode)
        .Field("celebrate", &SoundManager::celebrate)
        .Field("unlock", &SoundManager::unlock)
        .Field("notEnoughVC", &SoundManager::notEnoughVC)
        .Field("popUp", &SoundManager::popUp)
        .Field("perfects", &SoundManager::perfects)
        .Field("index", &SoundManager::index)
        .Field("pool", &SoundManager::pool)
        .Op("CheckSound", &SoundManager::CheckSound)
        .Op("PlayPerfectSound", &SoundManager::PlayPerfectSound)
        .Op("ResetSequence", &SoundManager::ResetSequence);
}

void SoundManager::Awake() {
    if (!instance_) instance_ = this;
    CheckSound();
}

void SoundManager::CheckSound() {
    // The stored value is inverted: 0 means sound on and 1 means off.
    isSound = Settings().GetInt(IS_SOUND) == 0;
    UISound::UpdateSoundIcon(isSound);  // nothing while no settings panel lives
}

void SoundManager::PlaySound(AudioSource* source) {
    if (!isSound || !source) return;
    // StopWithFade leaves the pitch at or near 0, so it is reset before each play.
    source->SetPitch(1);
    source->Play();
}

void SoundManager::PoolAndPlay(GameObject* prefab, Transform* at) {
    if (!isSound || !prefab || !pool) return;
    GameObject* copy = pool->Pool(prefab);
    if (!copy) return;
    // Placed before activation, because a Sound on the copy starts playing as soon as it is
    // enabled.
    if (at) copy->transform()->SetPosition(at->position());
    copy->SetActive(true);
}

void SoundManager::StopBG(AudioSource* source) {
    if (source) StartSequence(StopWithFade(source));
}

Sequence SoundManager::StopWithFade(Ref<AudioSource> source) {
    float l = 0;
    while (l < 1) {
        // Two per second, so the slide lasts half a second.
        l += 2 * Time::deltaTime();
        if (!source) co_return;  // destroyed with its scene meanwhile
        source->SetPitch(1.0f - std::clamp(l, 0.0f, 1.0f));  // a linear slide from 1 to 0
        co_await NextFrame{};
    }
    if (source) source->Stop();
}

void SoundManager::ToggleSound(const std::function<void(bool)>& isSoundOn) {
    if (isSound) {
        isSound = false;
        Settings().SetInt(IS_SOUND, 1);
        if (isSoundOn) isSoundOn(false);
        if (gameplayBG) gameplayBG->Stop();
        if (menuBG) menuBG->Stop();
    } else {
        isSound = true;
        Settings().SetInt(IS_SOUND, 0);
        if (isSoundOn) isSoundOn(true);
    }
    // Starts the menu music after switching on; after switching off PlaySound returns at once.
    PlaySound(menuBG.get());
    UISound::UpdateSoundIcon(isSound);
}

void SoundManager::PlayPerfectSound() {
    if (perfects.empty()) return;
    // Brings the index back into range in case it was set from outside. With 3 cues, successive
    // calls play 0, 1, 2 and then 2 again.
    index = std::clamp(index, 0, static_cast<int>(perfects.size()) - 1);
    PlaySound(perfects[static_cast<std::size_t>(index)].get());
    index = std::min(index + 1, static_cast<int>(perfects.size()) - 1);
}

void SoundManager::ChangePitch(AudioSource* source, float pitch, float duration) {
    if (!source) return;
    // The tween callbacks hold a Ref and test it, since the source may be destroyed before the
    // tween ends.
    const Ref<AudioSource> s = source;
    Tween::Float([s] { return s ? s->pitch : 1.0f; },
                 [s](float p) {
                     if (s) s->SetPitch(p);
                 },
                 pitch, duration)
        .SetLink(source->gameObject());
}

void SoundManager::HapticLight() { Haptics::Play(HapticPattern::LightImpact); }
void SoundManager::HapticMedium() { Haptics::Play(HapticPattern::MediumImpact); }
void SoundManager::HapticHeavy() { Haptics::Play(HapticPattern::HeavyImpact); }
void SoundManager::HapticFail() { Haptics::Play(HapticPattern::Failure); }
void SoundManager::HapticSuccess() { Haptics::Play(HapticPattern::Success); }

}  // namespace drelk
