/*
 * Feeds the game's mixed sound to OpenAL and turns haptic patterns into browser vibration. The
 * first gesture opens the device and queues every buffer once. From then on Pump moves each played
 * buffer back to the end of the queue with newly mixed samples. A nonzero source_ marks the stream
 * as open, and Pump does nothing without it.
 */
#include "app/web/web_devices.h"

#include <emscripten.h>

#include "engine/audio/audio_system.h"
#include "platform/engine/log.h"

// Browsers suspend an audio context made outside a gesture; a later gesture may resume it.
EM_JS(void, drelk_resume_audio, (), {
    if (typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx &&
        AL.currentCtx.audioCtx.state === "suspended")
        AL.currentCtx.audioCtx.resume();
});

// navigator.vibrate with alternating on / off milliseconds; absent on some browsers.
EM_JS(void, drelk_vibrate, (const int* times, int count), {
    if (!navigator.vibrate) return;
    var pattern = [];
    for (var i = 0; i < count; i++) pattern.push(HEAP32[(times >> 2) + i]);
    try {
        navigator.vibrate(pattern);
    } catch (e) {
    }
});

namespace drelk {

// Order matters: OpenAL refuses to delete a buffer still queued on a source, so the source goes
// first. The context must stop being current before it is destroyed, and the device closes last.
WebAudio::~WebAudio() {
    if (source_) {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBuffers, buffers_);
        mixer_.SetDeviceAttached(false);
    }
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
}

void WebAudio::OnGesture() {
    if (tried_) {
        drelk_resume_audio();
        return;
    }
    // Set before opening, so a failed attempt is not repeated; later gestures only try to resume.
    tried_ = true;
    device_ = alcOpenDevice(nullptr);
    if (device_) context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        Debug::Log("no audio in this browser: the game runs silent");
        return;
    }
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_);
    if (alGetError() != AL_NO_ERROR) {
        Debug::Log("the browser's audio cannot play: the game runs silent");
        source_ = 0;
        return;
    }
    pcm_.resize(static_cast<std::size_t>(kBufferFrames) * AudioSystem::kChannels);
    mixer_.SetDeviceAttached(true);
    for (ALuint b : buffers_) Fill(b);
    alSourcePlay(source_);
    drelk_resume_audio();
}

// The buffer must not be in the queue when this is called. The stereo format needs kChannels to be
// 2: 1024 frames give 2048 samples, 4096 bytes.
void WebAudio::Fill(ALuint buffer) {
    mixer_.MixInt16(pcm_.data(), kBufferFrames);
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(std::int16_t)),
                 AudioSystem::kSampleRate);
    alSourceQueueBuffers(source_, 1, &buffer);
}

void WebAudio::Pump() {
    if (!source_) return;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        Fill(b);
    }
    // An underrun (a long frame, a hidden tab) stops the source; start it again.
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Comes after the refill, so a restarted source has new sound to play.
    if (state != AL_PLAYING) alSourcePlay(source_);
}

void WebHaptics::Play(HapticPattern pattern) {
    const HapticShape shape = ShapeOf(pattern);
    // Room for three pulses: three on times and the two gaps between them take 5 entries.
    int times[6] = {};
    int n = 0;
    for (int i = 0; i < shape.count; ++i) {
        times[n++] = shape.pulses[i].onMs;
        if (i + 1 < shape.count) times[n++] = shape.pulses[i].offMs;
    }
    drelk_vibrate(times, n);
}

}  // namespace drelk
