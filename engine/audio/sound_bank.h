#pragma once
// The sound bank: every clip the game can play, by name, synthesized from content/sounds/*.json.
//
// A sound file `sounds/<name>.json` makes the clip `<name>`:
//   {
//     "comment": "...",           optional, ignored
//     "gain": 1,                  scales the whole clip
//     "peak": 0.8,                optional: scale so the loudest sample is this (0..1]
//     "length": 0.5,              seconds; default: until the last part ends
//     "tempo": 120, "beats": 8,   music: beats per minute, and the length in beats
//     "loop": false,              true: what runs past the end is added at the start (seamless)
//     "parts": [part, ...],       layers, all summed
//     "tracks": [track, ...]      notes (needs "tempo")
//   }
//   part: {"wave": "sine" | "square" | "saw" | "triangle" | "noise",
//          "start": 0, "duration": 0.1 (seconds held, required),
//          "freq": 440 or "A4", "freqEnd": Hz or note (a sweep over the whole part),
//          "sweep": "exp" | "linear", "duty": 0.5 (square), "gain": 1,
//          "attack": 0.002, "decay": 0, "sustain": 1, "release": 0.02,
//          "filter": "lowpass" | "highpass" | "bandpass", "cutoff": Hz, "cutoffEnd": Hz, "q": 0.707,
//          "seed": 1 (noise)}
//   track: {"voice": part without "start" ("duration" given: every note is held that long),
//           "step": 0.5 (beats per token), "gate": 0.8 (held fraction of a note's length),
//           "start": 0 (beats), "notes": "C4 . E4 - G4 x"}
//     A token is a note name, "x" (the voice's own pitch), "." (rest) or "-" (holds the note
//     before it one more step). The pattern repeats until the clip's length is filled.
// Defaults are those of SynthPart (clip.h). A fault is refused with
//   "sounds/<name>.json: field 'parts[2].freq': problem"
// and loading is all or nothing. A clip that would peak above 1 without "peak" is a fault.
//
// When clips are made: `Synthesis::AtLoad` renders every clip while loading, so loudness faults
// refuse the content (the content check and tests). `Synthesis::WhenNeeded` (the game) only
// parses at load: a clip is rendered the first time it is found, or before that by a background
// worker (where threads exist) that renders them all in name order, so start-up does not wait for
// sound and a first play rarely does. A clip made that way that peaks above 1 plays through the
// mixer's limiter; the content check refuses it before it ships.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/audio/clip.h"

namespace drelk {

class World;

struct SoundError {
    std::string file;        ///< "sounds/<name>.json"; "" for CheckSources
    std::string objectPath;  ///< CheckSources only: "/Root/Child"
    std::string field;       ///< "parts[1].wave", "AudioSource.clip", "" for file-level faults
    std::string message;
    /// "file: field 'f': message" (the content loader's form).
    std::string Format() const;
};

/// Parses one sound file's text into a description. `file` is used in the errors.
[[nodiscard]] bool ParseSoundFile(const std::string& text, const std::string& file, SynthDesc& out,
                                  std::vector<SoundError>& errors);

enum class Synthesis { AtLoad, WhenNeeded };

class SoundBank {
public:
    SoundBank() = default;
    ~SoundBank();  // stops the background worker (after the clip it is on)
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    /// Loads every `*.json` in `dir` (not below it), naming files "<dir's own name>/<file>" in
    /// errors. On any fault nothing is added and `errors()` says why. A missing folder is a fault.
    [[nodiscard]] bool LoadDir(const std::string& dir, Synthesis when = Synthesis::AtLoad);
    /// The same from in-memory files: "sounds/<name>.json" -> text (tests).
    [[nodiscard]] bool LoadFiles(const std::map<std::string, std::string>& files,
                                 Synthesis when = Synthesis::AtLoad);
    /// Renders the clips loaded `WhenNeeded` that are not made yet on a worker thread (nothing
    /// where there are no threads: they are made when first found).
    void SynthesizeInBackground();
    /// Waits until every clip is made (benchmarks time play after the sounds are ready, as on
    /// a phone whose menu idles meanwhile).
    void FinishBackground();
    /// Adds or replaces one clip (a replaced clip stays alive with the bank, since the mixer may
    /// still be reading it).
    void Add(std::string name, AudioClip clip);

    /// The clip, or nullptr; rendered now if it was loaded `WhenNeeded` and is not made yet.
    /// The pointer stays valid while the bank lives.
    const AudioClip* Find(std::string_view name) const;
    /// Whether the bank has the clip (made or not).
    bool Has(std::string_view name) const;
    /// Clips loaded `WhenNeeded` that are made by now (tests).
    int madeCount() const;
    std::vector<std::string> names() const;
    const std::vector<SoundError>& errors() const { return errors_; }

    /// Every AudioSource in `world` (templates and scene) whose `clip` is set but not in this
    /// bank, as errors naming the object path and the field.
    std::vector<SoundError> CheckSources(const World& world) const;

private:
    // A clip waiting to be rendered: the worker and Find share the once flag, so it is made once
    // and whoever comes second waits for the first.
    struct Deferred {
        SynthDesc desc;
        AudioClip* clip = nullptr;  // in clips_, filled when made
        std::once_flag once;
        std::atomic<bool> made{false};
    };
    static void Make(Deferred& d);
    void StopWorker();

    std::vector<std::unique_ptr<AudioClip>> clips_;  // owner; never shrinks
    std::vector<std::unique_ptr<Deferred>> deferred_;
    struct Entry {
        const AudioClip* clip = nullptr;
        Deferred* deferred = nullptr;  // none once it was made at load or added
    };
    std::map<std::string, Entry, std::less<>> byName_;
    std::vector<SoundError> errors_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace drelk
