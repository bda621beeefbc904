// The synthesizer: SynthDesc -> AudioClip.
//
// Sections: oscillators · envelope · filter · parts · clips · notes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/audio/clip.h"

namespace drelk {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kMaxSeconds = 60;

// --- oscillators --------------------------------------------------------------------------------

// Band-limited step correction for a discontinuity at phase 0 (t: phase 0..1, dt: phase per
// sample). It rounds the corners of square and saw waves, which keeps high notes from aliasing
// into a harsh buzz.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u ^ 0x9E3779B9u) {
        if (state_ == 0) state_ = 1;
    }
    // Uniform in -1..1 (xorshift32: tiny, fast, and the same on every platform).
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state_;
};

// A phase in 0..2 back into 0..1.
double Wrap(double phase) { return phase >= 1.0 ? phase - 1.0 : phase; }

// --- envelope -----------------------------------------------------------------------------------

// Level while the note is held, `t` seconds after it began.
float HeldLevel(const SynthPart& p, float t) {
    if (t < p.attack) return t / p.attack;
    t -= p.attack;
    if (t < p.decay) {
        const float x = 1.0f - t / p.decay;
        return p.sustain + (1.0f - p.sustain) * x * x;
    }
    return p.sustain;
}

float EnvelopeAt(const SynthPart& p, float t) {
    if (t < p.duration) return HeldLevel(p, t);
    if (p.release <= 0) return 0;
    const float x = (t - p.duration) / p.release;
    if (x >= 1) return 0;
    const float fall = 1.0f - x;
    return HeldLevel(p, p.duration) * fall * fall;
}

// --- filter -------------------------------------------------------------------------------------

// A state-variable filter in its trapezoidal form: it stays stable while the cutoff sweeps,
// which the swooshes depend on.
class StateVariableFilter {
public:
    void Set(double cutoffHz, double q, double rate) {
        const double g = std::tan(kTwoPi * 0.5 * cutoffHz / rate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    double Process(double x, FilterType type) {
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        switch (type) {
            case FilterType::Lowpass: return v2;
            case FilterType::Highpass: return x - k_ * v1 - v2;
            case FilterType::Bandpass: return k_ * v1;  // a gain of 1 at the centre
            case FilterType::None: break;
        }
        return x;
    }

private:
    double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// --- parts --------------------------------------------------------------------------------------

SynthPart Sanitized(SynthPart p, int rate) {
    const float nyquist = 0.5f * static_cast<float>(rate);
    p.start = std::clamp(p.start, 0.0f, kMaxSeconds);
    p.duration = std::clamp(p.duration, 0.0f, kMaxSeconds);
    p.attack = std::max(p.attack, 0.0f);
    p.decay = std::max(p.decay, 0.0f);
    p.sustain = std::clamp(p.sustain, 0.0f, 1.0f);
    p.release = std::clamp(p.release, 0.0f, kMaxSeconds);
    p.freq = std::clamp(p.freq, 1.0f, nyquist);
    if (p.freqEnd > 0) p.freqEnd = std::clamp(p.freqEnd, 1.0f, nyquist);
    p.duty = std::clamp(p.duty, 0.05f, 0.95f);
    p.gain = std::max(p.gain, 0.0f);
    p.cutoff = std::clamp(p.cutoff, 10.0f, 0.45f * static_cast<float>(rate));
    if (p.cutoffEnd > 0) p.cutoffEnd = std::clamp(p.cutoffEnd, 10.0f, 0.45f * static_cast<float>(rate));
    p.q = std::clamp(p.q, 0.1f, 20.0f);
    return p;
}

// Adds one part into `out` (whose size is the clip's); a loop wraps what runs past the end.
void RenderPart(const SynthPart& p, int rate, bool loop, std::vector<float>& out) {
    const long n = static_cast<long>(out.size());
    if (n == 0) return;
    const long first = std::lround(static_cast<double>(p.start) * rate);
    const long life = static_cast<long>(std::ceil(static_cast<double>(p.duration + p.release) * rate));
    if (life <= 0) return;

    double freq = p.freq;
    const bool sweeps = p.freqEnd > 0 && p.freqEnd != p.freq;
    const double freqRatio = sweeps && p.sweep == Sweep::Exponential ? std::pow(p.freqEnd / p.freq, 1.0 / life) : 1.0;
    const double freqStep = sweeps && p.sweep == Sweep::Linear ? (p.freqEnd - p.freq) / life : 0.0;

    StateVariableFilter filter;
    double cutoff = p.cutoff;
    const double cutoffRatio = p.cutoffEnd > 0 ? std::pow(p.cutoffEnd / p.cutoff, 1.0 / life) : 1.0;
    constexpr int kFilterUpdate = 16;  // samples between coefficient updates of a sweeping cutoff

    Noise noise(p.seed);
    // A saw starts mid-ramp and a triangle at its zero crossing, so neither begins with a step.
    double phase = p.wave == Wave::Saw ? 0.5 : 0.0;
    const double squareDc = 2.0 * p.duty - 1.0;
    const double invRate = 1.0 / rate;

    for (long k = 0; k < life; ++k) {
        long at = first + k;
        if (at >= n) {
            if (!loop) break;
            at %= n;
        }
        const double dt = freq * invRate;
        double s = 0;
        switch (p.wave) {
            case Wave::Sine: s = std::sin(kTwoPi * phase); break;
            case Wave::Square: {
                s = phase < p.duty ? 1.0 : -1.0;
                s += PolyBlep(phase, dt);
                s -= PolyBlep(Wrap(phase + 1.0 - p.duty), dt);
                s -= squareDc;
                break;
            }
            case Wave::Saw: s = 2.0 * phase - 1.0 - PolyBlep(phase, dt); break;
            case Wave::Triangle: s = 1.0 - 4.0 * std::fabs(Wrap(phase + 0.25) - 0.5); break;
            case Wave::Noise: s = noise.Next(); break;
        }
        if (p.filter != FilterType::None) {
            if (k % kFilterUpdate == 0) filter.Set(cutoff, p.q, rate);
            s = filter.Process(s, p.filter);
            cutoff *= cutoffRatio;
        }
        const float env = EnvelopeAt(p, static_cast<float>(k * invRate));
        out[static_cast<std::size_t>(at)] += static_cast<float>(s) * env * p.gain;

        phase += dt;
        phase -= std::floor(phase);
        freq = freq * freqRatio + freqStep;
    }
}

// Every part of the description, the tracks' notes included.
std::vector<SynthPart> AllParts(const SynthDesc& d) {
    std::vector<SynthPart> parts = d.parts;
    const float secondsPerBeat = 60.0f / std::clamp(d.tempo, 1.0f, 1000.0f);
    for (const SynthTrack& t : d.tracks) {
        for (const SynthNote& note : t.notes) {
            SynthPart p = t.voice;
            p.start = note.beat * secondsPerBeat;
            if (!t.fixedDuration) p.duration = note.beats * secondsPerBeat * t.gate;
            if (note.freq > 0) {
                if (t.voice.freqEnd > 0 && t.voice.freq > 0) p.freqEnd = t.voice.freqEnd * note.freq / t.voice.freq;
                p.freq = note.freq;
            }
            parts.push_back(p);
        }
    }
    return parts;
}

}  // namespace

// --- clips --------------------------------------------------------------------------------------

float AudioClip::Peak() const {
    float peak = 0;
    for (const float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

AudioClip AudioClip::Synthesize(const SynthDesc& desc) {
    AudioClip clip;
    clip.sampleRate = kDefaultRate;
    clip.seamless = desc.loop;
    const int rate = clip.sampleRate;

    std::vector<SynthPart> parts = AllParts(desc);
    for (SynthPart& p : parts) p = Sanitized(p, rate);

    float seconds = std::clamp(desc.length, 0.0f, kMaxSeconds);
    if (seconds <= 0)
        for (const SynthPart& p : parts) seconds = std::max(seconds, std::min(p.end(), kMaxSeconds));
    // A twentieth of a sample of slack: lengths in float seconds (0.3 + 0.1, 16 beats at 150 bpm)
    // land a hair past the whole sample they mean, and a loop must hold its beats exactly.
    clip.samples.assign(static_cast<std::size_t>(std::ceil(static_cast<double>(seconds) * rate - 0.05)), 0.0f);

    for (const SynthPart& p : parts) RenderPart(p, rate, desc.loop, clip.samples);

    float scale = std::max(desc.gain, 0.0f);
    if (desc.peak > 0) {
        const float peak = clip.Peak();
        scale = peak > 0 ? desc.peak / peak : 1.0f;
    }
    if (scale != 1.0f)
        for (float& s : clip.samples) s *= scale;
    return clip;
}

// --- notes --------------------------------------------------------------------------------------

bool NoteFrequency(const std::string& name, float& hz) {
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2) return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semitone = kSemitone[letter - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i >= name.size()) return false;
    const bool negative = name[i] == '-';
    if (negative) ++i;
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    const int octave = (name[i] - '0') * (negative ? -1 : 1);
    const int midi = 12 * (octave + 1) + semitone;
    hz = 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
    return true;
}

}  // namespace drelk
