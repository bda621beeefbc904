#pragma once
// What the audio tests share: a world with its mixer and clips made sample by sample, so a test
// knows exactly what the output must be.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/engine_fixture.h"
#include "platform/audio.h"

namespace drelk::test {

/// `frames` samples of one constant level: the mix of such clips is plain arithmetic.
inline AudioClip ConstantClip(float level, int frames) {
    AudioClip c;
    c.samples.assign(static_cast<std::size_t>(frames), level);
    return c;
}

/// A cosine of exactly `periods` periods in `frames` samples: it repeats without a seam and
/// starts at its peak, so a loop that wraps wrongly shows as a jump.
inline AudioClip CosineClip(float amplitude, int periods, int frames) {
    AudioClip c;
    c.samples.resize(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        c.samples[i] = amplitude * std::cos(6.283185307f * static_cast<float>(periods) * i / frames);
    return c;
}

class AudioTest : public EngineTest {
protected:
    AudioSystem& mixer() { return world.System<AudioSystem>(); }

    /// An active object with a source playing nothing yet; `setup` runs before activation.
    AudioSource* MakeSource(std::string_view name, std::string_view clip,
                            const std::function<void(AudioSource&)>& setup = nullptr, Transform* parent = nullptr) {
        GameObject* g = world.NewObject(name, parent);
        auto* s = g->AddComponent<AudioSource>();
        s->clip = std::string(clip);
        if (setup) setup(*s);
        if (!parent || parent->gameObject()->activeInHierarchy()) world.Activate(*g);
        return s;
    }

    /// Mixes `frames` frames in blocks of `block`; returns the left channel (sources are
    /// not positional, so right is the same).
    std::vector<float> MixLeft(int frames, int block = 256) {
        std::vector<float> left;
        std::vector<float> buffer(static_cast<std::size_t>(block) * 2);
        while (frames > 0) {
            const int n = std::min(frames, block);
            mixer().Mix(buffer.data(), n);
            for (int k = 0; k < n; ++k) left.push_back(buffer[2 * k]);
            frames -= n;
        }
        return left;
    }

    /// Frames mixed one at a time until the source stops (at most `limit`).
    int FramesUntilSilent(const AudioSource& s, int limit) {
        float frame[2];
        int n = 0;
        while (s.isPlaying() && n < limit) {
            mixer().Mix(frame, 1);
            ++n;
        }
        return n;
    }
};

}  // namespace drelk::test
