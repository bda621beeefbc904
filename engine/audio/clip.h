#pragma once
// Audio clips and the synthesizer that makes them from compact parameter descriptions.
//
// A clip is mono float samples (-1..1 when well made) at a sample rate; the mixer plays it in
// both ears. Every shipped clip is synthesized at load from a `SynthDesc`: layered parts (a tone
// or noise with an ADSR envelope, a pitch sweep and a filter) and, for music, tracks of notes
// at a tempo. `content/sounds/*.json` is the same description in JSON (sound_bank.h).
//
// Units: seconds, hertz, beats (tracks), linear gain.
#include <cstdint>
#include <string>
#include <vector>

namespace drelk {

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class Sweep { Exponential, Linear };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

/// One layer of a sound: a note of one waveform, shaped by its envelope.
struct SynthPart {
    Wave wave = Wave::Sine;
    float start = 0;         ///< seconds from the clip's start
    float duration = 0.1f;   ///< seconds the note is held (attack and decay included), before the release
    float freq = 440;        ///< Hz at the start (unused by noise)
    float freqEnd = 0;       ///< Hz reached when the part ends (after its release); 0: no sweep
    Sweep sweep = Sweep::Exponential;
    float duty = 0.5f;       ///< square: fraction of each period that is high (0.05..0.95)
    float gain = 1;
    // Envelope: linear attack to 1, decay (a curve that falls fast, then levels) to `sustain`,
    // hold until `duration`, then release to 0 on the same curve.
    float attack = 0.002f;
    float decay = 0;
    float sustain = 1;       ///< 0..1
    float release = 0.02f;
    FilterType filter = FilterType::None;
    float cutoff = 1000;     ///< Hz (the centre for bandpass)
    float cutoffEnd = 0;     ///< Hz reached when the part ends; 0: fixed cutoff
    float q = 0.707f;        ///< resonance; 0.707 is flat
    std::uint32_t seed = 1;  ///< noise: the same seed makes the same noise

    float end() const { return start + duration + release; }
};

/// One note of a track: when, how long it is held, and its pitch.
struct SynthNote {
    float beat = 0;   ///< start, in beats from the clip's start
    float beats = 1;  ///< held length in beats (the part's duration is this × the track's gate)
    float freq = 0;   ///< Hz; 0: the voice's own pitch (drum hits)
};

/// A line of music: one voice played at each note.
struct SynthTrack {
    /// The sound of every note; its start is ignored, its pitch is moved to each note's (a sweep
    /// keeps its ratio).
    SynthPart voice;
    /// True: every note is held for `voice.duration` (hits). False: for its length × `gate`.
    bool fixedDuration = false;
    float gate = 0.8f;
    std::vector<SynthNote> notes;
};

struct SynthDesc {
    /// Seconds; 0: until the last part (release included) ends.
    float length = 0;
    /// A loop: the clip is exactly `length` long and whatever runs past the end is added at
    /// the start, so the clip repeats without a seam.
    bool loop = false;
    float gain = 1;
    /// > 0: the finished clip is scaled so its loudest sample is this (then `gain` is moot).
    float peak = 0;
    float tempo = 120;  ///< beats per minute, for tracks
    std::vector<SynthPart> parts;
    std::vector<SynthTrack> tracks;
};

struct AudioClip {
    static constexpr int kDefaultRate = 48000;

    std::string name;
    int sampleRate = kDefaultRate;
    std::vector<float> samples;  ///< mono
    /// Made as a loop (its end runs on into its start); a source still loops only if told to.
    bool seamless = false;

    int frames() const { return static_cast<int>(samples.size()); }
    /// Seconds.
    float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0; }
    /// Largest absolute sample.
    float Peak() const;

    /// Renders the description at 48 kHz. Never fails: values the sound bank would refuse are
    /// clamped to something playable. Samples may exceed 1 when the layers add up past it (the
    /// sound bank refuses such files; the mixer's limiter copes).
    static AudioClip Synthesize(const SynthDesc& desc);
};

/// Hz of a note name: a letter A-G, an optional '#' or 'b', an octave ("A4" = 440, "C4",
/// "F#3", "Bb2"). False when `name` is not a note.
bool NoteFrequency(const std::string& name, float& hz);

}  // namespace drelk
