// The game's tween actions: the common step's timing (first change in the frame of the start,
// finished one frame after the last step), what each operation writes, time scale 0, colour
// changes that do and do not reach their target, the jump arc and the shake's return.
#include "game/foundation/Actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "platform/engine.h"

namespace drelk {

// A stand-in for the renderer's sprite: the actions find the sprite renderer on an object by its
// type's name and its described "color" field.
namespace standin {
class SpriteRenderer : public Component {
    DRELK_COMPONENT(SpriteRenderer, Component)
public:
    Color color = Color::white();
    // Publishing the field under the name "color" is what lets SpriteColor and the actions reach
    // it without knowing this class.
    static void Describe(TypeBuilder<SpriteRenderer>& t) { t.Field("color", &SpriteRenderer::color); }
};
}  // namespace standin

namespace {

// A UI image as far as the actions see it: a described colour.
class Image : public Component {
    DRELK_COMPONENT(Image, Component)
public:
    Color color = Color::white();
    static void Describe(TypeBuilder<Image>& t) { t.Field("color", &Image::color); }
};

// Starts a sequence from its Update, as the game's components do, and notes the frame in which
// the sequence finished.
class Host : public Component {
    DRELK_COMPONENT(Host, Component)
public:
    // Set by ActionsTest::StartNext and used up by the next Update; while it is empty, Update does
    // nothing.
    std::function<Sequence()> start;
    // 0 means "not finished yet", so a test that runs several sequences must set it back to 0
    // before each one.
    int finishedInFrame = 0;
    void Update() override {
        if (!start) return;
        // The sequence is both made and started inside Update, so its first step falls in this
        // same frame: after StartNext and a single Frames(1), a one second action already shows a
        // quarter of its way.
        StartSequence(RunAndNote(start()));
        // Makes the start a one-off. Left set, the next Update would start a second sequence on
        // top of the first.
        start = nullptr;
    }

private:
    // The sequence is taken by value so that it lives in this coroutine's own frame. A reference
    // would dangle once Update returned, long before the sequence has finished.
    Sequence RunAndNote(Sequence s) {
        co_await std::move(s);
        finishedInFrame = Time::frameCount();
    }
};

// Colours are compared by their components; these read them as fractions of a way.
Color& SpriteColor(GameObject* g) {
    const TypeInfo* type = Registry::Global().Find("SpriteRenderer");
    return *static_cast<Color*>(type->FindField("color")->address(*g->GetComponent(*type)));
}

// Public: the tables' lambdas read the scene through the fixture.
class ActionsTest : public ::testing::Test {
public:
    ActionsTest() {
        if (!Registry::Global().Find("SpriteRenderer")) Registry::Global().Add(standin::SpriteRenderer::StaticType());
        // Must come before the objects below are made: CreateGameObject takes no world and relies
        // on the current one.
        world.MakeCurrent();
        Random::InitState(7);
        // The log is shared between tests; clearing it lets a test check that it is empty, or read
        // its last line, without seeing lines from an earlier one.
        LogRing::Clear();
        obj = CreateGameObject("Box");
        obj->AddComponent(*Registry::Global().Find("SpriteRenderer"));
        image = CreateGameObject("Panel")->AddComponent<Image>();
        host = CreateGameObject("Host")->AddComponent<Host>();
    }
    // The time scale is global too. Restoring it here works even when a test leaves early through
    // a failed ASSERT, so a scale of 0 can't stall the tests that follow.
    ~ActionsTest() override { Time::SetTimeScale(1); }

    // Starts `make()` in the Update of the next frame.
    void StartNext(std::function<Sequence()> make) { host->start = std::move(make); }
    // The default of 0.25 s is exact in binary, so four frames add up to exactly 1 s and the last
    // step of a one second action falls on the fourth frame without rounding.
    void Frames(int n, float seconds = 0.25f) {
        for (int i = 0; i < n; ++i) world.Frame(seconds);
    }

    World world;
    GameObject* obj = nullptr;
    Image* image = nullptr;
    Host* host = nullptr;
};

// Every operation on the common step, with a duration of 1 s and frames of 0.25 s started in
// frame 1: the way covered after frames 1 to 4 (0.25 per frame from a captured start; faster
// from the current value), exactly the end after frame 4 (rotations as exactly as a transform
// keeps them: it normalises what it is given), finished in frame 5.
TEST_F(ActionsTest, TheCommonStepShowsInTheFrameOfTheStartAndFinishesOneFrameAfterTheLastStep) {
    struct Case {
        const char* name;
        std::function<Sequence(ActionsTest&)> make;
        std::function<float(ActionsTest&)> way;  // 0 at the start value, 1 at the end value
        std::function<bool(ActionsTest&)> atEnd;
        // One expected value per frame; its length decides how many frames the loop runs. The
        // finish check below adds a fixed 4 to the start frame, so a list of another length would
        // need that changed as well.
        std::vector<float> ways;
    };
    // With a captured start the way is simply elapsed time over duration, for example 0.5 s / 1 s
    // = 0.5 after the second frame.
    const std::vector<float> captured = {0.25f, 0.5f, 0.75f, 1};
    // Here each step goes from the present value towards the end by the progress so far, so the
    // rest shrinks by a factor each time: 0.75 is left after frame 1, 0.75 × 0.5 = 0.375 after
    // frame 2, 0.375 × 0.25 = 0.09375 after frame 3, and nothing after frame 4, where the progress
    // is 1.
    const std::vector<float> fromCurrent = {0.25f, 0.625f, 0.90625f, 1};  // 1 - 0.75 × 0.5 × 0.25
    const Vector3 to{4, 8, -2};
    const Case cases[] = {
        {"Move (object)", [&](ActionsTest& t) { return Actions::Move(t.obj, to, 1); },
         [](ActionsTest& t) { return t.obj->transform()->localPosition().x / 4; },
         [&](ActionsTest& t) { return t.obj->transform()->localPosition() == to; }, captured},
        {"Move (node)", [&](ActionsTest& t) { return Actions::Move(t.obj->transform(), to, 1); },
         [](ActionsTest& t) { return t.obj->transform()->localPosition().y / 8; },
         [&](ActionsTest& t) { return t.obj->transform()->localPosition() == to; }, captured},
        {"ZoomTo",
         [](ActionsTest& t) {
             // The scale starts at 1, not 0, so the way is (scale - 1) / 2: after the first frame
             // the scale is 1.5, which gives 0.25.
             return Actions::ZoomTo(t.obj, {3, 3, 3}, 1);
         },
         [](ActionsTest& t) { return (t.obj->transform()->localScale().x - 1) / 2; },
         [](ActionsTest& t) {
             return t.obj->transform()->localScale() == Vector3{3, 3, 3};
         },
         captured},
        {"FadeTo (sprite on an object)", [](ActionsTest& t) { return Actions::FadeTo(t.obj, 0.2f, 1); },
         [](ActionsTest& t) { return (1 - SpriteColor(t.obj).a) / 0.8f; },
         [](ActionsTest& t) {
             // Alpha goes from 1 to 0.2, a distance of 0.8, so an alpha of 0.8 after frame 1 is a
             // way of 0.25. Comparing the whole colour also checks that the fade leaves red, green
             // and blue alone.
             return SpriteColor(t.obj) == Color{1, 1, 1, 0.2f};
         },
         captured},
        {"FadeTo (image)", [](ActionsTest& t) { return Actions::FadeTo(ColorTarget::Field(t.image), 0, 1); },
         [](ActionsTest& t) { return 1 - t.image->color.a; },
         [](ActionsTest& t) {
             return t.image->color == Color{1, 1, 1, 0};
         },
         captured},
        {"FadeTo (callbacks)",
         [](ActionsTest& t) {
             // The colour is read and written through the two lambdas instead of a described
             // field. They hold the fixture by reference, so it has to outlive the sequence.
             return Actions::FadeTo(
                 ColorTarget::Callbacks(
                     t.image, [&t] { return t.image->color; }, [&t](Color c) { t.image->color = c; }),
                 0, 1);
         },
         [](ActionsTest& t) { return 1 - t.image->color.a; },
         [](ActionsTest& t) {
             return t.image->color == Color{1, 1, 1, 0};
         },
         captured},
        {"ChangeColor (image)",
         [](ActionsTest& t) {
             // Only red differs between white and this target, so red alone measures the way.
             return Actions::ChangeColor(ColorTarget::Field(t.image), {0, 1, 1, 1}, 1);
         },
         [](ActionsTest& t) { return 1 - t.image->color.r; },
         [](ActionsTest& t) {
             return t.image->color == Color{0, 1, 1, 1};
         },
         fromCurrent},
        {"RotateTo (world, quaternion)",
         [](ActionsTest& t) { return Actions::RotateTo(t.obj, Quaternion::Euler(0, 80, 0), 1); },
         [](ActionsTest& t) { return Quaternion::Angle(Quaternion::identity(), t.obj->transform()->rotation()) / 80; },
         [](ActionsTest& t) {
             return Quaternion::Near(t.obj->transform()->rotation(), Quaternion::Euler(0, 80, 0), 1e-3f);
         },
         captured},
        {"RotateTo (local, Euler angles)",
         [](ActionsTest& t) {
             // A Vector3 picks the overload that turns the local rotation from its current value,
             // which is why this case expects the faster list, while the quaternion overload above
             // keeps a captured start.
             return Actions::RotateTo(t.obj, Vector3{0, 80, 0}, 1);
         },
         [](ActionsTest& t) {
             return Quaternion::Angle(Quaternion::identity(), t.obj->transform()->localRotation()) / 80;
         },
         [](ActionsTest& t) {
             return Quaternion::Near(t.obj->transform()->localRotation(), Quaternion::Euler(0, 80, 0), 1e-3f);
         },
         fromCurrent},
        {"RotateBy",
         [](ActionsTest& t) {
             // The turn is relative; because each case starts from the identity, it ends at the 40
             // degrees themselves.
             return Actions::RotateBy(t.obj, Vector3{0, 0, 40}, 1);
         },
         [](ActionsTest& t) { return Quaternion::Angle(Quaternion::identity(), t.obj->transform()->rotation()) / 40; },
         [](ActionsTest& t) {
             return Quaternion::Near(t.obj->transform()->rotation(), Quaternion::Euler(0, 0, 40), 1e-3f);
         },
         captured},
    };
    for (const Case& c : cases) {
        // The cases share one object and one image, and each leaves them at its end value. Without
        // these resets the second Move, for example, would start at its own target and show a way
        // of 1 from the first frame.
        obj->transform()->SetLocalPosition(Vector3::zero());
        obj->transform()->SetLocalScale(Vector3::one());
        obj->transform()->SetLocalRotation(Quaternion::identity());
        SpriteColor(obj) = Color::white();
        image->color = Color::white();
        host->finishedInFrame = 0;
        // The host starts the sequence in the next frame, hence the + 1. The frame count runs on
        // from case to case, so the finish is checked relative to this.
        const int startFrame = Time::frameCount() + 1;
        StartNext([&] { return c.make(*this); });
        for (std::size_t f = 0; f < c.ways.size(); ++f) {
            Frames(1);
            EXPECT_NEAR(c.way(*this), c.ways[f], 1e-5) << c.name << ", frame " << f + 1;
            // This holds for the fourth frame too: the end value is already written there, but the
            // sequence ends only in the frame after it.
            EXPECT_EQ(host->finishedInFrame, 0) << c.name << ", frame " << f + 1;
        }
        EXPECT_TRUE(c.atEnd(*this)) << c.name;
        Frames(1);
        EXPECT_EQ(host->finishedInFrame, startFrame + 4) << c.name;
    }
}

// At time scale 0 the frame time is 0: every action stalls, unfinished, except
// MoveWithFixedTime, which adds one fixed step (0.02 s) per rendered frame.
TEST_F(ActionsTest, AtTimeScaleZeroOnlyMoveWithFixedTimeMoves) {
    struct Case {
        const char* name;
        std::function<Sequence(ActionsTest&)> make;
        std::function<float(ActionsTest&)> way;
        // Ten fixed steps of 0.02 s make 0.2 s of a one second move, so a way of 0.2 (x = 0.8);
        // the stalled actions stay at 0.
        float wayAfter10Frames;
    };
    const Case cases[] = {
        {"MoveWithFixedTime",
         [](ActionsTest& t) {
             return Actions::MoveWithFixedTime(t.obj, {4, 0, 0}, 1);
         },
         [](ActionsTest& t) { return t.obj->transform()->localPosition().x / 4; }, 0.2f},
        {"Move",
         [](ActionsTest& t) {
             return Actions::Move(t.obj, {4, 0, 0}, 1);
         },
         [](ActionsTest& t) { return t.obj->transform()->localPosition().x / 4; }, 0},
        {"ZoomTo",
         [](ActionsTest& t) {
             return Actions::ZoomTo(t.obj, {3, 3, 3}, 1);
         },
         [](ActionsTest& t) { return (t.obj->transform()->localScale().x - 1) / 2; }, 0},
        {"FadeTo", [](ActionsTest& t) { return Actions::FadeTo(t.obj, 0, 1); },
         [](ActionsTest& t) { return 1 - SpriteColor(t.obj).a; }, 0},
        {"ChangeColor (object)", [](ActionsTest& t) { return Actions::ChangeColor(t.obj, Color::black(), 1); },
         [](ActionsTest& t) { return 1 - SpriteColor(t.obj).r; }, 0},
        {"ChangeColor (image)",
         [](ActionsTest& t) { return Actions::ChangeColor(ColorTarget::Field(t.image), Color::black(), 1); },
         [](ActionsTest& t) { return 1 - t.image->color.r; }, 0},
        {"RotateTo",
         [](ActionsTest& t) {
             return Actions::RotateTo(t.obj, Vector3{0, 90, 0}, 1);
         },
         [](ActionsTest& t) { return Quaternion::Angle(Quaternion::identity(), t.obj->transform()->localRotation()); },
         0},
        {"Jump",
         [](ActionsTest& t) {
             // The start equals the object's reset position, so even a write of the start value
             // leaves the magnitude at 0; any progress, along the line or upwards, would show.
             return Actions::Jump(t.obj->transform(), Vector3::zero(), {4, 0, 0}, 1, 2);
         },
         [](ActionsTest& t) { return t.obj->transform()->localPosition().magnitude(); }, 0},
    };
    Time::SetTimeScale(0);
    for (const Case& c : cases) {
        obj->transform()->SetLocalPosition(Vector3::zero());
        obj->transform()->SetLocalScale(Vector3::one());
        obj->transform()->SetLocalRotation(Quaternion::identity());
        SpriteColor(obj) = Color::white();
        image->color = Color::white();
        host->finishedInFrame = 0;
        StartNext([&] { return c.make(*this); });
        Frames(10);
        EXPECT_NEAR(c.way(*this), c.wayAfter10Frames, 1e-5) << c.name;
        EXPECT_EQ(host->finishedInFrame, 0) << c.name;
        // None of these sequences has finished, so each must be stopped before the next case. A
        // MoveWithFixedTime left running would go on moving the object during the Move case and
        // spoil its expected 0.
        host->StopAllSequences();
    }
}

// The image's colour change writes exactly its target on its last step; the sprite's finishes as
// soon as its progress reaches 1, before writing again, and stays short of it. Its first step
// uses a progress of 0 and changes nothing.
TEST_F(ActionsTest, ChangeColorReachesItsTargetOnAnImageButNotOnASceneObject) {
    struct Case {
        const char* name;
        std::function<Sequence(ActionsTest&)> make;
        std::function<Color(ActionsTest&)> read;
        float wayAfterFrame1;
        // The scene object steps with progress 0, 0.25, 0.5 and 0.75, each from the current
        // colour, so 1 × 0.75 × 0.5 × 0.25 = 0.09375 of the way is still left when it ends. The
        // image steps with 0.25, 0.5, 0.75 and 1, and the last one leaves nothing.
        float wayAtTheEnd;
    };
    const Color target{0, 0.5f, 1, 0.5f};
    const Case cases[] = {
        {"UI image", [&](ActionsTest& t) { return Actions::ChangeColor(ColorTarget::Field(t.image), target, 1); },
         [](ActionsTest& t) { return t.image->color; }, 0.25f, 1},
        {"scene object", [&](ActionsTest& t) { return Actions::ChangeColor(t.obj, target, 1); },
         [](ActionsTest& t) { return SpriteColor(t.obj); }, 0, 0.90625f},
    };
    for (const Case& c : cases) {
        image->color = Color::white();
        SpriteColor(obj) = Color::white();
        host->finishedInFrame = 0;
        const int startFrame = Time::frameCount() + 1;
        StartNext([&] { return c.make(*this); });
        Frames(1);
        EXPECT_NEAR(1 - c.read(*this).r, c.wayAfterFrame1, 1e-6) << c.name;
        Frames(4);
        EXPECT_EQ(host->finishedInFrame, startFrame + 4) << c.name;
        const Color got = c.read(*this);
        EXPECT_NEAR(1 - got.r, c.wayAtTheEnd, 1e-6) << c.name;
        // One line checks both outcomes: the image must equal the target exactly, and the scene
        // object must differ from it.
        EXPECT_EQ(got == target, c.wayAtTheEnd == 1) << c.name;
    }
}

TEST_F(ActionsTest, JumpIsItsHeightAboveTheLineAtHalfTimeAndLandsExactlyOnItsEnd) {
    struct Case {
        float frameSeconds;
        // The frames needed to reach 1 s, half of the 2 s jump: 4 × 0.25 s or 60 × 1/60 s. Running
        // both shows that the arc follows time and not the number of frames.
        int halfFrame;
    };
    const Vector3 start{1, 0, 0}, end{5, 2, 8};
    for (const Case c : {Case{0.25f, 4}, Case{1.0f / 60, 60}}) {
        Transform* t = obj->transform();
        t->SetLocalPosition({-9, -9, -9});  // not read: the jump starts at `start`
        host->finishedInFrame = 0;
        StartNext([&] { return Actions::Jump(t, start, end, 2, 2); });
        Frames(c.halfFrame, c.frameSeconds);
        // The midpoint of the line is (3, 1, 4), so at half time the object should be at a height
        // of 1 + 2 = 3.
        const Vector3 mid = Vector3::Lerp(start, end, 0.5f);
        EXPECT_NEAR(t->localPosition().x, mid.x, 1e-3) << c.frameSeconds;
        EXPECT_NEAR(t->localPosition().y, mid.y + 2, 1e-3) << c.frameSeconds;
        while (host->finishedInFrame == 0) Frames(1, c.frameSeconds);
        // The loop above waits for the finish instead of counting frames, since sums of 1/60 s are
        // not exact. The landing is compared exactly all the same.
        EXPECT_EQ(t->localPosition(), end) << c.frameSeconds;
    }
}

TEST_F(ActionsTest, AShakeCentresOnZeroAndAShortOneReturnsOnlyPartOfTheWay) {
    struct Case {
        float duration;
        // x and y end at the start value times the duration in seconds, capped at 1: 0.25 s gives
        // (4 × 0.25, 2 × 0.25) = (1, 0.5), while 1 s and 1.5 s give the full (4, 2). z keeps its
        // 1.
        Vector3 end;  // the start is (4, 2, 1)
    };
    const Case cases[] = {{0.25f, {1, 0.5f, 1}}, {0.5f, {2, 1, 1}}, {1, {4, 2, 1}}, {1.5f, {4, 2, 1}}};
    for (const Case& c : cases) {
        Transform* t = obj->transform();
        t->SetLocalPosition({4, 2, 1});
        host->finishedInFrame = 0;
        StartNext([&] { return Actions::DoShake(obj, c.duration, 0.3f, 10); });
        while (host->finishedInFrame == 0) {
            Frames(1);
            const Vector3 p = t->localPosition();
            // The frame that writes the end position can come before the one that notes the
            // finish, and that position may lie far outside the shake's range (x = 4), so both are
            // left out of the range checks.
            if (host->finishedInFrame != 0 || p == c.end) continue;
            // The range is around 0 and not around the start at x = 4; 0.31 leaves a little room
            // above the strength of 0.3.
            EXPECT_LE(std::fabs(p.x), 0.31f) << c.duration;
            EXPECT_LE(std::fabs(p.y), 0.31f) << c.duration;
            EXPECT_EQ(p.z, 1) << c.duration;
        }
        EXPECT_NEAR(Vector3::Distance(t->localPosition(), c.end), 0, 1e-6) << c.duration;
        if (c.duration >= 1) { EXPECT_EQ(t->localPosition(), c.end) << c.duration; }
    }
}

TEST_F(ActionsTest, RotateAlwaysTurnsUntilItsComponentStopsIt) {
    StartNext([&] { return Actions::RotateAlways(obj, {0, 1, 0}, 90); });
    Frames(2);  // 0.5 s
    // 90 degrees per second for 0.5 s is 45 degrees about the y axis.
    EXPECT_NEAR(Quaternion::Angle(obj->transform()->localRotation(), Quaternion::Euler(0, 45, 0)), 0, 1e-3);
    // Another 100 s of game time, to show that the turning has no end of its own.
    Frames(400);
    EXPECT_EQ(host->finishedInFrame, 0);
    host->StopAllSequences();
    const Quaternion stopped = obj->transform()->localRotation();
    Frames(4);
    EXPECT_EQ(obj->transform()->localRotation(), stopped);
}

TEST_F(ActionsTest, ASequenceWhoseTargetIsGoneEndsWithoutWriting) {
    StartNext([&] { return Actions::Move(obj, {4, 0, 0}, 1); });
    Frames(1);
    Destroy(obj);
    // Move would normally finish in its fifth frame. Only three have run by now, so a finish noted
    // here can only be an early end.
    Frames(2);
    EXPECT_NE(host->finishedInFrame, 0);
    EXPECT_TRUE(LogRing::Lines().empty());

    // Image describes only "color", so the lookup of "alpha" fails and is logged with the
    // component's type, the object's name and the field.
    StartNext([&] { return Actions::FadeTo(ColorTarget::Field(image, "alpha"), 0, 1); });
    Frames(1);
    // An ASSERT, because back() on an empty list would be undefined behaviour.
    ASSERT_FALSE(LogRing::Lines().empty());
    EXPECT_EQ(LogRing::Lines().back().text, "ColorTarget: Image on 'Panel' has no colour field 'alpha'");
}

TEST_F(ActionsTest, RotateAgainstTargetTurnsAboutTheWorldZAxisOnly) {
    GameObject* target = CreateGameObject("Target");
    target->transform()->SetPosition({3, 4, 0});
    Frames(1, 1.0f / 60);
    Actions::RotateAgainstTarget(obj, target);
    const Quaternion first = obj->transform()->rotation();
    // A quaternion whose x and y are both 0 is a pure turn about z, which is checked exactly and
    // not within a tolerance.
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 0.0f);
    EXPECT_GT(Quaternion::Angle(first, Quaternion::identity()), 0.0f);
    // Repeated calls bring the rotation to rest; one more call after these may change it by no
    // more than 0.001 degrees.
    for (int i = 0; i < 300; ++i) Actions::RotateAgainstTarget(obj, target);
    const Quaternion settled = obj->transform()->rotation();
    Actions::RotateAgainstTarget(obj, target);
    EXPECT_NEAR(Quaternion::Angle(settled, obj->transform()->rotation()), 0, 1e-3) << "it settles";
}

}  // namespace
}  // namespace drelk
