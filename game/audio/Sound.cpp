/*
 * Plays its source on being enabled and deactivates the object at the first update that finds it
 * silent.
 */
#include "game/audio/Sound.h"

#include "game/audio/SoundManager.h"

namespace drelk {

void Sound::Awake() {
    if (!source) source = GetComponent<AudioSource>();
}

void Sound::OnEnable() { SoundManager::PlaySound(source.get()); }

void Sound::Update() {
    if (!source || !source->isPlaying()) gameObject()->SetActive(false);
}

}  // namespace drelk
