// AudioSource and AudioListener (platform/audio.h) over the world's mixer.
#include <string>

#include "engine/audio/audio_system.h"
#include "platform/audio.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {

// The mixer of the current world; made on first use so a game without sounds pays nothing.
AudioSystem* Mixer() {
    World* w = World::Current();
    return w ? &w->System<AudioSystem>() : nullptr;
}
// The mixer only if it exists: nothing plays without one.
AudioSystem* ExistingMixer() {
    const World* w = World::Current();
    return w ? w->FindSystem<AudioSystem>() : nullptr;
}

}  // namespace

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("AudioSource on '" + name() + "' cannot play: the object is inactive or the source disabled");
        return;
    }
    AudioSystem* mixer = Mixer();
    if (!mixer) return;
    const AudioClip* c = mixer->bank().Find(clip);
    if (!c) {
        Debug::LogError("AudioSource on '" + name() + "': no sound '" + clip + "'");
        return;
    }
    // Restarting: the sound being cut fades out on its own voice while the new one starts.
    mixer->Stop({voiceIndex_, voiceSerial_});
    const VoiceId id = mixer->Start(*c, {volume, pitch, loop});
    voiceIndex_ = id.index;
    voiceSerial_ = id.serial;
}

void AudioSource::Stop() {
    if (AudioSystem* mixer = ExistingMixer()) mixer->Stop({voiceIndex_, voiceSerial_});
    voiceIndex_ = ~0u;
}

bool AudioSource::isPlaying() const {
    const AudioSystem* mixer = ExistingMixer();
    return mixer && mixer->IsPlaying({voiceIndex_, voiceSerial_});
}

float AudioSource::time() const {
    const AudioSystem* mixer = ExistingMixer();
    return mixer ? mixer->Time({voiceIndex_, voiceSerial_}) : 0.0f;
}

void AudioSource::SetVolume(float v) {
    volume = v;
    if (AudioSystem* mixer = ExistingMixer()) mixer->SetVolume({voiceIndex_, voiceSerial_}, v);
}

void AudioSource::SetPitch(float p) {
    pitch = p;
    if (AudioSystem* mixer = ExistingMixer()) mixer->SetPitch({voiceIndex_, voiceSerial_}, p);
}

void AudioSource::SetLoop(bool on) {
    loop = on;
    if (AudioSystem* mixer = ExistingMixer()) mixer->SetLoop({voiceIndex_, voiceSerial_}, on);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    if (voiceIndex_ != ~0u) Stop();
}

}  // namespace drelk
