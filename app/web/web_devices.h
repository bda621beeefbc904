#pragma once
// The browser's devices as the web backend uses them: Web Audio through OpenAL (opened on the
// first tap, as browsers allow sound only after a gesture) and vibration for haptics.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <vector>

#include "platform/haptics.h"

namespace drelk {

class AudioSystem;

/// Streams the world's mixer into an OpenAL source: a few short buffers kept queued, refilled
/// from the main loop. Until it opens, the mixer keeps time by itself (no device attached).
class WebAudio {
public:
    explicit WebAudio(AudioSystem& mixer) : mixer_(mixer) {}
    ~WebAudio();
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    /// Call from inside a user gesture's event handler: opens the device the first time and
    /// resumes a context the browser suspended. Failing leaves the game silent (one log line).
    void OnGesture();
    /// Refills the buffers the device has played (every frame).
    void Pump();
    bool open() const { return source_ != 0; }

private:
    static constexpr int kBuffers = 4;
    static constexpr int kBufferFrames = 1024;  // about 21 ms at 48 kHz
    void Fill(ALuint buffer);
    AudioSystem& mixer_;
    bool tried_ = false;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint source_ = 0;
    ALuint buffers_[kBuffers] = {};
    std::vector<std::int16_t> pcm_;
};

/// The Vibration API as the game's haptics: each pattern's timing (browsers have no strength).
/// Where the browser cannot vibrate, a pattern does nothing.
class WebHaptics final : public HapticsDevice {
public:
    void Play(HapticPattern pattern) override;
};

}  // namespace drelk
