// The sound bank: sound files -> descriptions -> clips.
//
// Sections: errors · JSON reading · parts · tracks · files · bank · source check.
#include "engine/audio/sound_bank.h"

#include "engine/content/json_read.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "platform/audio.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace drelk {

using json = nlohmann::json;

// --- errors -------------------------------------------------------------------------------------

std::string SoundError::Format() const { return FormatFault(file, objectPath, field, message); }

namespace {

// Passed as `hi` to Number it means no upper limit, and the fault text then leaves the upper bound
// out.
constexpr float kInf = std::numeric_limits<float>::infinity();
// Bounds a sound's length, each envelope time, and a part's start plus duration; the release is
// not counted in that sum.
constexpr float kMaxSeconds = 60;
// Synthesis costs parts x length: these bound a sound's work at load to well under a second.
constexpr std::size_t kMaxParts = 64;
constexpr std::size_t kMaxTracks = 16;
constexpr std::size_t kMaxNotes = 4096;  // per track, once its pattern fills the sound

std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Top-level keys come with an empty path and must not gain a leading dot: "" and "gain" give
// "gain", "parts[0]" and "freq" give "parts[0].freq".
std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// --- JSON reading -------------------------------------------------------------------------------

std::string TypeOf(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a bool";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "a list";
    return "an object";
}

// Reads one file's values, collecting every fault with the path of its field.
class Reader {
public:
    // Keeps references only, so the file name and the error list must outlive the reader.
    Reader(const std::string& file, std::vector<SoundError>& errors) : file_(file), errors_(errors) {}

    void Error(const std::string& field, const std::string& message) {
        errors_.push_back({file_, "", field, message});
        // Counted apart from `errors_`, because that list is shared by all files of a load and may
        // already hold another file's faults.
        ++count_;
    }
    int errorCount() const { return count_; }

    /// Faults every key of `obj` not in `allowed`.
    void OnlyKeys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
        // A misspelled key would otherwise go unnoticed and leave its field at the default.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; });
            if (!known) Error(Join(path, it.key()), "unknown key");
        }
    }

    /// A number in lo..hi (lo excluded when `loOpen`). Absent: `out` keeps its default.
    bool Number(const json& obj, const std::string& path, const char* key, float& out, float lo, float hi,
                bool loOpen = false) {
        // The result is true only when a value was present, in range and stored. False covers both
        // an absent key and a faulted one; callers that must tell them apart ask `obj.contains`.
        const auto it = obj.find(key);
        if (it == obj.end()) return false;
        const std::string field = Join(path, key);
        if (!it->is_number()) {
            Error(field, "must be a number, not " + TypeOf(*it));
            return false;
        }
        const double v = it->get<double>();
        const bool below = loOpen ? v <= lo : v < lo;
        if (below || v > hi) {
            // Builds the wording from the kind of range: 0 to 60 with `loOpen` reads "above 0 and
            // at most 60", a closed 0 to 16 reads "from 0 to 16".
            std::string range = loOpen ? "above " + Num(lo) : (hi == kInf ? "at least " + Num(lo) : "from " + Num(lo));
            if (hi != kInf) range += loOpen ? " and at most " + Num(hi) : " to " + Num(hi);
            Error(field, "must be a number " + range + ", not " + Num(v));
            return false;
        }
        out = static_cast<float>(v);
        return true;
    }

    bool Bool(const json& obj, const std::string& path, const char* key, bool& out) {
        const auto it = obj.find(key);
        if (it == obj.end()) return false;
        if (!it->is_boolean()) {
            Error(Join(path, key), "must be true or false, not " + TypeOf(*it));
            return false;
        }
        out = it->get<bool>();
        return true;
    }

    /// One of `names` (its index in `out`).
    bool Choice(const json& obj, const std::string& path, const char* key, int& out,
                std::initializer_list<const char*> names) {
        const auto it = obj.find(key);
        if (it == obj.end()) return false;
        // Built before the checks because both faults below quote the full list.
        std::string list;
        for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
        if (!it->is_string()) {
            Error(Join(path, key), "must be one of " + list + ", not " + TypeOf(*it));
            return false;
        }
        const std::string& v = it->get_ref<const std::string&>();
        // The position in `names` is the result, and callers cast it to an enum. The order of the
        // names must therefore follow the order of the enumerators.
        int i = 0;
        for (const char* n : names) {
            if (v == n) {
                out = i;
                return true;
            }
            ++i;
        }
        Error(Join(path, key), "unknown '" + v + "' (one of " + list + ")");
        return false;
    }

    /// Hz as a number or a note name.
    bool Pitch(const json& obj, const std::string& path, const char* key, float& out) {
        const auto it = obj.find(key);
        if (it == obj.end()) return false;
        if (it->is_string()) {
            if (NoteFrequency(it->get_ref<const std::string&>(), out)) return true;
            Error(Join(path, key), "'" + it->get_ref<const std::string&>() + "' is not a note (like A4, C#5, Bb3)");
            return false;
        }
        // Zero is excluded because a `freqEnd` of 0 stands for "no sweep"; a file asks for that by
        // leaving the key out.
        return Number(obj, path, key, out, 0, 20000, true);
    }

private:
    const std::string& file_;
    std::vector<SoundError>& errors_;
    int count_ = 0;
};

// --- parts --------------------------------------------------------------------------------------

struct PartRead {
    // The flags tell a value the file gave from a default. ReadTrack needs this: a given duration
    // fixes the length of every note, and a given pitch lets "x" tokens play.
    SynthPart part;
    bool hasDuration = false;
    bool hasFreq = false;
};

// Reads a part of the sound, or with `voice` the sound of a track, where duration and pitch may be
// missing because the notes supply them. Reading goes on after a fault so that one load reports
// them all; the returned part may then hold defaults, and the file is refused by its error count.
PartRead ReadPart(Reader& r, const json& obj, const std::string& path, bool voice) {
    PartRead out;
    SynthPart& p = out.part;
    if (!obj.is_object()) {
        r.Error(path, "must be an object, not " + TypeOf(obj));
        return out;
    }
    r.OnlyKeys(obj, path,
               {"wave", "start", "duration", "freq", "freqEnd", "sweep", "duty", "gain", "attack", "decay", "sustain",
                "release", "filter", "cutoff", "cutoffEnd", "q", "seed"});
    // The cast below needs the name list in the order of Wave.
    int wave = 0;
    if (!obj.contains("wave")) r.Error(Join(path, "wave"), "missing (sine, square, saw, triangle or noise)");
    else if (r.Choice(obj, path, "wave", wave, {"sine", "square", "saw", "triangle", "noise"}))
        p.wave = static_cast<Wave>(wave);

    if (voice && obj.contains("start")) r.Error(Join(path, "start"), "a track's notes give the start");
    r.Number(obj, path, "start", p.start, 0, kMaxSeconds);
    out.hasDuration = r.Number(obj, path, "duration", p.duration, 0, kMaxSeconds, true);
    // Asks `contains` and not `hasDuration`, so a duration that is present but wrong gets one
    // fault and not a second one calling it missing. The other "missing" and "needs" checks work
    // the same way.
    if (!voice && !obj.contains("duration")) r.Error(Join(path, "duration"), "missing (seconds the note is held)");
    // Each value may be in range while the sum is not: start 50 and duration 20 end at 70 seconds.
    if (p.start + p.duration > kMaxSeconds) r.Error(Join(path, "duration"), "the part ends after 60 seconds");

    out.hasFreq = r.Pitch(obj, path, "freq", p.freq);
    // Noise has no pitch to give. A wave that was refused leaves the default sine, so the pitch is
    // still asked for.
    if (!voice && p.wave != Wave::Noise && !obj.contains("freq")) r.Error(Join(path, "freq"), "missing (Hz or a note)");
    r.Pitch(obj, path, "freqEnd", p.freqEnd);
    int sweep = 0;
    if (r.Choice(obj, path, "sweep", sweep, {"exp", "linear"})) p.sweep = static_cast<Sweep>(sweep);
    r.Number(obj, path, "duty", p.duty, 0.05f, 0.95f);
    r.Number(obj, path, "gain", p.gain, 0, 16);
    r.Number(obj, path, "attack", p.attack, 0, kMaxSeconds);
    r.Number(obj, path, "decay", p.decay, 0, kMaxSeconds);
    r.Number(obj, path, "sustain", p.sustain, 0, 1);
    r.Number(obj, path, "release", p.release, 0, kMaxSeconds);

    // The list has no name for FilterType::None, which is 0, hence the + 1: "lowpass" is index 0
    // and becomes Lowpass, 1. Without the key the part keeps None.
    int filter = 0;
    if (r.Choice(obj, path, "filter", filter, {"lowpass", "highpass", "bandpass"}))
        p.filter = static_cast<FilterType>(filter + 1);
    // Without a filter these values would change nothing, so they are faulted instead of being
    // silently ignored.
    for (const char* key : {"cutoff", "cutoffEnd", "q"})
        if (obj.contains(key) && !obj.contains("filter")) r.Error(Join(path, key), "needs 'filter'");
    r.Number(obj, path, "cutoff", p.cutoff, 10, 20000);
    // The lower limit keeps 0 out of reach, since 0 means a fixed cutoff; a file gets that by
    // omitting the key.
    r.Number(obj, path, "cutoffEnd", p.cutoffEnd, 10, 20000);
    r.Number(obj, path, "q", p.q, 0.1f, 20);

    // Not read through Number, because a float cannot hold every 32-bit integer: 16777217 would
    // turn into 16777216. The unsigned test also refuses negative and fractional values.
    if (const auto it = obj.find("seed"); it != obj.end()) {
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xffffffffu)
            r.Error(Join(path, "seed"), "must be a whole number from 0 to 4294967295");
        else
            p.seed = static_cast<std::uint32_t>(it->get<std::uint64_t>());
    }
    return out;
}

// --- tracks -------------------------------------------------------------------------------------

// `fillBeats` > 0: the pattern repeats until then; else it plays once.
SynthTrack ReadTrack(Reader& r, const json& obj, const std::string& path, float fillBeats) {
    // Each token of the pattern takes one `step` of time. The tokens are first turned into one
    // pass of notes, which is then copied along the sound at growing offsets.
    SynthTrack t;
    if (!obj.is_object()) {
        r.Error(path, "must be an object, not " + TypeOf(obj));
        return t;
    }
    r.OnlyKeys(obj, path, {"voice", "step", "gate", "start", "notes"});
    const auto voice = obj.find("voice");
    PartRead v;
    if (voice == obj.end()) r.Error(Join(path, "voice"), "missing (the part every note plays)");
    else v = ReadPart(r, *voice, Join(path, "voice"), true);
    t.voice = v.part;
    // With a duration in the voice, each note is held that long and `gate` has no effect.
    t.fixedDuration = v.hasDuration;
    float step = 0.5f, start = 0;
    r.Number(obj, path, "step", step, 0, 64, true);
    r.Number(obj, path, "gate", t.gate, 0, 1, true);
    r.Number(obj, path, "start", start, 0, 4096);

    const auto notes = obj.find("notes");
    const std::string field = Join(path, "notes");
    if (notes == obj.end() || !notes->is_string()) {
        r.Error(field, notes == obj.end() ? "missing (a pattern like \"C4 . E4 -\")"
                                          : "must be a string, not " + TypeOf(*notes));
        return t;
    }
    std::vector<SynthNote> pattern;
    // Splits at any run of whitespace, so extra spaces used to line up bars do not add time.
    std::istringstream tokens(notes->get<std::string>());
    std::string token;
    int index = 0;
    bool holding = false;
    while (tokens >> token) {
        ++index;
        const std::string where = "token " + std::to_string(index) + " '" + token + "'";
        // `index` counts from 1 for the messages, the beat from 0: with a step of 0.5 the third
        // token starts at beat 1.
        const float beat = static_cast<float>(index - 1) * step;
        // A rest ends the hold, so a "-" straight after it is a fault.
        if (token == ".") {
            holding = false;
        } else if (token == "-") {
            // `holding` is set only after a push, so `back()` has a note to lengthen. With a step
            // of 0.5, "C4 - -" becomes one note of 1.5 beats.
            if (holding) pattern.back().beats += step;
            else r.Error(field, where + " holds nothing (no note before it)");
        } else if (token == "x") {
            if (t.voice.wave != Wave::Noise && !v.hasFreq)
                r.Error(field, where + " plays the voice's own pitch, but the voice has no 'freq'");
            // A frequency of 0 marks the note as playing the voice's own pitch.
            pattern.push_back({beat, step, 0});
            holding = true;
        } else {
            float hz = 0;
            if (!NoteFrequency(token, hz)) {
                r.Error(field, where + " is not a note (like C4, F#3), 'x', '.' or '-'");
                // `holding` stays as it was, which does no harm to the result: the fault just
                // recorded already refuses the file.
                continue;
            }
            pattern.push_back({beat, step, hz});
            holding = true;
        }
    }
    if (index == 0) r.Error(field, "empty pattern");
    // Counts every token, rests included, so a trailing "." keeps its time before the repeat. "C4
    // . E4 -" at a step of 0.5 is 2 beats long.
    const float patternBeats = static_cast<float>(index) * step;
    // An empty pattern has no length, so the offset below would never grow and a fill would never
    // end.
    if (patternBeats <= 0) return t;
    // One turn per repeat. With 8 beats to fill, a 2-beat pattern and a start of 1, the offsets
    // are 1, 3, 5 and 7; notes of the last turn that would start at beat 8 are dropped.
    for (float offset = start;; offset += patternBeats) {
        for (SynthNote n : pattern) {
            n.beat += offset;
            // Leaving the loop is enough because the pattern is in beat order. The small tolerance
            // stops rounding from adding a note right at the end. Only the start of a note is
            // tested, so its held length may run past the end.
            if (fillBeats > 0 && n.beat >= fillBeats - 1e-4f) break;
            t.notes.push_back(n);
        }
        // Tested after each turn, so the list passes the limit by at most one pattern before it is
        // emptied. A pattern that plays once is held to the same limit.
        if (t.notes.size() > kMaxNotes) {
            r.Error(field, "fills the sound with more than " + std::to_string(kMaxNotes) + " notes (a longer 'step'?)");
            t.notes.clear();
            break;
        }
        if (fillBeats <= 0 || offset + patternBeats >= fillBeats - 1e-4f) break;
    }
    return t;
}

}  // namespace

// --- files --------------------------------------------------------------------------------------

bool ParseSoundFile(const std::string& text, const std::string& file, SynthDesc& out,
                    std::vector<SoundError>& errors) {
    // On false, `out` may be untouched or partly filled and must not be used; the reasons are
    // appended to `errors`.
    Reader r(file, errors);
    json doc;
    std::string parseError;
    if (!ParseJson(text, doc, parseError)) {
        r.Error("", parseError);
        return false;
    }
    if (!doc.is_object()) {
        r.Error("", "a sound file holds one object, not " + TypeOf(doc));
        return false;
    }
    r.OnlyKeys(doc, "", {"comment", "gain", "peak", "length", "tempo", "beats", "loop", "parts", "tracks"});
    // Clears whatever the caller's description held, so that absent keys mean the defaults.
    out = SynthDesc{};
    r.Number(doc, "", "gain", out.gain, 0, 16);
    r.Number(doc, "", "peak", out.peak, 0, 1, true);
    const bool hasLength = r.Number(doc, "", "length", out.length, 0, kMaxSeconds, true);
    const bool hasTempo = r.Number(doc, "", "tempo", out.tempo, 0, 1000, true);
    float beats = 0;
    const bool hasBeats = r.Number(doc, "", "beats", beats, 0, 4096, true);
    r.Bool(doc, "", "loop", out.loop);
    if (hasBeats && hasLength) r.Error("beats", "give 'length' or 'beats', not both");
    if (doc.contains("beats") && !doc.contains("tempo")) r.Error("beats", "needs 'tempo'");
    if (hasBeats && hasTempo) {
        // 16 beats at tempo 120 make 8 seconds. The 60-second limit needs its own test here, since
        // beats and tempo can each be in range and still give a longer sound.
        out.length = beats * 60.0f / out.tempo;
        if (out.length > kMaxSeconds) r.Error("beats", "makes the sound longer than 60 seconds");
    }
    // A loop wraps its tail around at `length`, so the length cannot be left to follow from the
    // last part.
    if (out.loop && !doc.contains("length") && !doc.contains("beats")) r.Error("loop", "a loop needs 'length' or 'beats'");

    bool any = false;
    if (const auto parts = doc.find("parts"); parts != doc.end()) {
        if (!parts->is_array()) r.Error("parts", "must be a list, not " + TypeOf(*parts));
        else if (parts->size() > kMaxParts)
            r.Error("parts", "holds " + std::to_string(parts->size()) + " parts; a sound has at most " + std::to_string(kMaxParts));
        else
            for (std::size_t i = 0; i < parts->size(); ++i) {
                out.parts.push_back(ReadPart(r, (*parts)[i], "parts[" + std::to_string(i) + "]", false).part);
                any = true;
            }
    }
    if (const auto tracks = doc.find("tracks"); tracks != doc.end()) {
        if (!doc.contains("tempo")) r.Error("tracks", "needs 'tempo'");
        if (!tracks->is_array()) {
            r.Error("tracks", "must be a list, not " + TypeOf(*tracks));
        } else if (tracks->size() > kMaxTracks) {
            r.Error("tracks", "holds " + std::to_string(tracks->size()) + " tracks; a sound has at most " + std::to_string(kMaxTracks));
        } else {
            // The reverse of the sum above: 8 seconds at tempo 120 are 16 beats to fill. It works
            // for 'length' and 'beats' alike because `out.length` is settled by now. With no
            // length it is 0, and each pattern plays once.
            const float fillBeats = hasTempo && out.length > 0 ? out.length * out.tempo / 60.0f : 0;
            for (std::size_t i = 0; i < tracks->size(); ++i) {
                out.tracks.push_back(ReadTrack(r, (*tracks)[i], "tracks[" + std::to_string(i) + "]", fillBeats));
                any = true;
            }
        }
    }
    if (!any) r.Error("parts", "a sound needs at least one part or track");
    // Uses this file's own count; `errors` may hold faults of files parsed before it.
    return r.errorCount() == 0;
}

// --- bank ---------------------------------------------------------------------------------------

bool SoundBank::LoadFiles(const std::map<std::string, std::string>& files, Synthesis when) {
    // All or nothing: results wait in `made` and `later` and enter the bank only when no file has
    // a fault. A faulty file does not stop the loop, so the caller sees the faults of all files at
    // once.
    errors_.clear();
    std::vector<AudioClip> made;
    std::vector<std::pair<std::string, SynthDesc>> later;
    for (const auto& [file, text] : files) {
        SynthDesc desc;
        if (!ParseSoundFile(text, file, desc, errors_)) continue;
        // The sound's name is the file name without folder and extension: "ui/tap.json" becomes
        // "tap".
        std::string name = std::filesystem::path(file).stem().string();
        // Only the description is checked in this mode. The peak and silence tests below need the
        // samples, which do not exist yet.
        if (when == Synthesis::WhenNeeded) {
            later.emplace_back(std::move(name), std::move(desc));
            continue;
        }
        AudioClip clip = AudioClip::Synthesize(desc);
        const float peak = clip.Peak();
        if (peak > 1.0f) {
            errors_.push_back({file, "", "gain",
                               "the sound peaks at " + Num(peak) +
                                   ", above 1: lower 'gain' or the parts' gains, or set 'peak'"});
            continue;
        }
        // The parser accepts a gain of 0, so silence can only be found in the finished samples.
        if (peak == 0.0f) {
            errors_.push_back({file, "", "parts", "the sound is silent"});
            continue;
        }
        clip.name = name;
        made.push_back(std::move(clip));
    }
    if (!errors_.empty()) return false;
    for (AudioClip& clip : made) {
        std::string name = clip.name;
        Add(std::move(name), std::move(clip));
    }
    for (auto& [name, desc] : later) {
        // On the heap because its address must hold: `byName_` and the background worker keep
        // plain pointers to it, and a once flag cannot be moved.
        auto d = std::make_unique<Deferred>();
        d->desc = std::move(desc);
        // The clip is put in place empty, under its final address, and Make fills it there later.
        clips_.push_back(std::make_unique<AudioClip>());
        clips_.back()->name = name;
        d->clip = clips_.back().get();
        byName_[std::move(name)] = {d->clip, d.get()};
        deferred_.push_back(std::move(d));
    }
    return true;
}

// A problem with the folder ends the load before any file is parsed. Otherwise LoadFiles clears
// the errors again and reports its own.
bool SoundBank::LoadDir(const std::string& dir, Synthesis when) {
    errors_.clear();
    std::map<std::string, std::string> files;
    std::vector<JsonFolderProblem> problems;
    if (!ReadJsonFolder(dir, false, files, problems)) {
        for (const JsonFolderProblem& p : problems) errors_.push_back({p.file, "", "", p.message});
        return false;
    }
    return LoadFiles(files, when);
}

// The worker uses the deferred entries, so it must have ended before the members are destroyed;
// destroying a thread that is still joinable would also terminate the program.
SoundBank::~SoundBank() { StopWorker(); }

// Find, FinishBackground and the worker may all want the same clip. The once flag lets one of them
// synthesize it while the others wait for the finished result, so no caller goes on with a
// half-written clip.
void SoundBank::Make(Deferred& d) {
    std::call_once(d.once, [&d] {
        AudioClip clip = AudioClip::Synthesize(d.desc);
        // The assignment below replaces the whole clip, name included, so the name is carried over
        // first.
        clip.name = d.clip->name;
        *d.clip = std::move(clip);
        // Pairs with the acquire loads in madeCount and SynthesizeInBackground: whoever reads true
        // also sees the finished samples.
        d.made.store(true, std::memory_order_release);
    });
}

// Starts one thread that makes the deferred clips in load order. In a browser build without
// threads it does nothing, and each clip is made when Find first asks for it.
void SoundBank::SynthesizeInBackground() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    // Assigning to a thread that is still joinable terminates the program, so an earlier worker is
    // ended first.
    StopWorker();
    // The list is taken on the calling thread, so the worker never reads `deferred_` itself, which
    // a later load may grow.
    std::vector<Deferred*> todo;
    for (const auto& d : deferred_)
        if (!d->made.load(std::memory_order_acquire)) todo.push_back(d.get());
    if (todo.empty()) return;
    // StopWorker has just set the flag; it must be cleared before the thread starts or the worker
    // would quit at once.
    stop_ = false;
    worker_ = std::thread([this, todo = std::move(todo)] {
#if defined(__linux__)
        // Only when the core is otherwise idle: the frame thread never waits for this one
        // unless it asks for a clip the worker is making.
        sched_param idle{};
        // The result is not checked: if the policy is refused, the clips are still made, at normal
        // priority.
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
#endif
        for (Deferred* d : todo) {
            // Looked at between clips only, so a stop waits for the clip in progress. Relaxed
            // order is enough because the flag passes no data; the join does the synchronizing.
            if (stop_.load(std::memory_order_relaxed)) return;
            Make(*d);
        }
    });
#endif
}

// Waits for the worker, then makes on the calling thread whatever is left, which covers a worker
// that was stopped early or never started. Clips already made cost next to nothing here.
void SoundBank::FinishBackground() {
    if (worker_.joinable()) worker_.join();
    for (const auto& d : deferred_) Make(*d);
}

// The flag goes up before the join, or the join would wait for the entire list. Clips not reached
// stay deferred and can still be made by Find. Without a worker this only sets the flag.
void SoundBank::StopWorker() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

// A name already in use is pointed at the new clip, while the old one stays in `clips_`, so
// pointers handed out earlier remain valid. The null entry tells Find that nothing is left to
// make.
void SoundBank::Add(std::string name, AudioClip clip) {
    clip.name = name;
    clips_.push_back(std::make_unique<AudioClip>(std::move(clip)));
    byName_[std::move(name)] = {clips_.back().get(), nullptr};
}

// Although const, the first call for a deferred clip synthesizes it on the calling thread, or
// waits if the worker is busy with it. Returns null for an unknown name.
const AudioClip* SoundBank::Find(std::string_view name) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    if (it->second.deferred) Make(*it->second.deferred);
    return it->second.clip;
}

// Does not make the clip, so CheckSources can test names without paying for synthesis.
bool SoundBank::Has(std::string_view name) const { return byName_.find(name) != byName_.end(); }

// Counts deferred clips only; those synthesized during the load or passed to Add are not included.
// It can be polled while the worker runs.
int SoundBank::madeCount() const {
    int n = 0;
    for (const auto& d : deferred_) n += d->made.load(std::memory_order_acquire) ? 1 : 0;
    return n;
}

std::vector<std::string> SoundBank::names() const {
    std::vector<std::string> out;
    for (const auto& [name, clip] : byName_) out.push_back(name);
    return out;
}

// --- source check -------------------------------------------------------------------------------

std::vector<SoundError> SoundBank::CheckSources(const World& world) const {
    // Faults here belong to an object, not a file, so `file` stays empty and the path names the
    // object, as in "/Root/Child". A source with an empty clip name is accepted.
    std::vector<SoundError> out;
    const std::function<void(const GameObject&, const std::string&)> visit = [&](const GameObject& g,
                                                                               const std::string& parent) {
        const std::string path = parent + "/" + g.name();
        for (const AudioSource* s : g.GetComponents<AudioSource>())
            if (!s->clip.empty() && !Has(s->clip))
                out.push_back({"", path, "AudioSource.clip", "no sound '" + s->clip + "' in sounds/"});
        const Transform* t = g.transform();
        for (int i = 0; i < t->childCount(); ++i) visit(*t->GetChild(i)->gameObject(), path);
    };
    // Templates are checked along with the scene's roots, so a bad name is found before anything
    // is spawned from them.
    for (const GameObject* g : world.templates()) visit(*g, "");
    for (const GameObject* g : world.roots()) visit(*g, "");
    return out;
}

}  // namespace drelk
