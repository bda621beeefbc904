#pragma once
/// Sound: sources that play named clips through the engine's software mixer (48 kHz stereo).
///
/// Clips are synthesized when the content loads, one per file `content/sounds/<name>.json`; a
/// source names its clip by that file name (`"clip": "coin"`). Sounds are not positional: every
/// source plays at its volume in both ears.
///
/// Time: a playing sound advances with the audio the device has played. With no device (headless
/// runs, tests, a browser before its first tap) it advances by each frame's time, unscaled, so a
/// sound ends when it would have been heard to end, and pausing the game (time scale 0) does not
/// hold its sounds. `isPlaying()` turns false once the sound has played to its end.
///
/// All calls are made on the main thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/registry.h"

namespace drelk {

/// Plays one clip at a time (Play again restarts it; the sound it cuts fades out in 5 ms, so
/// a restart never clicks). The object going inactive, the component being disabled or
/// destroyed stops it.
class AudioSource : public Component {
    DRELK_COMPONENT(AudioSource, Component)
public:
    /// Name of the sound file (without ".json") under content/sounds/.
    std::string clip;
    /// Loudness 0..1 (values outside are clamped when played).
    float volume = 1;
    /// Playback rate: 2 plays an octave higher in half the time. Clamped to 0.05..8.
    float pitch = 1;
    /// Start again from the beginning when the clip ends.
    bool loop = false;
    /// Play as soon as the source is enabled on an active object (scene build, instantiation,
    /// re-activation).
    bool playOnAwake = false;

    /// Plays `clip` from its start (restarting it if it is playing). On an inactive object or a
    /// disabled source it logs a warning and plays nothing; an unknown clip logs an error.
    void Play();
    /// Stops at once (the sound fades out over 5 ms). Does nothing when not playing.
    void Stop();
    bool isPlaying() const;
    /// Seconds into the clip of the playing sound (wraps for a loop), 0 when not playing.
    float time() const;

    /// These set the field and change a playing sound right away (assigning the field alone
    /// takes effect at the next Play).
    void SetVolume(float v);
    void SetPitch(float p);
    void SetLoop(bool on);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<AudioSource>& t) {
        t.Field("clip", &AudioSource::clip)
            .Field("volume", &AudioSource::volume)
            .Field("pitch", &AudioSource::pitch)
            .Field("loop", &AudioSource::loop)
            .Field("playOnAwake", &AudioSource::playOnAwake)
            .Op("Play", &AudioSource::Play)
            .Op("Stop", &AudioSource::Stop)
            .Op("SetVolume", &AudioSource::SetVolume)
            .Op("SetPitch", &AudioSource::SetPitch)
            .Op("SetLoop", &AudioSource::SetLoop);
    }

private:
    // The mixer's handle of the current playback (a stale one reads as not playing).
    std::uint32_t voiceIndex_ = ~0u;
    std::uint32_t voiceSerial_ = 0;
};

/// Marks the object that hears the scene (the camera). Sounds are not positional yet, so it
/// changes nothing; content carries it so positional sound can arrive without content edits.
class AudioListener : public Component {
    DRELK_COMPONENT(AudioListener, Component)
};

}  // namespace drelk
