// The mixer without a device: the tests pull frames as a device would, or run world frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "audio_fixture.h"

namespace drelk::test {
namespace {

// Plays sources through the mixer and checks the mixed samples, the playback position and the
// number of voices in use. Sounds advance in two ways: by frames pulled through Mix, or by world
// frames while no device is attached. The constant clips make expected levels plain arithmetic,
// and the cosine shows faults at a loop's seam. Since a stopped sound fades on its voice, tests
// mix some frames after a stop before they expect silence or free voices.
constexpr int kClipFrames = 4800;  // 0.1 s

class MixerTest : public AudioTest {
protected:
    MixerTest() {
        mixer().bank().Add("one", ConstantClip(1.0f, kClipFrames));
        mixer().bank().Add("half", ConstantClip(0.5f, kClipFrames));
        mixer().bank().Add("minus", ConstantClip(-1.0f, kClipFrames));
        // Ten whole periods in 1000 frames make 100 frames a period, so the last sample leads
        // straight back into the first.
        mixer().bank().Add("cosine", CosineClip(0.5f, 10, 1000));  // 480 Hz
        // At 48000 frames a second this is 0.5 s, or 30 world frames of 1/60 s.
        mixer().bank().Add("halfSecond", ConstantClip(0.5f, 24000));
    }
};

// --- playing time -------------------------------------------------------------------------------

struct PitchCase {
    float pitch;
    int mixedFrames;  // frames a device pulls until the 4800-frame clip ends
    int gameFrames;   // 60 fps frames until the 0.5 s clip ends with no device
};

class PitchTimeTest : public MixerTest, public ::testing::WithParamInterface<PitchCase> {};

// Measures the same pitch on both clocks, one source after the other: first by single mixed
// frames, then by world frames alone.
TEST_P(PitchTimeTest, PitchScalesHowLongAClipPlays) {
    const PitchCase c = GetParam();
    AudioSource* pulled = MakeSource("pulled", "one", [&](AudioSource& s) { s.pitch = c.pitch; });
    pulled->Play();
    EXPECT_EQ(FramesUntilSilent(*pulled, 100000), c.mixedFrames);

    AudioSource* framed = MakeSource("framed", "halfSecond", [&](AudioSource& s) { s.pitch = c.pitch; });
    framed->Play();
    // Running to one frame before the end and then one more pins the end to a single world frame.
    Frames(c.gameFrames - 1);
    EXPECT_TRUE(framed->isPlaying()) << "ended early";
    Frames(1);
    EXPECT_FALSE(framed->isPlaying()) << "still playing after its length";
}

// At pitch 1.5 the mixed clip ends after 4800 / 1.5 = 3200 frames and the half second after 30 /
// 1.5 = 20 world frames. A new pitch must also give whole numbers, because the test compares exact
// counts.
INSTANTIATE_TEST_SUITE_P(Pitches, PitchTimeTest,
                         ::testing::Values(PitchCase{1.0f, 4800, 30}, PitchCase{2.0f, 2400, 15},
                                           PitchCase{0.5f, 9600, 60}, PitchCase{1.5f, 3200, 20}));

TEST_F(MixerTest, WithADeviceOnlyMixedFramesAdvanceSounds) {
    AudioSource* s = MakeSource("s", "one");
    // From here on Mix is the only clock. If world frames counted too, a sound would advance twice
    // over.
    mixer().SetDeviceAttached(true);
    s->Play();
    Frames(120);  // two seconds of frames, but the device has pulled nothing
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    // Pulling exactly the clip's 4800 frames ends the sound, with no world frame needed to notice
    // it.
    MixLeft(kClipFrames);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, WithNoDeviceFramesAdvanceSoundsEvenWhenTheGameIsPaused) {
    AudioSource* s = MakeSource("s", "halfSecond");
    // A time scale of 0 makes scaled time stand still, so the sound can only move on unscaled
    // time: 15 frames of 1/60 s give 0.25 s.
    Time::SetTimeScale(0);
    s->Play();
    Frames(15);
    EXPECT_NEAR(s->time(), 0.25f, 1e-4f);
    Frames(15);
    EXPECT_FALSE(s->isPlaying());
}

// --- play, restart, stop ------------------------------------------------------------------------

TEST_F(MixerTest, PlayingAPlayingSourceRestartsItFromTheStart) {
    AudioSource* s = MakeSource("s", "one");
    s->Play();
    MixLeft(1000);
    EXPECT_NEAR(s->time(), 1000.0f / 48000, 1e-6f);

    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    EXPECT_EQ(mixer().activeVoices(), 2) << "the cut sound fades out on its own voice";
    // The whole clip again, not the rest of the first playback.
    EXPECT_EQ(FramesUntilSilent(*s, 100000), kClipFrames);
    // Both voices must be free by now: the one that reached the clip's end and the one that faded
    // out after the restart.
    EXPECT_EQ(mixer().activeVoices(), 0);
}

TEST_F(MixerTest, StopSilencesAtOnceWithAShortFadeInsteadOfAClick) {
    AudioSource* s = MakeSource("s", "half", [](AudioSource& a) { a.loop = true; });
    s->Play();
    const std::vector<float> before = MixLeft(256);
    EXPECT_FLOAT_EQ(before.back(), 0.5f);

    s->Stop();
    // The source counts as stopped, with its time at 0, as soon as Stop returns, while its voice
    // still has the fade to play.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    // kFadeFrames has to stay below 1024: the loop reads that many samples, and the silence check
    // needs some left after them.
    const std::vector<float> after = MixLeft(1024);
    float previous = before.back();
    // A straight fade from 0.5 to 0 falls by 0.5 / kFadeFrames a frame. No step may be larger than
    // that and none may go up, apart from rounding, which rules out a click.
    for (int k = 0; k < AudioSystem::kFadeFrames; ++k) {
        EXPECT_LE(after[k], previous + 1e-7f) << "frame " << k;
        EXPECT_LE(previous - after[k], 0.5f / AudioSystem::kFadeFrames + 1e-6f) << "a step at frame " << k;
        previous = after[k];
    }
    EXPECT_TRUE(std::all_of(after.begin() + AudioSystem::kFadeFrames, after.end(), [](float x) { return x == 0; }));
    EXPECT_EQ(mixer().activeVoices(), 0);

    s->Stop();  // stopping a stopped source does nothing
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, ChangesReachAPlayingSound) {
    AudioSource* s = MakeSource("s", "one", [](AudioSource& a) { a.loop = true; });
    s->Play();
    MixLeft(256);
    s->SetVolume(0.25f);
    // This block holds the whole ramp from 1 down to 0.25, and the next one must stay at 0.25.
    const std::vector<float> ramp = MixLeft(256);
    EXPECT_GT(ramp.front(), 0.25f) << "the volume moves over one block, not in one step";
    EXPECT_NEAR(ramp.back(), 0.25f, 1e-5f);
    EXPECT_NEAR(MixLeft(256).back(), 0.25f, 1e-5f);

    const float t0 = s->time();
    s->SetPitch(2);
    MixLeft(480);
    // 480 frames at pitch 2 use up 960 clip frames. The position goes from 768 to 1728, so no wrap
    // of the 4800-frame clip disturbs the difference.
    EXPECT_NEAR(s->time() - t0, 2 * 480.0f / 48000, 1e-5f);

    s->SetLoop(false);
    // From 1728 at pitch 2 the clip needs (4800 - 1728) / 2 = 1536 more frames. A loop still on
    // would run to the limit of 100000 instead.
    EXPECT_LT(FramesUntilSilent(*s, 100000), kClipFrames) << "a loop turned off ends at the clip's end";
}

// --- mixing -------------------------------------------------------------------------------------

struct SumCase {
    const char* clipA;
    float volumeA;
    const char* clipB;
    float volumeB;
    float expected;  // the mixed level; 1 when the limiter must hold the sum at the ceiling
};

class SumTest : public MixerTest, public ::testing::WithParamInterface<SumCase> {};

TEST_P(SumTest, TwoSourcesSumUntilTheLimiterHoldsThemAtTheCeiling) {
    const SumCase c = GetParam();
    MakeSource("a", c.clipA, [&](AudioSource& s) { s.volume = c.volumeA; })->Play();
    MakeSource("b", c.clipB, [&](AudioSource& s) { s.volume = c.volumeB; })->Play();
    const std::vector<float> out = MixLeft(kClipFrames);
    // A step of 97 shares no factor with the 256-frame block, so the checked frames fall at many
    // different places within a block. Frame 0 is among them, so the limiter must hold from the
    // very first sample.
    for (int k = 0; k < kClipFrames; k += 97) {
        ASSERT_NEAR(out[k], c.expected, 1e-5f) << "frame " << k;
        ASSERT_LE(std::fabs(out[k]), 1.0f);
    }
}

// 0.5 + 0.5 just touches the ceiling and passes as it is, 0.8 + 0.9 = 1.7 is held at 1, and two
// clips at -1 are held at -1, so the sign survives.
INSTANTIATE_TEST_SUITE_P(Levels, SumTest,
                         ::testing::Values(SumCase{"one", 0.3f, "one", 0.4f, 0.7f},
                                           SumCase{"minus", 0.5f, "one", 0.25f, -0.25f},
                                           SumCase{"one", 0.5f, "one", 0.5f, 1.0f},
                                           SumCase{"one", 0.8f, "one", 0.9f, 1.0f},
                                           SumCase{"minus", 1.0f, "minus", 1.0f, -1.0f}));

TEST_F(MixerTest, TheLimiterLetsGoOnceTheLoudPartEnds) {
    for (const char* name : {"a", "b", "c"}) MakeSource(name, "one")->Play();  // a sum of 3
    std::vector<std::int16_t> loud(2 * kClipFrames);
    // A sum of 3 does not fit in 16 bits. Wrapped samples would drop below 32000 somewhere, so the
    // check on every sample of both channels finds them.
    mixer().MixInt16(loud.data(), kClipFrames);
    EXPECT_TRUE(std::all_of(loud.begin(), loud.end(), [](std::int16_t x) { return x > 32000; }))
        << "held at full scale, not wrapped around";

    // The three one-shots ended with the loud block, so only this loop sounds from here on.
    // Anything below 0.5 is gain the limiter has not given back yet.
    AudioSource* quiet = MakeSource("quiet", "half", [](AudioSource& s) { s.loop = true; });
    quiet->Play();
    const std::vector<float> after = MixLeft(24000);
    EXPECT_LT(after.front(), 0.5f) << "still turned down just after";
    EXPECT_NEAR(after.back(), 0.5f, 0.005f) << "back to its own level half a second later";
}

// --- loops --------------------------------------------------------------------------------------

TEST_F(MixerTest, ALoopWrapsWithoutAClickAndKeepsItsPlace) {
    const float pitch = 1.37f;  // positions fall between samples, at the seam too
    AudioSource* s = MakeSource("s", "cosine", [&](AudioSource& a) {
        a.loop = true;
        a.pitch = pitch;
    });
    s->Play();
    const int frames = 10000;  // about 13 trips through the 1000-frame clip
    // 300 frames at this pitch move 411 clip frames, so the seam falls at a different place from
    // block to block.
    const std::vector<float> out = MixLeft(frames, 300);

    // The cosine's steepest step between output frames; a wrong wrap jumps far past it.
    const float steepest = 0.5f * 6.2831853f * 480 * pitch / 48000;
    float worst = 0;
    for (int k = 1; k < frames; ++k) worst = std::max(worst, std::fabs(out[k] - out[k - 1]));
    EXPECT_LE(worst, steepest * 1.001f);
    // The lower bound keeps the check from passing on silence or on a slowed wave, which would
    // have no jumps either. The steepest step is about 0.043.
    EXPECT_GE(worst, steepest * 0.9f);
    EXPECT_TRUE(s->isPlaying());
    // 10000 frames at 1.37 cover 13700 clip frames. Modulo 1000 that leaves 700, or about 0.0146
    // s, so the fraction carried over each seam must not be lost.
    EXPECT_NEAR(s->time(), std::fmod(frames * static_cast<double>(pitch), 1000.0) / 48000, 1e-6);
}

// --- the source's life --------------------------------------------------------------------------

struct OffCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<void(World&, AudioSource&)> turnOff;
};

class TurnedOffTest : public MixerTest, public ::testing::WithParamInterface<OffCase> {};

// The source loops, so only the turn-off can end it, and it sits under a parent so that a case can
// act on either object.
TEST_P(TurnedOffTest, ASourceThatGoesOffStops) {
    GameObject* parent = world.NewObject("parent");
    world.Activate(*parent);
    AudioSource* s = MakeSource("s", "half", [](AudioSource& a) { a.loop = true; }, parent->transform());
    s->Play();
    MixLeft(256);
    // One case destroys the object, so the checks after this call look at the mixer alone and must
    // not touch `s`.
    GetParam().turnOff(world, *s);
    const std::vector<float> out = MixLeft(512);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(mixer().activeVoices(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TurnedOffTest,
    ::testing::Values(
        OffCase{"ObjectDeactivated", [](World&, AudioSource& s) { s.gameObject()->SetActive(false); }},
        OffCase{"ParentDeactivated",
                [](World&, AudioSource& s) { s.transform()->parent()->gameObject()->SetActive(false); }},
        OffCase{"SourceDisabled", [](World&, AudioSource& s) { s.SetEnabled(false); }},
        OffCase{"ObjectDestroyed", [](World&, AudioSource& s) { DestroyImmediate(s.gameObject()); }}),
    [](const ::testing::TestParamInfo<OffCase>& info) { return std::string(info.param.name); });

// Turning the object back on must not resume the loop. Only playOnAwake starts a source by itself,
// and it is not set here.
TEST_F(MixerTest, ADeactivatedSourceStaysStoppedWhenItComesBack) {
    AudioSource* s = MakeSource("s", "half", [](AudioSource& a) { a.loop = true; });
    s->Play();
    s->gameObject()->SetActive(false);
    s->gameObject()->SetActive(true);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, PlayOnAwakeStartsWheneverTheSourceComesOn) {
    AudioSource* off = MakeSource("off", "one");
    // The flag is set in the setup callback because MakeSource activates the object right after
    // it, and activation is what starts the sound.
    AudioSource* on = MakeSource("on", "one", [](AudioSource& a) { a.playOnAwake = true; });
    EXPECT_FALSE(off->isPlaying());
    EXPECT_TRUE(on->isPlaying()) << "before any frame";

    MixLeft(1000);
    // No frame is mixed between off and on, so a time of 0 afterwards means a new start, not a
    // sound resumed at frame 1000.
    on->gameObject()->SetActive(false);
    on->gameObject()->SetActive(true);
    EXPECT_TRUE(on->isPlaying());
    EXPECT_FLOAT_EQ(on->time(), 0.0f) << "from the start again";
}

TEST_F(MixerTest, PlayOnAwakePlaysInCopiesNotInTheTemplate) {
    GameObject* templ = world.NewTemplateObject("coinPickup");
    auto* s = templ->AddComponent<AudioSource>();
    s->clip = "one";
    s->playOnAwake = true;
    EXPECT_EQ(mixer().activeVoices(), 0);

    // The copy comes on within this call, so its sound already plays when Instantiate returns. The
    // one voice in use belongs to the copy.
    GameObject* copy = Instantiate(templ);
    EXPECT_TRUE(copy->GetComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(mixer().activeVoices(), 1);
}

TEST_F(MixerTest, PlayRefusesAnUnknownClipAndAnInactiveSource) {
    AudioSource* unknown = MakeSource("Door", "squeak");
    unknown->Play();
    EXPECT_FALSE(unknown->isPlaying());
    EXPECT_TRUE(LoggedError("AudioSource on 'Door': no sound 'squeak'"));

    AudioSource* disabled = MakeSource("Bell", "one");
    disabled->SetEnabled(false);
    disabled->Play();
    EXPECT_FALSE(disabled->isPlaying());
    // Neither refused Play may take a voice, not even for a fade.
    EXPECT_EQ(mixer().activeVoices(), 0);
}

TEST_F(MixerTest, WhenEveryVoiceIsBusyTheOldestOneShotGivesWay) {
    std::vector<AudioSource*> sources;
    AudioSource* music = MakeSource("music", "one", [](AudioSource& a) { a.loop = true; });
    music->Play();
    // With the music this asks for one voice more than there are, so the last Play has to take one
    // away. The music is the oldest sound of all, so choosing by age alone would cut it. Nothing
    // is mixed meanwhile, so no sound ends by itself.
    for (int i = 0; i < AudioSystem::kMaxVoices; ++i) {
        sources.push_back(MakeSource("s" + std::to_string(i), "one"));
        sources.back()->Play();
    }
    EXPECT_TRUE(music->isPlaying()) << "a loop outlives one-shots";
    EXPECT_FALSE(sources[0]->isPlaying()) << "the oldest one-shot gave its voice";
    for (std::size_t i = 1; i < sources.size(); ++i) EXPECT_TRUE(sources[i]->isPlaying()) << i;
}

// --- threads ------------------------------------------------------------------------------------

TEST_F(MixerTest, ADeviceThreadMixesWhileTheGameChangesSounds) {
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 8; ++i)
        sources.push_back(MakeSource("s" + std::to_string(i), i % 2 ? "cosine" : "one",
                                     [&](AudioSource& a) { a.loop = i % 3 == 0; }));
    mixer().SetDeviceAttached(true);
    // Both flags are atomic because one thread writes them while the other may read them.
    std::atomic<bool> done{false};
    std::atomic<bool> outOfRange{false};
    std::thread device([&] {
        std::vector<float> buffer(2 * 256);
        while (!done.load()) {
            mixer().Mix(buffer.data(), 256);
            // The test is written as "not within 1" so that a NaN, which fails every comparison,
            // is caught too.
            for (const float x : buffer)
                if (!(std::fabs(x) <= 1.0f)) outOfRange = true;
        }
    });
    // No level is checked, since the two threads interleave differently on each run. Avoid ASSERT
    // between here and the join: an early return would destroy a running std::thread, which ends
    // the program.
    for (int i = 0; i < 4000; ++i) {
        AudioSource* s = sources[Random::Range(0, 8)];
        switch (Random::Range(0, 4)) {
            case 0: s->Play(); break;
            case 1: s->Stop(); break;
            case 2: s->SetPitch(Random::Range(0.5f, 2.0f)); break;
            default: s->SetVolume(Random::Range(0.0f, 1.0f)); break;
        }
    }
    for (AudioSource* s : sources) s->Stop();
    // Stopped sounds give up their voices only as the device thread mixes their fades, so that
    // thread must still run here. The bound on the spin turns a voice that is never released into
    // a failed check instead of a hang.
    for (int spin = 0; spin < 10000000 && mixer().activeVoices() > 0; ++spin) std::this_thread::yield();
    done = true;
    device.join();
    EXPECT_EQ(mixer().activeVoices(), 0) << "every stopped sound let its voice go";
    EXPECT_FALSE(outOfRange.load());
}

}  // namespace
}  // namespace drelk::test
