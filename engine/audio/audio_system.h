#pragma once
// The software mixer: a world's playing sounds, summed into interleaved stereo at 48 kHz.
//
// Threads. The game (main thread) starts, stops and changes sounds; a device backend pulls
// frames with `Mix` from its own audio thread. They share one short mutex: a mix copies the
// playing voices out under it, mixes without it, and writes the new positions back under it
// (a voice the game re-used meanwhile keeps the game's state). Neither side holds the lock while
// doing real work, and the mixing side never allocates or logs.
//
// Time. While a device is attached (`SetDeviceAttached(true)`), sounds advance only by the
// frames it mixes: what the player has heard is what has played. Otherwise (headless, tests, a
// browser before its first tap) each world frame advances them at the end of the frame (Render
// phase) by that frame's unscaled time, as a silent device would: a sound played for its length
// in frames ends on time, and pausing the game does not hold sounds, just as a device would not.
//
// Output. Voices are summed, scaled by the master volume, then pass a peak limiter with a 1.0
// ceiling (instant attack, 100 ms release): a sum that stays within -1..1 comes out exactly as
// summed, a louder one is turned down just enough, so output never leaves -1..1.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/audio/sound_bank.h"
#include "engine/core/world.h"

namespace drelk {

/// Names one playback of a clip. It goes stale when the sound ends, is stopped, or its voice is
/// taken by a newer sound (all voices busy): a stale id reads as not playing and ignores changes.
struct VoiceId {
    std::uint32_t index = ~0u;
    std::uint32_t serial = 0;
};

struct PlayParams {
    float volume = 1;  ///< clamped 0..1
    float pitch = 1;   ///< playback rate, clamped 0.05..8
    bool loop = false;
};

class AudioSystem final : public World::SystemBase {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    /// Sounds that can play at once. When all are busy, a new sound takes the voice of one that
    /// is fading out, else of the oldest one-shot, else of the oldest loop.
    static constexpr int kMaxVoices = 32;
    /// A stopped or restarted sound fades out over this many frames (5 ms) instead of clicking.
    static constexpr int kFadeFrames = 240;
    static constexpr float kCeiling = 1.0f;

    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    /// The clips of this world (loaded by the app from content/sounds/).
    SoundBank& bank() { return bank_; }
    const SoundBank& bank() const { return bank_; }

    // --- game side (main thread) -------------------------------------------------------------
    /// Starts `clip` (which must outlive the system: clips of `bank()` do) from its beginning. An
    /// empty clip plays nothing (the id is stale at once).
    VoiceId Start(const AudioClip& clip, const PlayParams& params);
    /// Fades the sound out; it reads as not playing at once.
    void Stop(VoiceId id);
    void SetVolume(VoiceId id, float volume);
    void SetPitch(VoiceId id, float pitch);
    void SetLoop(VoiceId id, bool loop);
    bool IsPlaying(VoiceId id) const;
    /// Seconds into the clip (wrapped for a loop); 0 when not playing.
    float Time(VoiceId id) const;
    /// Voices in use, fading ones included.
    int activeVoices() const;
    /// Scales the whole mix, 0..1 (settings: sound on or off).
    void SetMasterVolume(float volume);
    float masterVolume() const;

    // --- device side ---------------------------------------------------------------------------
    /// Called by the backend (any thread) when its device starts (true) or stops (false) pulling
    /// frames; see "Time" above. It must stop pulling before the world is destroyed.
    void SetDeviceAttached(bool attached) { deviceAttached_.store(attached, std::memory_order_release); }
    bool deviceAttached() const { return deviceAttached_.load(std::memory_order_acquire); }
    /// Writes `frames` frames of interleaved stereo (left, right) in -1..1 at 48 kHz into
    /// `interleavedStereo` (2 × frames floats) and advances every sound by that much. Call from
    /// one thread at a time (the device's); it never blocks on game code beyond the short lock.
    void Mix(float* interleavedStereo, int frames);
    /// The same as 16-bit signed samples.
    void MixInt16(std::int16_t* interleavedStereo, int frames);
    /// Advances every sound by `frames` without producing output: what each frame does when no
    /// device is attached.
    void Advance(int frames);

private:
    enum class State : std::uint8_t { Free, Playing, Fading };
    struct Voice {
        // Set by the game.
        const AudioClip* clip = nullptr;
        std::uint32_t serial = 0;  // new for every Start; also its age
        float volume = 1, pitch = 1;
        bool loop = false;
        State state = State::Free;
        // Advanced by the mixer (the game resets them on Start and Stop).
        double position = 0;  // clip frames
        float appliedGain = 0;
        int fadeLeft = 0;
    };
    // A voice as one mix sees it.
    struct Mixing {
        int index = 0;
        std::uint32_t serial = 0;
        const AudioClip* clip = nullptr;
        double position = 0, step = 0;
        float gainFrom = 0, gainTo = 0;
        bool loop = false, fading = false, ended = false;
        int fadeLeft = 0;
    };

    void Render(float* out, int frames);  // out == nullptr: advance only
    int TakeVoice();                      // with mutex_ held
    Voice* Find(VoiceId id);              // with mutex_ held; nullptr when stale
    const Voice* Find(VoiceId id) const;

    World& world_;
    SoundBank bank_;
    mutable std::mutex mutex_;  // guards voices_, master_, nextSerial_
    std::array<Voice, kMaxVoices> voices_{};
    float master_ = 1;
    std::uint32_t nextSerial_ = 0;
    std::atomic<bool> deviceAttached_{false};

    // Mixing side only (one mix at a time: renderMutex_ keeps a stray second caller out).
    std::mutex renderMutex_;
    std::array<Mixing, kMaxVoices> mixing_{};
    float limiterGain_ = 1;
    double pendingFrames_ = 0;  // game side: fractions of a frame the frames have not advanced yet
};

}  // namespace drelk
