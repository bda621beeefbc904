// Synthesized clips and the sound files they come from: what a description sounds like, which
// files are refused and how, and the shipped sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "audio_fixture.h"
#include "engine/audio/sound_bank.h"

namespace drelk::test {
namespace {

// Turns short JSON sound descriptions into clips through a SoundBank and checks the result by
// measuring samples: peak level, frequency, envelope, roughness and the step across a loop's seam.
// The measuring helpers take times in seconds and turn them into frame indices with kRate, so it
// has to equal the rate the bank renders at. The parameterized suites run one test body over a
// table of rows, both for sounds that must render and for files that must be refused. The later
// tests load the shipped sounds folder, compare it with a table of expected lengths, and check
// that rendering on demand or on a worker gives the same samples as rendering at load.
constexpr int kRate = 48000;

/// The clip made from one sound file's text (fails the test if the file is refused).
AudioClip FromJson(const std::string& text) {
    // The bank lives only for this call, so the clip is returned by value: a pointer from Find
    // would not outlive it. The bank knows the file "sounds/t.json" by the name "t", without
    // folder or extension.
    SoundBank bank;
    if (!bank.LoadFiles({{"sounds/t.json", text}})) {
        // ADD_FAILURE marks the test failed without returning, so it can be used in a function
        // that returns a value, where the ASSERT macros cannot.
        ADD_FAILURE() << (bank.errors().empty() ? "refused" : bank.errors()[0].Format());
        return {};
    }
    return *bank.Find("t");
}

// Seconds to a frame index, rounded to the nearest frame, so that a float product just under a
// whole number does not lose a frame. 0.25 s gives 12000.
int At(float seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

/// Largest |sample| within `halfWidth` seconds of `seconds`.
float LevelAt(const AudioClip& c, float seconds, float halfWidth = 0.001f) {
    // Stays 0 when the window lies wholly outside the clip or covers silence.
    float peak = 0;
    // The window is cut to the clip at both ends. At the default half width it is 96 frames long,
    // two periods of a 1000 Hz tone, so it holds a crest of the wave and the peak reads as the
    // envelope's level there.
    for (int i = std::max(0, At(seconds - halfWidth)); i < std::min(c.frames(), At(seconds + halfWidth)); ++i)
        peak = std::max(peak, std::fabs(c.samples[i]));
    return peak;
}

/// The frequency around `seconds`: the span of whole periods between rising zero crossings in
/// a 20 ms window (crossings placed between samples).
float FrequencyAt(const AudioClip& c, float seconds) {
    // Positions in frames, with a fraction, since whole frames would be too coarse: a period of
    // 880 Hz is only about 54.5 frames.
    std::vector<double> crossings;
    // Starts at 1 at the earliest because each step also reads the sample before.
    for (int i = std::max(1, At(seconds - 0.01f)); i < std::min(c.frames(), At(seconds + 0.01f)); ++i) {
        const float a = c.samples[i - 1], b = c.samples[i];
        // Places the crossing on the straight line between the two samples. With a = -0.25 and b =
        // 0.75 the fraction is -0.25 / -1 = 0.25, a quarter of a frame after sample i - 1. As a is
        // below zero and b is not, the divisor is never zero.
        if (a < 0 && b >= 0) crossings.push_back(i - 1 + a / (a - b));
    }
    // One crossing bounds no period, and the division below needs two distinct positions. Silence
    // therefore reads as 0 Hz.
    if (crossings.size() < 2) return 0;
    // n crossings enclose n - 1 periods: 11 crossings spread over 480 frames give 10 * 48000 / 480
    // = 1000 Hz.
    return static_cast<float>((crossings.size() - 1) * kRate / (crossings.back() - crossings.front()));
}

// Root of the mean square, summed in double so that many small squares are not lost. An empty
// vector gives 0 / 0, a NaN, which fails whatever range it is compared with.
double Rms(const std::vector<float>& x) {
    double sum = 0;
    for (const float v : x) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

/// How much of the signal is fast change: rms of the sample-to-sample difference over rms.
double Roughness(const AudioClip& c) {
    // Dividing by the clip's own level cancels the gain, so the result depends on the shape alone:
    // a constant signal gives 0, and one that flips between +1 and -1 at each sample comes to
    // about 2, the upper end of the scale.
    std::vector<float> diff;
    for (int i = 1; i < c.frames(); ++i) diff.push_back(c.samples[i] - c.samples[i - 1]);
    return Rms(diff) / Rms(c.samples);
}

// --- what descriptions sound like -----------------------------------------------------------------

struct WaveCase {
    // Used both as the JSON value and as the test's name, so it may hold only characters gtest
    // allows in a name.
    const char* wave;
};

class WaveTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveTest, ATonePlaysItsPitchAtItsGainForItsLength) {
    const AudioClip c = FromJson(std::string(R"({"parts": [{"wave": ")") + GetParam().wave +
                                 R"(", "freq": "A5", "duration": 0.2, "release": 0.05, "gain": 0.5}]})");
    // The release comes after the duration and is not part of it: 0.2 s + 0.05 s = 0.25 s, or
    // 12000 frames.
    EXPECT_EQ(c.frames(), At(0.25f));
    // Measured in the middle of the held part. The note name "A5" has to come out as 880 Hz,
    // within 4.4 Hz.
    EXPECT_NEAR(FrequencyAt(c, 0.1f), 880.0f, 880 * 0.005f);
    EXPECT_NEAR(LevelAt(c, 0.1f), 0.5f, 0.5f * 0.06f);  // band-limited corners overshoot a little
    EXPECT_LT(std::fabs(c.samples.back()), 0.01f) << "released to silence";
}

INSTANTIATE_TEST_SUITE_P(Waves, WaveTest,
                         ::testing::Values(WaveCase{"sine"}, WaveCase{"square"}, WaveCase{"saw"}, WaveCase{"triangle"}),
                         [](const ::testing::TestParamInfo<WaveCase>& i) { return std::string(i.param.wave); });

TEST(SynthTest, TheEnvelopeRisesDecaysHoldsAndReleases) {
    // The duration covers attack, decay and hold, and the release follows: up until 0.1 s, down to
    // 0.5 until 0.2 s, level until 0.4 s, silent at 0.5 s. At 2000 Hz a period is 24 frames, so a
    // measuring window spans four of them and follows the envelope closely.
    const AudioClip c = FromJson(R"({"parts": [{"wave": "sine", "freq": 2000, "duration": 0.4,
        "attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.1}]})");
    EXPECT_EQ(c.frames(), At(0.5f));
    EXPECT_NEAR(LevelAt(c, 0.05f), 0.5f, 0.02f) << "half way up the attack";
    EXPECT_NEAR(LevelAt(c, 0.1f), 1.0f, 0.02f) << "top of the attack";
    EXPECT_NEAR(LevelAt(c, 0.3f), 0.5f, 0.02f) << "sustain";
    // A quarter of the sustain level is left at half time, 0.5 * 0.5 * 0.5 = 0.125, as a squared
    // fall gives. A straight release would still be at 0.25 here and fail.
    EXPECT_NEAR(LevelAt(c, 0.45f), 0.125f, 0.02f) << "half way through the release, on its curve";
    EXPECT_LT(LevelAt(c, 0.499f), 0.005f);
}

struct SweepCase {
    const char* sweep;
    // The pitch expected half way from 200 to 800 Hz. An exponential sweep passes the geometric
    // mean, sqrt(200 * 800) = 400, a linear one the plain mean, 500.
    float middleHz;
};

class SweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepTest, APitchSweepRunsFromFreqToFreqEndOverThePart) {
    // With no release the clip is exactly as long as the sweep, one second, so a time in seconds
    // is also the fraction of the sweep that has passed.
    const AudioClip c = FromJson(std::string(R"({"parts": [{"wave": "sine", "freq": 200, "freqEnd": 800,
        "duration": 1, "release": 0, "sweep": ")") + GetParam().sweep + "\"}]}");
    // The expected value is the exponential curve's, about 205.6 Hz. The linear sweep is at 212 Hz
    // by then, which the tolerance of 8 Hz also lets through, so both rows share this check.
    EXPECT_NEAR(FrequencyAt(c, 0.02f), 200 * std::pow(4.0f, 0.02f), 8.0f);
    // This is the check that tells the two sweeps apart: the 2% margins are 8 and 10 Hz around 400
    // and 500.
    EXPECT_NEAR(FrequencyAt(c, 0.5f), GetParam().middleHz, GetParam().middleHz * 0.02f);
    // Near the end the exponential curve is at about 778 Hz and the linear one at 788 Hz, both
    // within the 20 Hz allowed.
    EXPECT_NEAR(FrequencyAt(c, 0.98f), 800 * std::pow(4.0f, -0.02f), 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, SweepTest, ::testing::Values(SweepCase{"exp", 400}, SweepCase{"linear", 500}),
                         [](const ::testing::TestParamInfo<SweepCase>& i) { return std::string(i.param.sweep); });

struct NoiseCase {
    const char* name;
    const char* filter;  // "" for none
    // Inclusive bounds on Roughness. The ranges of the filtered rows lie outside the white row's
    // 1.3 to 1.5, so a filter that had no effect would fail its row.
    double minRoughness, maxRoughness;
};

class NoiseTest : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseTest, NoiseIsShapedByItsFilter) {
    const NoiseCase n = GetParam();
    // The row's fragment brings its own keys, and the comma is added only when there is one, so
    // the unfiltered row still makes valid JSON.
    const std::string filter = *n.filter ? std::string(", ") + n.filter : "";
    const AudioClip c = FromJson(R"({"parts": [{"wave": "noise", "duration": 0.5, "gain": 0.3)" + filter + "}]}");
    const double r = Roughness(c);
    EXPECT_GE(r, n.minRoughness);
    EXPECT_LE(r, n.maxRoughness);
}

// White noise changes by about sqrt(2) of its level per sample; a lowpass slows it, a highpass
// makes it change faster still.
INSTANTIATE_TEST_SUITE_P(Filters, NoiseTest,
                         ::testing::Values(NoiseCase{"White", "", 1.3, 1.5},
                                           NoiseCase{"Lowpass", R"("filter": "lowpass", "cutoff": 500)", 0.0, 0.15},
                                           NoiseCase{"Highpass", R"("filter": "highpass", "cutoff": 12000)", 1.65, 2.0},
                                           NoiseCase{"Bandpass", R"("filter": "bandpass", "cutoff": 2000, "q": 2)", 0.15,
                                                     0.6}),
                         [](const ::testing::TestParamInfo<NoiseCase>& i) { return std::string(i.param.name); });

TEST(SynthTest, NoiseIsTheSameForTheSameSeed) {
    // Each call builds a new bank and renders again, so the equality below compares two separate
    // renderings, sample for sample, and not one clip with itself.
    const auto noise = [](int seed) {
        return FromJson(R"({"parts": [{"wave": "noise", "duration": 0.05, "gain": 0.5, "seed": )" +
                        std::to_string(seed) + "}]}");
    };
    EXPECT_EQ(noise(3).samples, noise(3).samples);
    EXPECT_NE(noise(3).samples, noise(4).samples);
}

TEST(SynthTest, PartsLayerAtTheirStartsAndALoopWrapsWhatRunsPastItsEnd) {
    const AudioClip layered = FromJson(R"({"parts": [
        {"wave": "sine", "freq": 1000, "duration": 0.1, "release": 0, "gain": 0.5},
        {"wave": "sine", "freq": 1000, "start": 0.3, "duration": 0.1, "release": 0, "gain": 0.5}]})");
    // The clip ends with its latest part, 0.3 s + 0.1 s, as no "length" is given.
    EXPECT_EQ(layered.frames(), At(0.4f));
    EXPECT_GT(LevelAt(layered, 0.05f), 0.45f);
    // The window from 0.15 to 0.25 s lies in the gap between the parts, and the comparison is
    // exact: nothing at all may be written there.
    EXPECT_EQ(LevelAt(layered, 0.2f, 0.05f), 0.0f);
    EXPECT_GT(LevelAt(layered, 0.35f), 0.45f);
    EXPECT_FALSE(layered.seamless);

    const AudioClip loop = FromJson(R"({"length": 0.5, "loop": true, "parts": [
        {"wave": "sine", "freq": 1000, "start": 0.4, "duration": 0.2, "release": 0, "attack": 0, "gain": 0.5}]})");
    // The given length wins over the part, which runs from 0.4 to 0.6 s. Its last 0.1 s falls past
    // the end and is laid over the first 0.1 s of the loop.
    EXPECT_EQ(loop.frames(), At(0.5f));
    EXPECT_TRUE(loop.seamless);
    EXPECT_GT(LevelAt(loop, 0.05f), 0.45f) << "the tail came round to the start";
    EXPECT_EQ(LevelAt(loop, 0.25f, 0.05f), 0.0f);
    // A sine changes fastest at its zero crossing, by amplitude * 2 pi * frequency / rate per
    // frame, here about 0.065. Going from the last sample back to the first is one more frame of
    // the same tone, so it may not move further than that, give or take 1%.
    const float steepest = 0.5f * 6.2831853f * 1000 / kRate;
    EXPECT_LE(std::fabs(loop.samples.front() - loop.samples.back()), steepest * 1.01f) << "no step at the seam";
}

TEST(SynthTest, TrackNotesFollowThePatternAtTheTempoAndRepeatToFillTheClip) {
    // 120 beats a minute: a beat is 0.5 s and a step of half a beat 0.25 s.
    const AudioClip c = FromJson(R"({"tempo": 120, "beats": 4, "tracks": [
        {"voice": {"wave": "sine", "gain": 0.5, "attack": 0, "release": 0}, "step": 0.5, "gate": 1,
         "notes": "A4 . A5 -"},
        {"voice": {"wave": "sine", "freq": 3000, "duration": 0.02, "gain": 0.3, "release": 0}, "step": 2,
         "start": 0.5, "notes": "x"}]})");
    // Four beats of 0.5 s. The first track's four tokens take 0.25 s each, so its pattern lasts 1
    // s and has to play twice to fill the clip.
    EXPECT_EQ(c.frames(), At(2.0f));
    // Within each second A4 sounds from 0 to 0.25 s, the "." rests until 0.5 s, and A5 starts
    // there and is held by "-" until 1 s.
    for (const float bar : {0.0f, 1.0f}) {
        EXPECT_NEAR(FrequencyAt(c, bar + 0.12f), 440.0f, 3.0f) << bar;
        // The window runs from 0.275 to 0.475 s after the bar's start. It begins late enough to
        // miss the second track's hit, which starts at 0.25 s and lasts 0.02 s.
        EXPECT_EQ(LevelAt(c, bar + 0.375f, 0.1f), 0.0f) << "rest at " << bar;
        EXPECT_NEAR(FrequencyAt(c, bar + 0.62f), 880.0f, 6.0f) << bar;
        // 0.9 s lies in the fourth step. Without the hold, A5 would have ended at 0.75 s.
        EXPECT_GT(LevelAt(c, bar + 0.9f), 0.45f) << "'-' held the note at " << bar;
    }
    // The hits land in the rests: at beat 0.5, then every two beats.
    for (const float hit : {0.25f, 1.25f})
        EXPECT_NEAR(FrequencyAt(c, hit + 0.01f), 3000.0f, 30.0f) << "'x' plays the voice's own pitch at " << hit;
}

struct NoteCase {
    const char* name;
    float hz;  // 0: not a note
};

class NoteTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteTest, NoteNamesGiveEqualTemperedPitches) {
    float hz = -1;
    const bool ok = NoteFrequency(GetParam().name, hz);
    // A row with hz 0 must be refused; any other must be accepted.
    EXPECT_EQ(ok, GetParam().hz > 0);
    if (ok) {
        // Each semitone is a factor of 2^(1/12) from A4 = 440. C4 lies nine below it: 440 *
        // 2^(-9/12) = 261.63.
        EXPECT_NEAR(hz, GetParam().hz, 0.01f);
    }
}

// No name function is passed, because names such as "F#3" are not valid in a test's name; gtest
// numbers the rows instead. The rows also fix the accepted form: a letter in either case, an
// optional sharp or flat, then a single octave digit that may not be left out.
INSTANTIATE_TEST_SUITE_P(Names, NoteTest,
                         ::testing::Values(NoteCase{"A4", 440.0f}, NoteCase{"C4", 261.63f}, NoteCase{"F#3", 185.0f},
                                           NoteCase{"Bb2", 116.54f}, NoteCase{"c5", 523.25f}, NoteCase{"H4", 0},
                                           NoteCase{"A", 0}, NoteCase{"A#", 0}, NoteCase{"A44", 0}));

// --- refused files --------------------------------------------------------------------------------

struct BadCase {
    // Becomes the end of the test's name, so it may hold letters and digits but no spaces.
    const char* name;
    const char* text;
    const char* field;    // "" for a fault of the whole file
    const char* problem;  // part of the message
};

class BadFileTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFileTest, ABadFileIsRefusedNamingTheFileAndTheField) {
    const BadCase c = GetParam();
    SoundBank bank;
    // Valid by itself, so its absence at the end of the test can only come from the other file's
    // fault.
    const std::string good = R"({"parts": [{"wave": "sine", "freq": 440, "duration": 0.1}]})";
    EXPECT_FALSE(bank.LoadFiles({{"sounds/bad.json", c.text}, {"sounds/good.json", good}}));
    ASSERT_FALSE(bank.errors().empty());
    // Only the first error is looked at, so the fault a row is about has to be the first one
    // reported for its text.
    const std::string line = bank.errors()[0].Format();
    const std::string where = *c.field ? "sounds/bad.json: field '" + std::string(c.field) + "': "
                                       : std::string("sounds/bad.json: ");
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(line.rfind(where, 0), 0u) << line;
    EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    EXPECT_EQ(bank.Find("good"), nullptr) << "nothing is loaded when one file is refused";
}

// A tone without faults, pasted between raw strings by the joining of adjacent literals, so that
// each row using it is wrong in one respect. The "TooLoud" row uses it twice: two tones at full
// gain start in step and add up to a peak near 2.
#define TONE R"("wave": "sine", "freq": 440, "duration": 0.1)"
// Positions in messages are counted in two ways: list entries in a field path from 0, as in
// "parts[0]", but the tokens of a notes string from 1, so "C4 Q4" fails at token 2.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadFileTest,
    ::testing::Values(
        BadCase{"Malformed", R"({"parts": [)", "", "malformed JSON"},
        BadCase{"NotAnObject", R"([1, 2])", "", "one object"},
        BadCase{"UnknownKey", R"({"gian": 1, "parts": [{)" TONE "}]}", "gian", "unknown key"},
        BadCase{"UnknownPartKey", R"({"parts": [{)" TONE R"(, "atack": 0.1}]})", "parts[0].atack", "unknown key"},
        BadCase{"UnknownWave", R"({"parts": [{"wave": "sqaure", "freq": 440, "duration": 0.1}]})", "parts[0].wave",
                "unknown 'sqaure'"},
        BadCase{"NotANote", R"({"parts": [{"wave": "sine", "freq": "H4", "duration": 0.1}]})", "parts[0].freq",
                "not a note"},
        BadCase{"NoPitch", R"({"parts": [{"wave": "square", "duration": 0.1}]})", "parts[0].freq", "missing"},
        BadCase{"NoDuration", R"({"parts": [{"wave": "sine", "freq": 440}]})", "parts[0].duration", "missing"},
        BadCase{"SustainAboveOne", R"({"parts": [{)" TONE R"(, "sustain": 1.5}]})", "parts[0].sustain",
                "from 0 to 1, not 1.5"},
        BadCase{"GainNotANumber", R"({"parts": [{)" TONE R"(, "gain": "loud"}]})", "parts[0].gain", "a string"},
        BadCase{"CutoffWithoutFilter", R"({"parts": [{)" TONE R"(, "cutoff": 500}]})", "parts[0].cutoff",
                "needs 'filter'"},
        BadCase{"TooLong", R"({"length": 90, "parts": [{)" TONE "}]}", "length", "at most 60"},
        BadCase{"LoopWithoutLength", R"({"loop": true, "parts": [{)" TONE "}]}", "loop", "needs 'length'"},
        BadCase{"Empty", R"({"gain": 1})", "parts", "at least one part"},
        BadCase{"TooLoud", R"({"parts": [{)" TONE "}, {" TONE "}]}", "gain", "peaks at"},
        BadCase{"TracksWithoutTempo", R"({"tracks": [{"voice": {"wave": "sine"}, "notes": "C4"}]})", "tracks",
                "needs 'tempo'"},
        BadCase{"HoldWithNothingToHold", R"({"tempo": 120, "tracks": [{"voice": {"wave": "sine"}, "notes": "- C4"}]})",
                "tracks[0].notes", "token 1 '-' holds nothing"},
        BadCase{"BadNoteToken", R"({"tempo": 120, "tracks": [{"voice": {"wave": "sine"}, "notes": "C4 Q4"}]})",
                "tracks[0].notes", "token 2 'Q4' is not a note"},
        BadCase{"HitWithoutPitch", R"({"tempo": 120, "tracks": [{"voice": {"wave": "sine"}, "notes": "x"}]})",
                "tracks[0].notes", "has no 'freq'"},
        BadCase{"VoiceWithStart",
                R"({"tempo": 120, "tracks": [{"voice": {"wave": "sine", "start": 1}, "notes": "C4"}]})",
                "tracks[0].voice.start", "notes give the start"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });
#undef TONE

TEST(SoundBankTest, AMissingFolderIsRefused) {
    SoundBank bank;
    EXPECT_FALSE(bank.LoadDir("/nonexistent/sounds"));
    ASSERT_EQ(bank.errors().size(), 1u);
    // The message has no field part, and "sounds" stands where a file's path would otherwise be.
    EXPECT_EQ(bank.errors()[0].Format(), "sounds: no such folder: /nonexistent/sounds");
}

class SourceCheckTest : public AudioTest {};

TEST_F(SourceCheckTest, SourcesNamingAMissingSoundAreFoundByPath) {
    // Puts a clip straight into the bank under a name, with no file involved, so "coin" is the one
    // sound that sources can find.
    mixer().bank().Add("coin", ConstantClip(0.5f, 100));
    GameObject* enemy = world.NewTemplateObject("Enemy");
    // The faulty source sits on a child inside a template, so the check has to look through
    // templates and below their roots, and report the path from the root.
    GameObject* voice = world.NewTemplateObject("Voice", enemy->transform());
    voice->AddComponent<AudioSource>()->clip = "growl";
    MakeSource("Pickup", "coin");
    // An empty clip name means no sound was chosen and is not a fault. Together with "coin", which
    // exists, this leaves "growl" as the only error.
    MakeSource("Silent", "");
    const std::vector<SoundError> faults = mixer().bank().CheckSources(world);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].Format(), "object '/Enemy/Voice': field 'AudioSource.clip': no sound 'growl' in sounds/");
}

// --- the shipped sounds ---------------------------------------------------------------------------

struct Cue {
    const char* name;
    // Both bounds are inclusive, in seconds.
    float minSeconds, maxSeconds;
    // The value the clip's seamless flag must have. It also decides which check of the clip's two
    // ends applies.
    bool loop;
};

// Every sound the game plays, with the length it was made to have.
constexpr Cue kCues[] = {
    {"click", 0.02f, 0.08f, false},        {"swoosh1", 0.15f, 0.35f, false},
    {"swoosh2", 0.15f, 0.35f, false},      {"slice", 0.1f, 0.35f, false},
    {"explosion", 0.8f, 1.6f, false},      {"coin", 0.2f, 0.6f, false},
    {"level_start", 0.6f, 1.5f, false},    {"level_finish", 1.2f, 2.5f, false},
    {"game_over", 0.8f, 2.0f, false},      {"footstep1", 0.05f, 0.15f, false},
    {"footstep2", 0.05f, 0.15f, false},    {"hit", 0.1f, 0.35f, false},
    {"music_menu", 3.0f, 10.0f, true},     {"music_game", 3.0f, 10.0f, true},
    {"win", 0.5f, 3.0f, false},            {"run", 0.3f, 1.0f, true},
    {"object_slice", 0.1f, 0.5f, false},   {"grass_cut", 0.05f, 0.5f, false},
    {"blast_tank", 0.5f, 2.0f, false},     {"celebrate", 0.8f, 3.0f, false},
    {"unlock", 0.2f, 1.5f, false},         {"not_enough", 0.1f, 0.8f, false},
    {"pop_up", 0.05f, 0.6f, false},        {"perfect1", 0.1f, 0.8f, false},
    {"perfect2", 0.1f, 0.8f, false},       {"perfect3", 0.1f, 0.8f, false},
};

TEST(ShippedSoundsTest, EveryShippedSoundLoadsAndIsWellMade) {
    SoundBank bank;
    ASSERT_TRUE(bank.LoadDir(DRELK_SOURCE_DIR "/content/sounds"))
        << (bank.errors().empty() ? "" : bank.errors()[0].Format());
    // Filled from the table while each row is checked, then compared with the bank's names, so the
    // table and the folder must match in both directions.
    std::set<std::string> expected;
    for (const Cue& cue : kCues) {
        expected.insert(cue.name);
        const AudioClip* c = bank.Find(cue.name);
        ASSERT_NE(c, nullptr) << cue.name;
        EXPECT_GE(c->length(), cue.minSeconds) << cue.name;
        EXPECT_LE(c->length(), cue.maxSeconds) << cue.name;
        EXPECT_EQ(c->seamless, cue.loop) << cue.name;
        EXPECT_GE(c->Peak(), 0.2f) << cue.name << " is too quiet";
        EXPECT_LE(c->Peak(), 1.0f) << cue.name;
        const auto& s = c->samples;
        // A loop is played from its last sample straight into its first, so only the step between
        // them matters. A one-shot starts from silence and ends in it, so both its ends must be
        // near zero.
        if (cue.loop) {
            // Across the seam the wave moves no more than it does anywhere inside the loop.
            float steepest = 0;
            for (std::size_t i = 1; i < s.size(); ++i) steepest = std::max(steepest, std::fabs(s[i] - s[i - 1]));
            EXPECT_LE(std::fabs(s.front() - s.back()), steepest) << cue.name;
        } else {
            EXPECT_LT(std::fabs(s.front()), 0.02f) << cue.name << " starts with a click";
            EXPECT_LT(std::fabs(s.back()), 0.02f) << cue.name << " ends with a click";
        }
    }
    const std::vector<std::string> names = bank.names();
    // Compared as sets, so the order in which the bank lists its names does not matter.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected) << "a sound without a test row";
}

// The game renders its sounds after loading: the clips it gets are the ones the content check
// rendered at load, sample for sample, however they come to be made.
TEST(ShippedSoundsTest, SoundsRenderedLaterAreTheSoundsRenderedAtLoad) {
    SoundBank atLoad;
    ASSERT_TRUE(atLoad.LoadDir(DRELK_SOURCE_DIR "/content/sounds"));
    struct Case {
        const char* name;
        // False leaves each sound to be rendered by the first Find that asks for it; true has a
        // worker render them before any Find.
        bool background;
    };
    for (const Case c : {Case{"when first found", false}, Case{"in the background", true}}) {
        SCOPED_TRACE(c.name);
        // A new bank for each case, since the counts of rendered clips below must start at zero.
        SoundBank later;
        ASSERT_TRUE(later.LoadDir(DRELK_SOURCE_DIR "/content/sounds", Synthesis::WhenNeeded));
        EXPECT_EQ(later.madeCount(), 0) << "nothing is rendered while loading";
        EXPECT_EQ(later.names(), atLoad.names());
        EXPECT_TRUE(later.Has("music_menu"));
        EXPECT_EQ(later.madeCount(), 0) << "asking whether it is there renders nothing";
        if (c.background) {
            later.SynthesizeInBackground();
            // Waits for the worker, so that the count on the next line is final and not a snapshot
            // of work under way.
            later.FinishBackground();
            EXPECT_EQ(later.madeCount(), static_cast<int>(atLoad.names().size()));
        }
        for (const std::string& name : atLoad.names()) {
            const AudioClip* a = atLoad.Find(name);
            const AudioClip* b = later.Find(name);
            ASSERT_NE(b, nullptr) << name;
            // The second Find has to return the same address, not an equal clip rendered anew.
            EXPECT_EQ(b, later.Find(name)) << name << ": found again, the same clip";
            EXPECT_EQ(b->name, name);
            EXPECT_EQ(b->seamless, a->seamless) << name;
            // Exact equality of floats, with no tolerance: the moment and the thread of rendering
            // may not change a single sample.
            EXPECT_EQ(b->samples, a->samples) << name;
        }
        EXPECT_EQ(later.Find("no_such_sound"), nullptr);
    }
}

// Parse faults still refuse the files at load; loudness is only known once rendered.
TEST(SoundBankTest, RenderingLaterStillRefusesBadFilesAtLoad) {
    SoundBank bank;
    EXPECT_FALSE(bank.LoadFiles({{"sounds/bad.json", R"({"parts": [{"wave": "hum", "duration": 0.1}]})"},
                                 {"sounds/good.json", R"({"parts": [{"duration": 0.1}]})"}},
                                Synthesis::WhenNeeded));
    ASSERT_FALSE(bank.errors().empty());
    EXPECT_EQ(bank.errors()[0].file, "sounds/bad.json");
    EXPECT_FALSE(bank.Has("good")) << "all or nothing";
    // A bank dropped while its worker renders stops it cleanly.
    SoundBank busy;
    ASSERT_TRUE(busy.LoadDir(DRELK_SOURCE_DIR "/content/sounds", Synthesis::WhenNeeded));
    // FinishBackground is left out on purpose of the check: the bank goes out of scope at the
    // closing brace, possibly in the middle of rendering. The test passes if that ends without a
    // crash or a hang.
    busy.SynthesizeInBackground();
}

}  // namespace
}  // namespace drelk::test
