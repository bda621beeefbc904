#pragma once
// Sits on each pooled copy of a one-shot cue: plays the copy's source when the copy is activated
// and deactivates the copy once the source has stopped, which hands it back to the pool.
#include "platform/audio.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class Sound : public Component {
    DRELK_COMPONENT(Sound, Component)
public:
    /// The copy's audio source (content; the object's own source when left unset).
    Ref<AudioSource> source;

    void Awake() override;
    /// Plays `source` through SoundManager::PlaySound (so not with sound off).
    void OnEnable() override;
    /// Deactivates the object once `source` is not playing.
    void Update() override;

    static void Describe(TypeBuilder<Sound>& t) { t.Field("source", &Sound::source); }
};

}  // namespace drelk
