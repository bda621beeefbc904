// The software mixer.
//
// Sections: game side · mixing · device side.
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

namespace drelk {

namespace {

float ClampVolume(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The lower bound keeps every voice's step above zero, so a playing position only moves forward
// and a one-shot always reaches its end.
float ClampPitch(float p) { return std::clamp(p, 0.05f, 8.0f); }

// Per-frame recovery of the limiter's gain toward 1 (a 100 ms time constant).
const float kLimiterRelease = 1.0f - std::exp(-1.0f / (0.1f * AudioSystem::kSampleRate));

// Bounds the stack buffer to 512 × 2 floats (4 KB); longer requests are served in several chunks.
constexpr int kChunkFrames = 512;  // MixInt16's float scratch

}  // namespace

AudioSystem::AudioSystem(World& world) : world_(world) {
    world_.AddHook(FramePhase::Render, [this] {
        if (deviceAttached()) return;
        // The fraction is carried over because a world frame rarely holds a whole number of
        // samples: at 144 fps it is 333.33, so two frames advance 333 and about every third 334.
        // Dropping it would make sounds run slow.
        pendingFrames_ += static_cast<double>(world_.time.unscaledDeltaTime) * kSampleRate;
        const int frames = static_cast<int>(pendingFrames_);
        pendingFrames_ -= frames;
        if (frames > 0) Advance(frames);
    });
}

AudioSystem::~AudioSystem() = default;

// --- game side ----------------------------------------------------------------------------------

int AudioSystem::TakeVoice() {
    // A free voice is returned at once, so the ranking only matters when all are busy. Equal ranks
    // go to the lower serial, the older sound: a fading voice with serial 9 is taken before a
    // one-shot with serial 3, and of two loops with serials 4 and 7 the first goes.
    int best = -1;
    auto rank = [](const Voice& v) {  // lower is taken first
        switch (v.state) {
            case State::Free: return 0;
            case State::Fading: return 1;
            case State::Playing: return v.loop ? 3 : 2;
        }
        return 3;
    };
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[i];
        if (v.state == State::Free) return i;
        if (best < 0) {
            best = i;
            continue;
        }
        const Voice& b = voices_[best];
        if (rank(v) < rank(b) || (rank(v) == rank(b) && v.serial < b.serial)) best = i;
    }
    return best;
}

// A default id fails the range check. The state is tested as well as the serial because a voice
// that ended keeps its old serial until the next Start.
AudioSystem::Voice* AudioSystem::Find(VoiceId id) {
    if (id.index >= static_cast<std::uint32_t>(kMaxVoices)) return nullptr;
    Voice& v = voices_[id.index];
    return v.serial == id.serial && v.state != State::Free ? &v : nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(VoiceId id) const {
    return const_cast<AudioSystem*>(this)->Find(id);
}

VoiceId AudioSystem::Start(const AudioClip& clip, const PlayParams& params) {
    // Render relies on this check: an empty clip would give it a zero length to wrap by and no
    // sample to read.
    if (clip.samples.empty() || clip.sampleRate <= 0) return {};
    const std::lock_guard<std::mutex> lock(mutex_);
    const int i = TakeVoice();
    Voice& v = voices_[i];
    v.clip = &clip;
    // The new serial makes ids of the voice's former sound stale, and tells a mix in progress not
    // to write its old position over this one.
    v.serial = ++nextSerial_;
    v.volume = ClampVolume(params.volume);
    v.pitch = ClampPitch(params.pitch);
    v.loop = params.loop;
    v.state = State::Playing;
    v.position = 0;
    // Starting at the target gain avoids a ramp from whatever the voice's last sound left here.
    v.appliedGain = v.volume * master_;  // the clip's own attack shapes its start
    v.fadeLeft = 0;
    return {static_cast<std::uint32_t>(i), v.serial};
}

void AudioSystem::Stop(VoiceId id) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Only a playing voice is changed, so a second Stop cannot restart the fade. The voice stays
    // in use until Render has run the fade out and frees it.
    if (Voice* v = Find(id); v && v->state == State::Playing) {
        v->state = State::Fading;
        v->fadeLeft = kFadeFrames;
    }
}

void AudioSystem::SetVolume(VoiceId id, float volume) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->volume = ClampVolume(volume);
}

void AudioSystem::SetPitch(VoiceId id, float pitch) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->pitch = ClampPitch(pitch);
}

void AudioSystem::SetLoop(VoiceId id, bool loop) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = Find(id)) v->loop = loop;
}

bool AudioSystem::IsPlaying(VoiceId id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = Find(id);
    return v && v->state == State::Playing;
}

float AudioSystem::Time(VoiceId id) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = Find(id);
    if (!v || v->state != State::Playing || v->clip->sampleRate <= 0) return 0;
    // The position counts the clip's own frames, so it is divided by the clip's rate: 11025 in a
    // 22050 Hz clip is 0.5 s. It is as fresh as the last finished mix.
    return static_cast<float>(v->position / v->clip->sampleRate);
}

int AudioSystem::activeVoices() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                          [](const Voice& v) { return v.state != State::Free; }));
}

void AudioSystem::SetMasterVolume(float volume) {
    const std::lock_guard<std::mutex> lock(mutex_);
    master_ = ClampVolume(volume);
}

float AudioSystem::masterVolume() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return master_;
}

// --- mixing -------------------------------------------------------------------------------------

void AudioSystem::Render(float* out, int frames) {
    if (frames <= 0) return;
    // Held for the whole call, since mixing_ and limiterGain_ are used outside mutex_. The order
    // is renderMutex_ first, then mutex_; taking them the other way round elsewhere could
    // deadlock.
    const std::lock_guard<std::mutex> render(renderMutex_);

    // 1. Copy the voices out.
    int count = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < kMaxVoices; ++i) {
            const Voice& v = voices_[i];
            if (v.state == State::Free) continue;
            Mixing& m = mixing_[count++];
            m.index = i;
            m.serial = v.serial;
            m.clip = v.clip;
            m.position = v.position;
            // Clip frames per output frame, which also converts the sample rate: a 44100 Hz clip
            // at pitch 1 steps 0.91875, a 48000 Hz clip at pitch 2 steps 2.
            m.step = static_cast<double>(v.pitch) * v.clip->sampleRate / kSampleRate;
            m.gainFrom = v.appliedGain;
            m.gainTo = v.volume * master_;
            m.loop = v.loop;
            m.fading = v.state == State::Fading;
            m.fadeLeft = v.fadeLeft;
            m.ended = false;
        }
    }

    // 2. Mix without the lock.
    if (out) std::fill(out, out + static_cast<std::size_t>(frames) * kChannels, 0.0f);
    for (int j = 0; j < count; ++j) {
        Mixing& m = mixing_[j];
        const float* x = m.clip->samples.data();
        const int n = m.clip->frames();
        const double length = n;
        if (!out) {
            // Advance only: the same arithmetic as the mixing loop below, without the samples.
            if (m.fading) {
                m.fadeLeft -= frames;
                m.ended = m.fadeLeft <= 0;
            }
            m.position += m.step * frames;
            // The remainder covers several passes at once: position 900 plus 2800 in a clip of
            // 1000 frames lands on 700.
            if (m.loop) m.position = std::fmod(m.position, length);
            else if (m.position >= length) m.ended = true;
            // Counts the new gain as reached, so the next audible block does not ramp from an
            // outdated one.
            m.gainFrom = m.gainTo;
            continue;
        }
        // Gain moves linearly to its new value over the block, so volume changes don't zipper.
        const float gainStep = (m.gainTo - m.gainFrom) / static_cast<float>(frames);
        float gain = m.gainFrom;
        double pos = m.position;
        for (int k = 0; k < frames; ++k) {
            // Checked before the samples are read, so the index below stays inside the clip. A
            // large step can pass a tiny clip more than once, hence fmod instead of one
            // subtraction.
            if (pos >= length) {
                if (!m.loop) {
                    m.ended = true;
                    break;
                }
                pos = std::fmod(pos, length);
            }
            float fade = 1.0f;
            if (m.fading) {
                if (m.fadeLeft <= 0) {
                    m.ended = true;
                    break;
                }
                // The count is used before it drops, so a fade runs from 240/240 down to 1/240 and
                // the voice ends on the next check.
                fade = static_cast<float>(m.fadeLeft--) / kFadeFrames;
            }
            // Linear interpolation between neighbours: position 10.25 gives three quarters of
            // sample 10 and one quarter of sample 11.
            const int i = static_cast<int>(pos);
            const float frac = static_cast<float>(pos - i);
            const float s0 = x[i];
            // Across the seam of a loop the next sample is the clip's first.
            const float s1 = i + 1 < n ? x[i + 1] : (m.loop ? x[0] : 0.0f);
            // Stepping before use makes the last frame land on the target: 0.2 to 1.0 over four
            // frames gives 0.4, 0.6, 0.8, 1.0.
            gain += gainStep;
            const float s = (s0 + (s1 - s0) * frac) * gain * fade;
            out[2 * k] += s;
            out[2 * k + 1] += s;
            pos += m.step;
        }
        // Catches a sound that finishes exactly with the block, where the loop ran out of frames
        // before its own checks could see the end.
        if (!m.loop && pos >= length) m.ended = true;
        if (m.fading && m.fadeLeft <= 0) m.ended = true;
        m.position = pos;
        m.gainFrom = m.gainTo;
    }

    // 3. Limit: the gain drops at once to what keeps the peak at the ceiling, then recovers.
    if (out) {
        float g = limiterGain_;
        for (int k = 0; k < frames; ++k) {
            float& l = out[2 * k];
            float& r = out[2 * k + 1];
            // Recovery comes before the peak test so that a loud frame has the last word. A peak
            // of 2 pulls the gain to 0.5; a quiet frame after it raises that to only about 0.5001.
            // Both channels share one gain, which keeps their balance.
            g += (1.0f - g) * kLimiterRelease;
            const float peak = std::max(std::fabs(l), std::fabs(r));
            if (peak * g > kCeiling) g = kCeiling / peak;
            l = std::clamp(l * g, -kCeiling, kCeiling);  // the clamp only catches rounding
            r = std::clamp(r * g, -kCeiling, kCeiling);
        }
        limiterGain_ = g;
    }

    // 4. Write back, unless the game re-used the voice meanwhile.
    const std::lock_guard<std::mutex> lock(mutex_);
    for (int j = 0; j < count; ++j) {
        const Mixing& m = mixing_[j];
        Voice& v = voices_[m.index];
        // A different serial means a Start took the voice during the mix, and the new sound must
        // keep its own position and gain.
        if (v.serial != m.serial || v.state == State::Free) continue;
        v.position = m.position;
        v.appliedGain = m.gainFrom;
        // A Stop that came during the mix set its own fade; it starts with the next mix.
        if (m.fading) v.fadeLeft = m.fadeLeft;
        if (m.ended) v.state = State::Free;
    }
}

// --- device side ----------------------------------------------------------------------------------

void AudioSystem::Mix(float* interleavedStereo, int frames) {
    // A null buffer is dropped here because Render would take it as a request to advance without
    // output.
    if (interleavedStereo) Render(interleavedStereo, frames);
}

void AudioSystem::MixInt16(std::int16_t* interleavedStereo, int frames) {
    if (!interleavedStereo) return;
    float scratch[kChunkFrames * kChannels];
    while (frames > 0) {
        // A request for 1000 frames becomes 512 and 488. Each chunk is a full Render, so changes
        // by the game can take effect between them, while gain and positions carry on through the
        // voices.
        const int n = std::min(frames, kChunkFrames);
        Render(scratch, n);
        for (int i = 0; i < n * kChannels; ++i)
            interleavedStereo[i] = static_cast<std::int16_t>(std::lrint(scratch[i] * 32767.0f));
        interleavedStereo += n * kChannels;
        frames -= n;
    }
}

// Render leaves the limiter's gain alone on this path, as there is no signal to measure.
void AudioSystem::Advance(int frames) { Render(nullptr, frames); }

}  // namespace drelk
