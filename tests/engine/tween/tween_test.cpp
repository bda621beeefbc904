// Tweens (platform/tween.h): timing and exact ends, eases, delays, sequences, Kill, completion
// callbacks, lost targets, the unscaled clock, and their place before the animators.
#include "platform/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;

// Something with a described colour, as an image is.
class Swatch : public Component {
    DRELK_COMPONENT(Swatch, Component)
public:
    Color color{0.2f, 0.4f, 0.6f, 1};
    float size = 1;
    // Tweens reach the colour through this description, by field name. The float field is
    // described as well, so that a fade can be aimed at a field that exists but is no colour.
    static void Describe(TypeBuilder<Swatch>& t) { t.Field("color", &Swatch::color).Field("size", &Swatch::size); }
};

class TweenTest : public EngineTest {
protected:
    // The object starts at the local origin, which the expected positions below count on.
    Transform* MakeObject(const char* name = "Box") { return CreateGameObject(name)->transform(); }
};

// OutQuad gives 1 - (1 - t)^2, which is 0.75 at half time: y goes from 0 to -2 and so stands at
// -1.5. No ease is set here, so this also pins the default one.
TEST_F(TweenTest, AnOutQuadMoveIsThreeQuartersOfTheWayAtHalfTimeAndExactlyAtItsEndAtItsDuration) {
    struct Case {
        float frameSeconds;
        int halfFrame;  // 0: no frame lands on half time
        int endFrame;
    };
    const Vector3 to{1, -2, 3.3f};
    // Frames of 0.3 s never land on the end; the fourth reaches 1.2 s and must still give the
    // exact end value.
    for (const Case c :
         {Case{1.0f / 60, 30, 60}, Case{0.25f, 2, 4}, Case{0.1f, 5, 10}, Case{1.0f / 30, 15, 30}, Case{0.3f, 0, 4}}) {
        World w;
        w.MakeCurrent();
        Transform* box = CreateGameObject("Box")->transform();
        box->SetLocalPosition({1, 0, 0});
        int completed = 0;
        const TweenHandle move = Tween::LocalMove(box, to, 1).OnComplete([&] { ++completed; });
        // Stops one frame short of the end, to show that the tween is still active and not yet at
        // its target.
        for (int f = 1; f < c.endFrame; ++f) {
            w.Frame(c.frameSeconds);
            if (f == c.halfFrame) {
                const Vector3 p = box->localPosition();
                EXPECT_FLOAT_EQ(p.y, -1.5f) << c.frameSeconds;
                EXPECT_NEAR(p.z, 0.75f * 3.3f, 1e-5) << c.frameSeconds;
            }
        }
        EXPECT_TRUE(move.IsActive()) << c.frameSeconds;
        EXPECT_NE(box->localPosition(), to) << c.frameSeconds;
        w.Frame(c.frameSeconds);
        // Exact on purpose. A float sum of sixty steps of 1/60 need not be exactly 1, yet the
        // tween has to finish in this frame and leave the target value itself, not one close to
        // it.
        EXPECT_EQ(box->localPosition(), to) << c.frameSeconds;
        EXPECT_FALSE(move.IsActive()) << c.frameSeconds;
        EXPECT_EQ(completed, 1) << c.frameSeconds;
        // Moving the box away makes a late write by the ended tween visible.
        box->SetLocalPosition(Vector3::zero());
        for (int f = 0; f < 10; ++f) w.Frame(c.frameSeconds);
        EXPECT_EQ(completed, 1) << c.frameSeconds;
        EXPECT_EQ(box->localPosition(), Vector3::zero()) << "an ended tween writes nothing";
    }
    world.MakeCurrent();
}

TEST_F(TweenTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (const Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                         Ease::InOutCubic, Ease::OutBack}) {
        EXPECT_EQ(EaseValue(e, 0), 0.0f) << static_cast<int>(e);
        EXPECT_EQ(EaseValue(e, 1), 1.0f) << static_cast<int>(e);
        // Input past 1 is held at 1, so a frame that overshoots the duration cannot push the value
        // beyond its end.
        EXPECT_EQ(EaseValue(e, 2), 1.0f) << static_cast<int>(e);
    }
    EXPECT_EQ(EaseValue(kDefaultEase, 0.5f), 0.75f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f);  // overshoots on the way
}

TEST_F(TweenTest, ADelayedTweenStartsFromWhereItsTargetIsWhenTheDelayEnds) {
    Transform* box = MakeObject();
    Tween::LocalMoveX(box, 10, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    Frames(1, 0.25f);
    EXPECT_EQ(box->localPosition().x, 0);
    box->SetLocalPosition({2, 5, 0});  // moved during the delay
    // These frames bring the time to 1.0 s, which is 0.5 s after the delay ended. Starting from x
    // = 2 gives 2 + 8 * 0.5 = 6; a start value read when the tween was made would give 5.
    Frames(3, 0.25f);
    EXPECT_FLOAT_EQ(box->localPosition().x, 2 + 8 * 0.5f);
    EXPECT_EQ(box->localPosition().y, 5) << "a one-axis move leaves the others alone";
}

TEST_F(TweenTest, ARotationTakesTheShorterWay) {
    Transform* box = MakeObject();
    // A turn of 270 degrees about y ends in the same orientation as -90, so half way is -45 and
    // not 135.
    Tween::LocalRotate(box, Quaternion::Euler(0, 270, 0), 1).SetEase(Ease::Linear);
    Frames(2, 0.25f);
    EXPECT_NEAR(Quaternion::Angle(box->localRotation(), Quaternion::Euler(0, -45, 0)), 0, 1e-3);
    Frames(2, 0.25f);
    EXPECT_TRUE(Quaternion::Near(box->localRotation(), Quaternion::Euler(0, 270, 0), 1e-3f));
}

TEST_F(TweenTest, ASequencePlaysItsStepsOneAfterAnother) {
    Transform* box = MakeObject();
    std::vector<std::string> done;
    // Appending hands a step over to the sequence, which from then on decides when it runs. The
    // sequence lasts 0.5 + 0.25 + 0.5 = 1.25 s, ten of the frames used below.
    TweenSequence seq =
        Tween::Sequence()
            .Append(Tween::LocalMoveX(box, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { done.push_back("x"); }))
            .AppendInterval(0.25f)
            .Append(Tween::LocalMoveY(box, 2, 0.5f).SetEase(Ease::Linear).OnComplete([&] { done.push_back("y"); }))
            .OnComplete([&] { done.push_back("sequence"); });
    EXPECT_EQ(Tween::PlayingCount(), 1) << "steps play inside their sequence only";

    struct Check {
        int frames;  // of 0.125 s, since the last check
        Vector3 at;
        std::vector<std::string> done;
    };
    // The done lists are cumulative. The last row runs eight frames past the end to show that
    // nothing fires twice, and the row before it that the last step's callback comes before the
    // sequence's own.
    const Check checks[] = {
        {2, {0.5f, 0, 0}, {}},  // 0.25 s: halfway along x
        {2, {1, 0, 0}, {"x"}},  // 0.5 s: x done
        {1, {1, 0, 0}, {"x"}},  // 0.625 s: waiting
        {1, {1, 0, 0}, {"x"}},  // 0.75 s: the wait ends; y starts from where x left it
        {2, {1, 1, 0}, {"x"}},  // 1.0 s: halfway along y
        {2, {1, 2, 0}, {"x", "y", "sequence"}},
        {8, {1, 2, 0}, {"x", "y", "sequence"}},
    };
    for (const Check& c : checks) {
        Frames(c.frames, 0.125f);
        EXPECT_NEAR(Vector3::Distance(box->localPosition(), c.at), 0, 1e-5) << Time::time();
        EXPECT_EQ(done, c.done) << Time::time();
    }
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, TimePastTheEndOfAStepCarriesIntoTheNext) {
    Transform* box = MakeObject();
    Tween::Sequence()
        .Append(Tween::LocalMoveX(box, 1, 0.1f).SetEase(Ease::Linear))
        .AppendInterval(0.1f)
        .Append(Tween::LocalMoveY(box, 1, 0.4f).SetEase(Ease::Linear));
    // The frame stays below the 1/3 s cap on frame time, so all of it reaches the sequence. The
    // 0.1 s left for y is a quarter of its 0.4 s.
    Frames(1, 0.3f);  // 0.1 of x, 0.1 of waiting, 0.1 of y
    EXPECT_FLOAT_EQ(box->localPosition().x, 1);
    EXPECT_NEAR(box->localPosition().y, 0.25f, 1e-5);
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutItsCallbacks) {
    Transform* box = MakeObject();
    int callbacks = 0;
    // Three callbacks could raise this counter: the step's, the appended one and the sequence's.
    // The kill comes half way through the step, before any of them is due.
    TweenHandle step = Tween::LocalMoveX(box, 1, 1).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; });
    TweenSequence seq =
        Tween::Sequence().Append(step).AppendCallback([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
    Frames(2, 0.25f);
    const Vector3 there = box->localPosition();
    EXPECT_FLOAT_EQ(there.x, 0.5f);

    seq.Kill();
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(step.IsActive()) << "a sequence's steps go with it";
    // Two more seconds, well past the time at which the whole sequence would have ended.
    Frames(8, 0.25f);
    EXPECT_EQ(box->localPosition(), there);
    EXPECT_EQ(callbacks, 0);
    seq.Kill();  // twice: nothing
    // A handle outlives its tween. Setters on a dead one do nothing and do not bring it back to
    // life.
    step.SetEase(Ease::InQuad).OnComplete([&] { ++callbacks; });
    EXPECT_EQ(Tween::PlayingCount(), 0);
}

// A tween can be tied to a transform, to a component or, through SetLink, to an object that its
// getter and setter use. Losing any of these ends it without a completion callback and without a
// log line.
TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedStopsSilently) {
    enum class Target { Transform, Component, Link };
    for (const Target which : {Target::Transform, Target::Component, Target::Link}) {
        World w;
        w.MakeCurrent();
        GameObject* g = CreateGameObject("Box");
        auto* swatch = g->AddComponent<Swatch>();
        int completed = 0, writes = 0;
        TweenHandle h;
        if (which == Target::Transform) h = Tween::LocalMove(g->transform(), {1, 1, 1}, 1);
        if (which == Target::Component) h = Tween::Fade(swatch, 0, 1);
        // Float knows only its two functions. The link tells it when swatch is gone; without it
        // the setter would go on writing through a dangling pointer.
        if (which == Target::Link)
            h = Tween::Float([] { return 1.0f; }, [&](float v) { ++writes, swatch->size = v; }, 2, 1).SetLink(swatch);
        h.OnComplete([&] { ++completed; });
        w.Frame(0.25f);
        // Only the component goes here and its object lives on, so the tween has to watch the
        // component itself.
        if (which == Target::Component)
            Destroy(swatch);
        else
            Destroy(g);
        w.Frame(0.25f);  // the destroy happens at the end of this frame
        // Taken after the frame of the destroy, because the tween may still write during that
        // frame.
        const int writesBefore = writes;
        // Two seconds, longer than the tween's duration, so a surviving tween would have completed
        // by now.
        for (int f = 0; f < 8; ++f) w.Frame(0.25f);
        EXPECT_FALSE(h.IsActive()) << static_cast<int>(which);
        EXPECT_EQ(completed, 0) << static_cast<int>(which);
        EXPECT_EQ(writes, writesBefore) << static_cast<int>(which);
        EXPECT_EQ(LogRing::Lines().size(), 0u) << static_cast<int>(which);
    }
    world.MakeCurrent();
}

TEST_F(TweenTest, AFadeTweensTheAlphaOfADescribedColourField) {
    auto* swatch = CreateGameObject("Panel")->AddComponent<Swatch>();
    Tween::Fade(swatch, 0, 1).SetEase(Ease::Linear);
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(swatch->color.a, 0.5f);
    EXPECT_FLOAT_EQ(swatch->color.r, 0.2f);
    Frames(2, 0.25f);
    EXPECT_EQ(swatch->color, (Color{0.2f, 0.4f, 0.6f, 0}));

    // Moves all four channels, so alpha also returns from 0 to 1.
    Tween::ColorTo(swatch, Color::white(), 0.5f);
    Frames(2, 0.25f);
    EXPECT_EQ(swatch->color, Color::white());

    // The field exists but is a float. The call logs an error and returns a handle that is not
    // active.
    EXPECT_FALSE(Tween::Fade(swatch, 0, 1, "size").IsActive());
    EXPECT_TRUE(LoggedError("Tween.Fade: Swatch on 'Panel' has no colour field 'size'"));
}

TEST_F(TweenTest, TheUnscaledClockRunsWhileTheGameIsPaused) {
    float pitchScaled = 1, pitchUnscaled = 1;
    // The start value comes from the getter, so both run from 1 to 2 over one second.
    Tween::Float([&] { return pitchScaled; }, [&](float v) { pitchScaled = v; }, 2, 1).SetEase(Ease::Linear);
    Tween::Float([&] { return pitchUnscaled; }, [&](float v) { pitchUnscaled = v; }, 2, 1)
        .SetEase(Ease::Linear)
        .SetUnscaledTime();
    Time::SetTimeScale(0);
    Frames(2, 0.25f);
    EXPECT_EQ(pitchScaled, 1.0f);
    EXPECT_FLOAT_EQ(pitchUnscaled, 1.5f);
    Time::SetTimeScale(2);
    // At scale 2 this 0.25 s frame is 0.5 s of game time, which takes the scaled tween half way.
    // The paused frames added nothing to it.
    Frames(1, 0.25f);
    EXPECT_FLOAT_EQ(pitchScaled, 1.5f);
}

TEST_F(TweenTest, TweensRunBeforeTheAnimatorsSoAnAnimatedPropertyShowsTheAnimatorsValue) {
    Registry::Global().AddTypes<Animator>();
    // The controller's state refers to its clip as "hold", the file's name without folder and
    // extension; the Animator below names "holder" in the same way.
    ASSERT_TRUE(world.System<AnimationSystem>().library().LoadFiles(
        {{"anim/hold.json",
          R"({"clip": {"tracks": [{"property": "localPosition", "keys": [{"t": 0, "v": [7, 0, 0]}]}]}})"},
         {"anim/holder.json", R"({"controller": {"states": [{"name": "Hold", "clip": "hold"}]}})"}}));
    GameObject* g = world.NewObject("Box");
    g->AddComponent<Animator>()->controller = "holder";
    world.Activate(*g);
    std::vector<float> seenInLateUpdate;
    // LateUpdate comes after both the tween and the animator have written, so it sees the value
    // that won.
    MakeProbe("Watcher", nullptr, [&](Probe&, std::string_view cb) {
        if (cb == "LateUpdate") seenInLateUpdate.push_back(g->transform()->localPosition().x);
    });
    Tween::LocalMoveX(g->transform(), 1, 1);
    Frames(2, 0.25f);
    // The tween alone could never take x above 1, so 7 can only come from the clip.
    EXPECT_THAT(seenInLateUpdate, ElementsAre(7, 7));
}

}  // namespace
}  // namespace drelk::test
