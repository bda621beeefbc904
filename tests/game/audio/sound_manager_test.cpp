// The sound manager: the stored-inverse sound switch, cues restarting, the gameplay music's
// slide to silence at game over, pooled one-shots that overlap and go back to the pool, the
// "perfect" run, and vibration that ignores the sound switch.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/audio/haptics_fake.h"
#include "engine/core/world.h"
#include "game/audio/Sound.h"
#include "game/audio/SoundManager.h"
#include "game/audio/UISound.h"
#include "game/foundation/ObjectPool.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {
namespace {

// Runs a SoundManager inside a World whose audio bank holds two flat clips, and moves time on only
// through World::Frame, so results follow from counted frames. The fixture makes the world
// current, Manager() stores the switch, wires the sources and activates the object, and a test
// then calls the manager and reads playing state, pitch or settings back. The switch
// SoundManager::isSound is static and outlives a test's world; a new manager reloads it from the
// "isSound" setting, where 0 means on and 1 means off. PooledSoundTest adds a template cue and an
// empty pool to that setup.
constexpr float kFrame = 1.0f / 60;

// The sample count is the length times the sample rate, cut to a whole number, so it decides how
// long a source that does not loop keeps playing.
AudioClip Constant(float seconds) {
    AudioClip c;
    c.samples.assign(static_cast<std::size_t>(seconds * AudioSystem::kSampleRate), 0.1f);
    return c;
}

// The world is a member, so each test gets new objects, while the log and the sound switch are
// static and carry over from test to test unless they are reset.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        // Settings() takes no world argument, so the world has to be current before a helper
        // writes through it.
        world.MakeCurrent();
        // Some tests end by expecting an empty log, so lines left by an earlier test must go
        // first.
        LogRing::Clear();
        world.System<AudioSystem>().bank().Add("tick", Constant(0.1f));   // a short one-shot
        world.System<AudioSystem>().bank().Add("music", Constant(1.0f));  // played as a loop
    }

    // Clip and loop are set before the object is activated, so the source never runs half
    // configured. The world owns the object; the returned pointer is only borrowed.
    AudioSource* Source(std::string_view name, std::string_view clip = "tick", bool loop = false) {
        GameObject* g = world.NewObject(name);
        auto* s = g->AddComponent<AudioSource>();
        s->clip = std::string(clip);
        s->loop = loop;
        world.Activate(*g);
        return s;
    }

    // The manager with its two music loops and button cue; `stored` is what "isSound" holds
    // before it is created (none: a fresh install). `setup` runs before its Awake.
    SoundManager& Manager(std::optional<int> stored, const std::function<void(SoundManager&)>& setup = nullptr) {
        // With no value the key is left as it is, not deleted, so a loop that wants a fresh
        // install has to delete it first.
        if (stored) Settings().SetInt("isSound", *stored);
        GameObject* g = world.NewObject("SoundManager");
        auto* sm = g->AddComponent<SoundManager>();
        // The sources are objects of their own, not children of the manager: destroying the
        // manager leaves them in the world, and the next call makes a new set.
        sm->menuBG = Source("MenuBG", "music", true);
        sm->gameplayBG = Source("GameplayBG", "music", true);
        sm->button = Source("Button");
        if (setup) setup(*sm);
        world.Activate(*g);
        return *sm;
    }

    void Frames(int n, float seconds = kFrame) {
        for (int i = 0; i < n; ++i) world.Frame(seconds);
    }

    World world;
};

TEST_F(SoundManagerTest, TheSwitchIsLoadedAsTheInverseOfTheStoredNumber) {
    struct Case {
        std::optional<int> stored;
        bool isSound;
    } cases[] = {{std::nullopt, true}, {0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        world.settings().DeleteKey("isSound");
        // The switch starts on the wrong side, so the check below can pass only if the new manager
        // really loaded it.
        SoundManager::isSound = !c.isSound;
        // Earlier managers stay alive through this loop, so the later cases also show that a
        // manager which is not the instance still loads the switch.
        Manager(c.stored);
        EXPECT_EQ(SoundManager::isSound, c.isSound);
    }
}

// The settings panel is built closed and first opens long after the manager loaded the
// switch: on opening, its icon shows the stored state, not the placeholder it was built with.
TEST_F(SoundManagerTest, ASettingsPanelOpenedLaterShowsTheStoredState) {
    struct Case {
        std::optional<int> stored;
        const char* sprite;
    } cases[] = {{std::nullopt, "icon_sound_on"}, {0, "icon_sound_on"}, {1, "icon_sound_off"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        world.settings().DeleteKey("isSound");
        SoundManager& sm = Manager(c.stored);
        GameObject* panel = world.NewObject("SettingsMore");
        // The panel is closed before it is activated, so its UISound has no chance to correct the
        // icon until the panel opens.
        panel->SetActive(false);
        auto* ui = panel->AddComponent<UISound>();
        ui->soundOnSprite = "icon_sound_on";
        ui->soundOffSprite = "icon_sound_off";
        GameObject* icon = world.NewObject("Icon", panel->transform());
        auto* image = icon->AddComponent<Image>();
        // An absent value does not equal 1, so a fresh install gets the "off" icon here and has to
        // change to "on" when opened.
        const std::string placeholder = c.stored == 1 ? "icon_sound_on" : "icon_sound_off";  // the wrong one
        image->spriteName = placeholder;
        ui->soundImage = image;
        world.Activate(*panel);
        Frames(1);
        EXPECT_EQ(image->spriteName, placeholder) << "still closed";
        // No frame runs between opening and the check: the icon must be right as soon as the panel
        // becomes active.
        panel->SetActive(true);
        EXPECT_EQ(image->spriteName, c.sprite);
        sm.ToggleSound(nullptr);
        EXPECT_NE(image->spriteName, c.sprite) << "the open panel follows the switch";
        // Both go at once, so the next case's manager can become the instance and no old panel
        // listens to it.
        DestroyImmediate(panel);
        DestroyImmediate(sm.gameObject());
    }
}

TEST_F(SoundManagerTest, TheFirstManagerStaysTheInstanceWhileItLives) {
    SoundManager& first = Manager(0);
    // This second manager outlives the first, which shows that the instance is not handed on to a
    // survivor.
    Manager(0);
    EXPECT_EQ(SoundManager::Instance(), &first);

    DestroyImmediate(first.gameObject());
    EXPECT_EQ(SoundManager::Instance(), nullptr);  // the later one registered nothing
    SoundManager& third = Manager(0);
    EXPECT_EQ(SoundManager::Instance(), &third);
}

TEST_F(SoundManagerTest, TogglingFlipsStoresAndPlaysTheMenuMusicOnlyWhenTurningOn) {
    struct Case {
        const char* label;
        int storedBefore;
        bool nowOn;
        int storedAfter;
        bool gameplayStillPlaying;  // off stops both loops; on leaves a playing one alone
    } cases[] = {
        {"on -> off", 0, false, 1, false},
        {"off -> on", 1, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundManager& sm = Manager(c.storedBefore);
        // Playing a source directly does not consult the switch, so both loops can be running even
        // in the case that starts with sound off.
        sm.menuBG->Play();
        sm.gameplayBG->Play();

        std::vector<bool> heard;
        // What the sound button does: the button cue, after the change.
        sm.ToggleSound([&](bool on) {
            heard.push_back(on);
            // PlaySound reads the switch itself. The cue is heard only when turning on, which
            // proves that the switch has already changed when the callback runs.
            SoundManager::PlaySound(sm.button.get());
        });

        EXPECT_EQ(SoundManager::isSound, c.nowOn);
        // Comparing the whole list also checks that the callback ran exactly once.
        EXPECT_EQ(heard, std::vector<bool>{c.nowOn});
        EXPECT_EQ(Settings().GetInt("isSound"), c.storedAfter);
        EXPECT_EQ(sm.button->isPlaying(), c.nowOn);
        EXPECT_EQ(sm.menuBG->isPlaying(), c.nowOn);
        EXPECT_EQ(sm.gameplayBG->isPlaying(), c.gameplayStillPlaying);
        DestroyImmediate(sm.gameObject());
    }
}

TEST_F(SoundManagerTest, PlaySoundRestartsACueAtPitchOneAndSkipsWhatItCannotPlay) {
    SoundManager& sm = Manager(0);
    AudioSource* tick = Source("Tick");
    tick->Play();
    tick->SetPitch(0.5f);
    Frames(2);
    // Without progress here, the check for time 0 after the restart would prove nothing.
    ASSERT_GT(tick->time(), 0.0f);

    SoundManager::PlaySound(tick);
    EXPECT_EQ(tick->time(), 0.0f);
    EXPECT_EQ(tick->pitch, 1.0f);

    // Sound is still on at this point, so it is the null source and not the switch that makes this
    // call do nothing.
    SoundManager::PlaySound(nullptr);
    sm.StopBG(nullptr);
    sm.ToggleSound(nullptr);  // off
    // The source is stopped by hand so that only the PlaySound below could set it playing again.
    tick->Stop();
    SoundManager::PlaySound(tick);
    EXPECT_FALSE(tick->isPlaying());
    EXPECT_TRUE(LogRing::Lines().empty());
}

TEST_F(SoundManagerTest, StopBGSlidesThePitchToZeroInHalfASecondThenStops) {
    // Frames of 0.125 s step the slide by exactly a quarter.
    for (const bool wasPlaying : {true, false}) {
        SCOPED_TRACE(wasPlaying ? "playing" : "not playing");
        SoundManager& sm = Manager(0);
        AudioSource* music = sm.gameplayBG.get();
        if (wasPlaying) music->Play();
        // This frame gives the slide its step length: StopBG takes the first step inside the call,
        // 0.125 / 0.5 = 0.25, so the pitch already reads 0.75 before another frame runs.
        world.Frame(0.125f);

        std::vector<float> pitches;
        sm.StopBG(music);
        pitches.push_back(music->pitch);
        for (int i = 0; i < 3; ++i) {
            world.Frame(0.125f);
            pitches.push_back(music->pitch);
            // A source that was playing still counts as playing when its pitch reaches 0; the stop
            // comes one frame later. One that was silent slides too but is never started.
            EXPECT_EQ(music->isPlaying(), wasPlaying);
        }
        EXPECT_EQ(pitches, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
        world.Frame(0.125f);
        EXPECT_FALSE(music->isPlaying());
        EXPECT_EQ(music->pitch, 0.0f);  // left there until it is played again

        SoundManager::PlaySound(music);
        EXPECT_EQ(music->pitch, 1.0f);
        DestroyImmediate(sm.gameObject());
    }
}

// Adds what PoolAndPlay needs: a cue to copy, a pool to hold the copies and a transform to place
// them at.
class PooledSoundTest : public SoundManagerTest {
protected:
    PooledSoundTest() {
        // The cue: a template object with its source and the Sound that plays each copy.
        GameObject* cue = world.NewTemplateObject("Slice");
        auto* source = cue->AddComponent<AudioSource>();
        source->clip = "tick";
        cue->AddComponent<Sound>();
        slice = source;

        GameObject* pools = world.NewObject("Pools");
        pool = pools->AddComponent<ObjectPool>();
        // Without preloading the pool starts empty, so its count equals the number of copies the
        // test caused.
        pool->autoPreload = false;
        world.Activate(*pools);
        at = world.NewObject("Enemy")->transform();
        at->SetPosition({3, 0, 7});
    }

    SoundManager& PooledManager(int stored) {
        // The cue and the pool go in through the setup callback, so they are in place before the
        // manager's Awake.
        return Manager(stored, [this](SoundManager& sm) {
            sm.slice = slice;
            sm.pool = pool;
        });
    }

    static int Playing(const ObjectPool& p) {
        int n = 0;
        // Each true adds 1. The tests run left to right, so an empty reference is never followed,
        // and a copy that was put back is inactive and adds nothing.
        for (const Ref<GameObject>& g : p.list) n += g && g->activeSelf() && g->GetComponent<AudioSource>()->isPlaying();
        return n;
    }

    AudioSource* slice = nullptr;
    ObjectPool* pool = nullptr;
    Transform* at = nullptr;
};

TEST_F(PooledSoundTest, OneShotsOverlapOnPooledCopiesThatReturnWhenDone) {
    SoundManager& sm = PooledManager(0);

    sm.PoolAndPlay(slice->gameObject(), at);
    // The first copy is still active, so this call needs a second one. A null transform is
    // accepted and the sound plays anyway.
    sm.PoolAndPlay(slice->gameObject(), nullptr);
    ASSERT_EQ(pool->count, 2);
    EXPECT_EQ(Playing(*pool), 2);
    EXPECT_EQ(pool->list[0]->transform()->position(), (Vector3{3, 0, 7}));
    EXPECT_FALSE(slice->isPlaying());  // the cue itself is only the template

    // Eight frames of 1/60 s are about 0.133 s, past the 0.1 s of the clip.
    Frames(8);  // the 0.1 s clip has ended: both copies put themselves back
    for (const Ref<GameObject>& g : pool->list) EXPECT_FALSE(g->activeSelf());

    const GameObject* first = pool->list[0].get();
    sm.PoolAndPlay(slice->gameObject(), at);
    EXPECT_EQ(pool->count, 2);
    // The list still holds two copies and its first one is active again, so a returned copy was
    // reused instead of a third being made.
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(Playing(*pool), 1);
}

TEST_F(PooledSoundTest, WithSoundOffOrNothingToPlayNothingIsTakenFromThePool) {
    SoundManager& off = PooledManager(1);
    off.PoolAndPlay(slice->gameObject(), at);
    EXPECT_EQ(pool->count, 0);

    // The switch is turned on directly, so that the null cue and then the null pool are what stop
    // the next two calls.
    SoundManager::isSound = true;
    off.PoolAndPlay(nullptr, at);
    off.pool = nullptr;
    off.PoolAndPlay(slice->gameObject(), at);
    EXPECT_EQ(pool->count, 0);
    EXPECT_TRUE(LogRing::Lines().empty());
}

TEST_F(SoundManagerTest, PerfectSoundsRiseAndStayOnTheLast) {
    std::vector<AudioSource*> perfects = {Source("P0"), Source("P1"), Source("P2")};
    SoundManager& sm = Manager(0, [&](SoundManager& m) {
        for (AudioSource* p : perfects) m.perfects.push_back(p);
    });

    auto next = [&] {
        // Silencing the three sources first means that the one found playing was started by this
        // call; -1 would mean that none was.
        for (AudioSource* p : perfects) p->Stop();
        sm.PlayPerfectSound();
        for (int i = 0; i < 3; ++i)
            if (perfects[i]->isPlaying()) return i;
        return -1;
    };
    std::vector<int> played;
    for (int i = 0; i < 5; ++i) played.push_back(next());
    // With three sources, five calls give 0, 1, 2 and then 2 twice more: the index stops at the
    // last one instead of wrapping round.
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 2, 2}));
    sm.ResetSequence();
    EXPECT_EQ(next(), 0);
}

TEST_F(SoundManagerTest, ChangePitchTweensToTheTarget) {
    SoundManager& sm = Manager(0);
    AudioSource* music = sm.menuBG.get();
    SoundManager::ChangePitch(music, 2, 0.5f);
    // Two frames of 0.125 s are half of the 0.5 s tween. Only the bounds are checked here, so the
    // shape of the curve stays free; the end value must be exact.
    Frames(2, 0.125f);
    EXPECT_GT(music->pitch, 1.0f);
    EXPECT_LT(music->pitch, 2.0f);
    Frames(2, 0.125f);
    EXPECT_EQ(music->pitch, 2.0f);
}

TEST_F(SoundManagerTest, VibrationIgnoresTheSoundSwitch) {
    Manager(1);
    ASSERT_FALSE(SoundManager::isSound);
    // The static haptic calls are not handed this object, so it has to exist before they run in
    // order to record them.
    RecordingHaptics haptics;
    SoundManager::HapticLight();
    SoundManager::HapticMedium();
    SoundManager::HapticHeavy();
    SoundManager::HapticFail();
    SoundManager::HapticSuccess();
    EXPECT_EQ(haptics.played, (std::vector<HapticPattern>{HapticPattern::LightImpact, HapticPattern::MediumImpact,
                                                          HapticPattern::HeavyImpact, HapticPattern::Failure,
                                                          HapticPattern::Success}));
}

}  // namespace
}  // namespace drelk
