// The Animator (platform/animation.h): transitions on parameters and exit times, blends, tracks
// on descendants and described fields, clip events, and what an idle animator does (nothing).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/engine_fixture.h"
#include "engine/ui/register_ui.h"
#include "platform/animation.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// A component with one content field of every animated kind (a stand-in for UI and material
// components, which describe such fields).
class Lamp : public Component {
    DRELK_COMPONENT(Lamp, Component)
public:
    // The defaults matter to TracksWriteTheirPropertyAtTheClipTime: there the value expected of an
    // animated field differs from its default, so a track that wrote nothing fails the case.
    float glow = 0;
    Color tint = Color::white();
    Vector2 anchor{};
    Vector3 offset{};
    bool lit = false;
    std::string label;
    // Clips find a field by the name given here. label is described although it is a string, so
    // that a bad-file case can reach the "is not animated" error; left out, it would give "has no
    // field" instead.
    static void Describe(TypeBuilder<Lamp>& t) {
        t.Field("glow", &Lamp::glow)
            .Field("tint", &Lamp::tint)
            .Field("anchor", &Lamp::anchor)
            .Field("offset", &Lamp::offset)
            .Field("lit", &Lamp::lit)
            .Field("label", &Lamp::label);
    }
};

// Records the clip events it receives as "<op>:<arg>@<frame>".
class EventLog : public Component {
    DRELK_COMPONENT(EventLog, Component)
public:
    // Grows in call order, so a test that compares the whole list also catches repeated, missing
    // and misordered events.
    std::vector<std::string> heard;
    // The frame number is read while the event is being delivered. Frames count from 1 in a new
    // world, so an event delivered in the sixth Frame call reads "Hit@6".
    void Hit() { heard.push_back("Hit@" + std::to_string(Time::frameCount())); }
    void Step(int foot) { heard.push_back("Step:" + std::to_string(foot) + "@" + std::to_string(Time::frameCount())); }
    static void Describe(TypeBuilder<EventLog>& t) { t.Op("Hit", &EventLog::Hit).Op("Step", &EventLog::Step); }
};

// The helpers work on World::Current() and not on the fixture's own world, so the same Load,
// MakeHero and Run serve a plain test and a table test that calls Fresh for each case.
class AnimatorTest : public EngineTest {
protected:
    // The types must be registered before Load, because loading checks the component and field
    // names of a track against the registry and refuses the files if one is unknown.
    AnimatorTest() { Registry::Global().AddTypes<Lamp, EventLog, Animator>(); }

    // The library belongs to the current world's animation system. After Fresh it is another,
    // empty one, so each case loads its own files.
    AnimationLibrary& library() { return World::Current()->System<AnimationSystem>().library(); }

    // Loads into the current world's library.
    void Load(const std::map<std::string, std::string>& files) {
        // A failed ASSERT leaves only this helper and the calling test runs on. The streamed
        // message is evaluated only on failure, so front() is not called on the empty error list
        // of a good load.
        ASSERT_TRUE(library().LoadFiles(files)) << library().errors().front().Format();
    }

    // Hero (Animator, EventLog) > Body (Lamp) > ArmL in the current world, built inactive and
    // then activated, as a scene build would.
    Animator* MakeHero(const std::string& controller, Transform* parent = nullptr) {
        // Points lamp and log at the new hero, replacing those of an earlier one. With a parent
        // given, the hero is left inactive and the caller must activate the parent, which brings
        // the hero up with it.
        World& w = *World::Current();
        GameObject* hero = w.NewObject("Hero", parent);
        GameObject* body = w.NewObject("Body", hero->transform());
        w.NewObject("ArmL", body->transform());
        lamp = body->AddComponent<Lamp>();
        log = hero->AddComponent<EventLog>();
        Animator* a = hero->AddComponent<Animator>();
        // Set before activation, so that the animator already has its controller name when it
        // comes alive.
        a->controller = controller;
        if (!parent) w.Activate(*hero);
        return a;
    }
    // Reached through lamp, so it needs a MakeHero call first and follows the latest hero.
    Transform* Body() { return lamp->transform(); }
    // Frames of the current world.
    static void Run(int n, float seconds = 1.0f / 60) {
        for (int i = 0; i < n; ++i) World::Current()->Frame(seconds);
    }

    // A fresh world for one case of a table, current until the next one (the fixture's own
    // world is made current again by the test at its end).
    World& Fresh() {
        // The new world is built first, then the assignment destroys the former case world, and
        // only then is the new one made current. lamp and log still point at the former hero until
        // the next MakeHero, so don't read them in between.
        caseWorld_ = std::make_unique<World>();
        caseWorld_->MakeCurrent();
        return *caseWorld_;
    }
    void TearDown() override {
        // The fixture's world has to be current before the case world is destroyed, or the current
        // world would be one that no longer exists.
        world.MakeCurrent();
        caseWorld_.reset();
    }

    Lamp* lamp = nullptr;
    EventLog* log = nullptr;

private:
    std::unique_ptr<World> caseWorld_;
};

// A still pose clip: Body at x, with an optional event list and flags.
std::string PoseClip(float x, float length, bool loop, const std::string& events = "[]") {
    // The track has a single key, so the pose is the same at any clip time and Body's x alone
    // tells which clip is playing.
    return R"({"clip": {"length": )" + std::to_string(length) + R"(, "loop": )" + (loop ? "true" : "false") +
           R"(, "tracks": [{"path": "Body", "property": "localPosition", "keys": [{"t": 0, "v": [)" +
           std::to_string(x) + R"(, 0, 0]}]}], "events": )" + events + "}}";
}

// Idle <-> Attack on a trigger, back by exit time; Idle <-> Run on a bool.
const char* kHeroController = R"({"controller": {
    "parameters": [{"name": "Attack", "type": "trigger"}, {"name": "Run", "type": "bool"}],
    "states": [{"name": "Idle", "clip": "idle"}, {"name": "Attack", "clip": "attack"}, {"name": "Run", "clip": "run"}],
    "transitions": [
        {"from": "Idle", "to": "Attack", "conditions": [{"param": "Attack", "mode": "if"}]},
        {"from": "Attack", "to": "Idle", "exitTime": 1},
        {"from": "Idle", "to": "Run", "conditions": [{"param": "Run", "mode": "if"}]},
        {"from": "Run", "to": "Idle", "conditions": [{"param": "Run", "mode": "ifNot"}]}
    ]}})";

// Body's x is 0 in Idle, 5 in Attack and 2 in Run, which lets tests tell states and blends apart
// by position. Clips and controllers are referred to by file name without folder or extension:
// "hero" is anim/hero.json.
std::map<std::string, std::string> HeroFiles() {
    return {{"anim/idle.json", PoseClip(0, 1, true)},
            {"anim/attack.json", PoseClip(5, 0.5f, false, R"([{"t": 0, "op": "Hit"}])")},
            {"anim/run.json", PoseClip(2, 1, true)},
            {"anim/hero.json", kHeroController}};
}

// Five idle frames pass, the trigger is set between frames 5 and 6, and frame 6 both enters Attack
// and fires its event at time 0, hence "Hit@6".
TEST_F(AnimatorTest, ATriggerTakesItsTransitionOnceAndIsConsumed) {
    Load(HeroFiles());
    Animator* a = MakeHero("hero");
    Run(5);
    EXPECT_EQ(a->currentStateName(), "Idle");

    a->SetTrigger("Attack");
    // A trigger reads as a set bool until a transition takes it; after the next frame the same
    // call returns false.
    EXPECT_TRUE(a->GetBool("Attack"));
    Run(1);
    EXPECT_EQ(a->currentStateName(), "Attack");
    EXPECT_FLOAT_EQ(Body()->localPosition().x, 5);  // the new state's pose shows in that frame
    EXPECT_FALSE(a->GetBool("Attack"));

    Run(120);  // back to Idle by exit time, and no second attack
    EXPECT_EQ(a->currentStateName(), "Idle");
    // The 120 frames are 2 s and the attack lasts 0.5 s. A trigger that stayed set would start
    // another attack each time Idle came back, and more hits would be listed.
    EXPECT_THAT(log->heard, ElementsAre("Hit@6"));
}

// Run is set before the first frame and must already show after frame 1, so Idle can be entered
// and left within one frame. 200 frames are about 3.3 s, more than three passes of the 1 s clip,
// so the end of a loop must not leave the state.
TEST_F(AnimatorTest, ABoolHoldsItsStateUntilCleared) {
    Load(HeroFiles());
    Animator* a = MakeHero("hero");
    // A parameter can be addressed by hashed id or by name. The flag is set by id here and read
    // and cleared by name below, so both must reach the same value.
    const int run = Animator::StringToHash("Run");
    a->SetBool(run, true);
    for (int i = 0; i < 200; ++i) {
        world.Frame(1.0f / 60);
        ASSERT_EQ(a->currentStateName(), "Run") << "frame " << i + 1;
    }
    EXPECT_FLOAT_EQ(Body()->localPosition().x, 2);
    EXPECT_TRUE(a->GetBool("Run"));
    a->SetBool("Run", false);
    Run(1);
    EXPECT_EQ(a->currentStateName(), "Idle");
}

// An exit time is counted in clip lengths, here 0.5 s or 30 frames. Exit time 1 is reached in
// frame 30, so 29 is the last frame in Attack; 0.5 gives 15 frames and 14; 2 gives 60 and 59,
// which needs the state's time to run on past the end of a clip that does not loop.
TEST_F(AnimatorTest, ExitTimeMovesOnInTheFrameTheStateReachesIt) {
    struct Case {
        float exitTime;
        int lastFrameInAttack;
    };
    // A 0.5 s attack entered by Play before frame 1, at 60 frames per second.
    for (const Case c : {Case{1, 29}, Case{0.5f, 14}, Case{2, 59}}) {
        World& w = Fresh();
        std::map<std::string, std::string> files = HeroFiles();
        files["anim/hero.json"] = R"({"controller": {"states": [{"name": "Idle", "clip": "idle"},
            {"name": "Attack", "clip": "attack"}], "transitions": [{"from": "Attack", "to": "Idle", "exitTime": )" +
                                  std::to_string(c.exitTime) + "}]}}";
        Load(files);
        Animator* a = MakeHero("hero");
        // This controller has no transition into Attack, so Play is the only way in.
        a->Play("Attack");
        int last = 0;
        // last stays 0 while Attack holds, and the loop stops at the first frame that shows
        // another state. The 120 frames are twice the longest case, so a missing transition ends
        // the loop with 0 and fails.
        for (int f = 1; f <= 120 && last == 0; ++f) {
            w.Frame(1.0f / 60);
            if (a->currentStateName() != "Attack") last = f - 1;
        }
        EXPECT_EQ(last, c.lastFrameInAttack) << "exit time " << c.exitTime;
    }
}

TEST_F(AnimatorTest, AnEventFiresOncePerPassInTheFrameThatReachesIt) {
    struct Case {
        const char* what;
        float length;
        bool loop;
        float eventTime;
        float frameSeconds;
        int frames;
        std::vector<std::string> heard;
    };
    // The expected frames follow from the summed time. With 0.3 s frames the event times 0.5, 1.5
    // and 2.5 are passed at 0.6 in frame 2, met at 1.5 in frame 5 and passed at 2.7 in frame 9. A
    // 0.2 s frame over a 0.1 s clip passes 0.05 and 0.15, so it fires twice. The event at 0 fires
    // on entry and again when 0.25 s frames reach 1 s and 2 s, in frames 4 and 8.
    const Case cases[] = {
        {"0.5 s of a 1 s loop at 60 fps", 1, true, 0.5f, 1.0f / 60, 160, {"Step:1@30", "Step:1@90", "Step:1@150"}},
        {"frames that jump over it", 1, true, 0.5f, 0.3f, 9, {"Step:1@2", "Step:1@5", "Step:1@9"}},
        {"two loops in one frame", 0.1f, true, 0.05f, 0.2f, 2, {"Step:1@1", "Step:1@1", "Step:1@2", "Step:1@2"}},
        {"once in a clip that does not loop", 1, false, 0.5f, 1.0f / 60, 180, {"Step:1@30"}},
        {"at 0, on entering the state", 1, true, 0, 0.25f, 9, {"Step:1@1", "Step:1@4", "Step:1@8"}},
    };
    for (const Case& c : cases) {
        World& w = Fresh();
        // "arg" is the number handed to EventLog::Step, so the log entries begin with "Step:1".
        const std::string events = R"([{"t": )" + std::to_string(c.eventTime) + R"(, "op": "Step", "arg": 1}])";
        Load({{"anim/walk.json", PoseClip(0, c.length, c.loop, events)},
              {"anim/walker.json", R"({"controller": {"states": [{"name": "Walk", "clip": "walk"}]}})"}});
        MakeHero("walker");
        for (int f = 0; f < c.frames; ++f) w.Frame(c.frameSeconds);
        EXPECT_THAT(log->heard, ElementsAreArray(c.heard)) << c.what;
    }
}

// Tries three ways to be off: the object itself, its parent, or only the component. Each must stop
// the pose, the events and the clock, and take the animator off the system's running count.
TEST_F(AnimatorTest, AnAnimatorThatDoesNotRunLeavesEverythingAlone) {
    enum class Off { ObjectInactive, ParentInactive, Disabled };
    for (const Off off : {Off::ObjectInactive, Off::ParentInactive, Off::Disabled}) {
        World& w = Fresh();
        Load({{"anim/walk.json", PoseClip(3, 1, true, R"([{"t": 0, "op": "Hit"}, {"t": 0.5, "op": "Hit"}])")},
              {"anim/walker.json", R"({"controller": {"states": [{"name": "Walk", "clip": "walk"}]}})"}});
        GameObject* parent = w.NewObject("Parent");
        Animator* a = MakeHero("walker", parent->transform());
        GameObject* hero = a->gameObject();
        // The whole tree is activated first and one part is switched off after that, before any
        // frame. The animator has therefore been live but has not yet been stepped.
        w.Activate(*parent);
        if (off == Off::ObjectInactive) hero->SetActive(false);
        if (off == Off::ParentInactive) parent->SetActive(false);
        if (off == Off::Disabled) a->SetEnabled(false);
        for (int f = 0; f < 90; ++f) w.Frame(1.0f / 60);
        const int which = static_cast<int>(off);
        EXPECT_EQ(Body()->localPosition(), Vector3::zero()) << which;
        EXPECT_TRUE(log->heard.empty()) << which;
        EXPECT_EQ(a->normalizedTime(), 0.0f) << which;
        EXPECT_EQ(w.System<AnimationSystem>().runningCount(), 0u) << which;

        // Running again, it starts over: the pose, and the event at 0 on entering.
        parent->SetActive(true);
        // All three switches are turned on whichever one was off; for the other two the call
        // changes nothing.
        hero->SetActive(true);
        a->SetEnabled(true);
        w.Frame(1.0f / 60);
        EXPECT_FLOAT_EQ(Body()->localPosition().x, 3) << which;
        // The world counted 90 frames while the animator was off, so entering the state falls in
        // frame 91. Only the event at 0 is heard: the 1.5 s spent off are not made up, or the
        // event at 0.5 would be listed too.
        EXPECT_THAT(log->heard, ElementsAre("Hit@91")) << which;
    }
}

TEST_F(AnimatorTest, ABlendIsHalfwayAtHalfItsDuration) {
    // Stand: Body at the origin, unturned, glow 0. Lean: Body at x 10, turned 90 degrees about
    // y, glow 1, and the arm raised (which Stand does not animate: it blends from where it was).
    Load({{"anim/stand.json", R"({"clip": {"loop": true, "length": 1, "tracks": [
             {"path": "Body", "property": "localPosition", "keys": [{"t": 0, "v": [0, 0, 0]}]},
             {"path": "Body", "property": "localRotation", "keys": [{"t": 0, "v": [0, 0, 0]}]},
             {"path": "Body", "component": "Lamp", "field": "glow", "keys": [{"t": 0, "v": 0}]}]}})"},
          {"anim/lean.json", R"({"clip": {"loop": true, "length": 1, "tracks": [
             {"path": "Body", "property": "localPosition", "keys": [{"t": 0, "v": [10, 0, 0]}]},
             {"path": "Body", "property": "localRotation", "keys": [{"t": 0, "v": [0, 90, 0]}]},
             {"path": "Body", "component": "Lamp", "field": "glow", "keys": [{"t": 0, "v": 1}]},
             {"path": "Body/ArmL", "property": "localPosition", "keys": [{"t": 0, "v": [0, 4, 0]}]}]}})"},
          {"anim/leaner.json", R"({"controller": {
             "parameters": [{"name": "Lean", "type": "bool"}],
             "states": [{"name": "Stand", "clip": "stand"}, {"name": "Lean", "clip": "lean"}],
             "transitions": [{"from": "Stand", "to": "Lean", "duration": 0.5,
                              "conditions": [{"param": "Lean", "mode": "if"}]}]}})"}});
    Animator* a = MakeHero("leaner");
    Transform* arm = Body()->Find("ArmL");
    // Placed before the first frame. Stand has no track for the arm, so this y of 2 is what the
    // blend starts from.
    arm->SetLocalPosition({0, 2, 0});
    // Frames of 0.125 s add up exactly in binary, so the weights of the 0.5 s blend land on exact
    // quarters and the float comparisons hold.
    Run(2, 0.125f);
    a->SetBool("Lean", true);
    Run(1, 0.125f);  // the transition starts: weight 0
    EXPECT_TRUE(a->IsInTransition());
    // From its first frame a transition reports the state it goes to, although the pose is still
    // wholly the old one.
    EXPECT_EQ(a->currentStateName(), "Lean");
    EXPECT_FLOAT_EQ(Body()->localPosition().x, 0);

    // At weight 0.5 x is halfway from 0 to 10, the turn is 45 of 90 degrees, glow is 0.5, and the
    // arm is at 2 + (4 - 2) * 0.5 = 3.
    Run(2, 0.125f);  // 0.25 s of 0.5
    EXPECT_TRUE(a->IsInTransition());
    EXPECT_FLOAT_EQ(Body()->localPosition().x, 5);
    EXPECT_NEAR(Quaternion::Angle(Body()->localRotation(), Quaternion::identity()), 45, 1e-3);
    EXPECT_FLOAT_EQ(lamp->glow, 0.5f);
    EXPECT_FLOAT_EQ(arm->localPosition().y, 3);

    // Two more frames bring the blend to its full 0.5 s, which ends the transition and leaves
    // Lean's own values.
    Run(2, 0.125f);
    EXPECT_FALSE(a->IsInTransition());
    EXPECT_FLOAT_EQ(Body()->localPosition().x, 10);
    EXPECT_FLOAT_EQ(lamp->glow, 1);
    EXPECT_FLOAT_EQ(arm->localPosition().y, 4);
}

TEST_F(AnimatorTest, TracksWriteTheirPropertyAtTheClipTime) {
    // Every track kind, sampled halfway through a 1 s clip (frames of 0.25 s: t = 0.5 after 2).
    struct Case {
        const char* track;
        // Gives the values as a plain list of floats, so one loop can compare vectors, colours,
        // angles and flags. Bools are read as 1 or 0.
        std::function<std::vector<float>(Lamp&)> read;  // Lamp is on Body
        std::vector<float> expected;
    };
    // Number tracks mix linearly: at 0.5, keys of 0 and -6 give -3. Flags and "step" tracks hold
    // the last key reached: active is false from 0.4, the glow key at 0.75 has not come yet so 1
    // stays, and the lit key at exactly 0.5 already counts.
    const Case cases[] = {
        {R"({"path": "Body", "property": "localPosition", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [2, 4, -6]}]})",
         [](Lamp& l) {
             const Vector3 p = l.transform()->localPosition();
             return std::vector<float>{p.x, p.y, p.z};
         },
         {1, 2, -3}},
        {R"({"path": "Body/ArmL", "property": "localScale", "keys": [{"t": 0, "v": [1, 1, 1]}, {"t": 1, "v": [3, 1, 1]}]})",
         [](Lamp& l) {
             const Vector3 s = l.transform()->Find("ArmL")->localScale();
             return std::vector<float>{s.x, s.y, s.z};
         },
         {2, 1, 1}},
        // Euler keys are angles: 0 to 360 is a full turn, so halfway is 180.
        {R"({"path": "Body", "property": "localRotation", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [0, 360, 0]}]})",
         [](Lamp& l) {
             // As orientations, 0 and 360 degrees are the same, so mixing them as quaternions
             // would give an angle of 0 here.
             return std::vector<float>{Quaternion::Angle(l.transform()->localRotation(), Quaternion::identity())};
         },
         {180}},
        // Quaternion keys take the shorter arc: identity to 90 degrees about y is 45 halfway.
        {R"({"path": "Body", "property": "localRotation", "keys": [{"t": 0, "v": [0, 0, 0, 1]}, {"t": 1, "v": [0, 0.7071068, 0, 0.7071068]}]})",
         [](Lamp& l) { return std::vector<float>{l.transform()->localRotation().eulerAngles().y}; },
         {45}},
        {R"({"path": "Body/ArmL", "property": "active", "keys": [{"t": 0, "v": true}, {"t": 0.4, "v": false}]})",
         [](Lamp& l) {
             return std::vector<float>{l.transform()->Find("ArmL")->gameObject()->activeSelf() ? 1.0f : 0.0f};
         },
         {0}},
        {R"({"path": "Body", "component": "Lamp", "field": "glow", "keys": [{"t": 0, "v": 1}, {"t": 1, "v": 3}]})",
         [](Lamp& l) { return std::vector<float>{l.glow}; },
         {2}},
        {R"({"path": "Body", "component": "Lamp", "field": "glow", "interpolation": "step", "keys": [{"t": 0, "v": 1}, {"t": 0.75, "v": 3}]})",
         [](Lamp& l) { return std::vector<float>{l.glow}; },
         {1}},
        {R"({"path": "Body", "component": "Lamp", "field": "tint", "keys": [{"t": 0, "v": [1, 1, 1, 1]}, {"t": 1, "v": "#00000000"}]})",
         [](Lamp& l) {
             // The two tint keys are written differently, one as four numbers and one as a hex
             // string, and must still mix channel by channel, alpha included.
             const Color c = l.tint;
             return std::vector<float>{c.r, c.g, c.b, c.a};
         },
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {R"({"path": "Body", "component": "Lamp", "field": "anchor", "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [100, -50]}]})",
         [](Lamp& l) {
             return std::vector<float>{l.anchor.x, l.anchor.y};
         },
         {50, -25}},
        {R"({"path": "Body", "component": "Lamp", "field": "offset", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [0, 0, 8]}]})",
         [](Lamp& l) { return std::vector<float>{l.offset.z}; },
         {4}},
        {R"({"path": "Body", "component": "Lamp", "field": "lit", "keys": [{"t": 0, "v": false}, {"t": 0.5, "v": true}]})",
         [](Lamp& l) { return std::vector<float>{l.lit ? 1.0f : 0.0f}; },
         {1}},
    };
    for (const Case& c : cases) {
        Fresh();
        Load({{"anim/pose.json", std::string(R"({"clip": {"length": 1, "tracks": [)") + c.track + "]}}"},
              {"anim/poser.json", R"({"controller": {"states": [{"name": "Pose", "clip": "pose"}]}})"}});
        MakeHero("poser");
        // Two frames of 0.25 s put the clip at exactly 0.5, the time the expected values are
        // worked out for.
        Run(2, 0.25f);
        const std::vector<float> got = c.read(*lamp);
        // Stops on a size mismatch, since the loop below indexes both lists by the length of the
        // first.
        ASSERT_EQ(got.size(), c.expected.size()) << c.track;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-4) << c.track;
    }
}

TEST_F(AnimatorTest, PlayAndCrossFadeSwitchStatesByName) {
    Load(HeroFiles());
    Animator* a = MakeHero("hero");
    // Without the flag the controller's "ifNot" transition would lead from Run back to Idle in the
    // next frame.
    a->SetBool("Run", true);  // so that Run stays
    Run(3);
    // Run is already playing by its transition, so this tests a restart. Play takes effect at
    // once, before any frame, and the time starts again from 0: one 0.25 s frame gives 0.25, where
    // carrying on from the three earlier frames would give more.
    a->Play("Run");
    EXPECT_EQ(a->currentStateName(), "Run");
    EXPECT_FALSE(a->IsInTransition());
    Run(1, 0.25f);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(Body()->localPosition().x, 2);

    // The fade is in progress as soon as the call returns, so the next 0.25 s frame already takes
    // it halfway through its 0.5 s.
    a->CrossFade("Attack", 0.5f);
    EXPECT_TRUE(a->IsInTransition());
    Run(1, 0.25f);
    EXPECT_FLOAT_EQ(Body()->localPosition().x, 3.5f);  // halfway from Run's 2 to Attack's 5

    // An unknown name is logged and changes nothing: the animator stays in Attack.
    a->Play("Nowhere");
    EXPECT_EQ(a->currentStateName(), "Attack");
    EXPECT_THAT(LogRing::Lines().back().text, HasSubstr("no state 'Nowhere'"));
}

TEST_F(AnimatorTest, SpeedScalesTimeAndUnknownParametersAreWarnedAbout) {
    Load(HeroFiles());
    Animator* a = MakeHero("hero");
    a->SetBool("Run", true);
    a->Play("Run");
    // Two frames of 0.25 s at half speed advance the 1 s clip by 0.25, and speed 0 then holds it
    // there.
    a->speed = 0.5f;
    Run(2, 0.25f);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
    a->speed = 0;
    Run(2, 0.25f);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.25f);
    // The global time scale works on top of the animator's speed: 0.25 s at scale 2 adds 0.5,
    // taking the clip from 0.25 to 0.75.
    Time::SetTimeScale(2);
    a->speed = 1;
    Run(1, 0.25f);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 0.75f);

    a->SetFloat("Run", 1);
    // Setting and reading an unknown parameter each log a warning of their own, so the list below
    // has two alike. The read falls back to false.
    a->SetBool("Jump", true);
    EXPECT_FALSE(a->GetBool("Jump"));
    std::vector<std::string> warnings;
    for (const LogLine& l : LogRing::Lines())
        if (l.level == LogLevel::Warning) warnings.push_back(l.text);
    // The whole list is matched in order, so a further warning from the earlier steps would fail
    // the test too.
    EXPECT_THAT(warnings, ElementsAre("Animator on 'Hero': parameter 'Run' is not a float",
                                      HasSubstr("Animator on 'Hero': no parameter with id"),
                                      HasSubstr("Animator on 'Hero': no parameter with id")));
}

TEST_F(AnimatorTest, ABoolWrittenToAnIntParameterStoresOneOrZero) {
    // A pose number that doubles as a flag: "won" sets 1, a later choice sets the pose.
    std::map<std::string, std::string> files = HeroFiles();
    // Added beside the hero files under its own name, so it can use their idle and run clips.
    files["anim/pose.json"] = R"({"controller": {
        "parameters": [{"name": "Pose", "type": "int"}],
        "states": [{"name": "Idle", "clip": "idle"}, {"name": "Run", "clip": "run"}],
        "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"param": "Pose", "mode": "greater", "value": 0}]}]}})";
    Load(files);
    Animator* a = MakeHero("pose");
    Run(1);
    struct Step {
        bool value;
        int stored;
    } steps[] = {{true, 1}, {false, 0}, {true, 1}};
    // The last step leaves 1 stored, which the "greater than 0" condition needs to reach Run in
    // the frame below.
    for (const Step& s : steps) {
        a->SetBool("Pose", s.value);
        EXPECT_EQ(a->GetInteger("Pose"), s.stored);
    }
    Run(1);
    EXPECT_EQ(a->currentStateName(), "Run");
    // Writing a bool to an int parameter is accepted silently, unlike writing a float to a bool
    // one, which warns.
    EXPECT_TRUE(LogRing::Lines().empty());
}

TEST_F(AnimatorTest, AnUnknownControllerIsAnErrorAndTheAnimatorStaysIdle) {
    Load(HeroFiles());
    // An unknown name does not stop the hero from being built; it shows as a logged error, an
    // empty state name and no controller.
    Animator* a = MakeHero("villain");
    Run(10);
    EXPECT_FALSE(a->hasController());
    EXPECT_EQ(a->currentStateName(), "");
    EXPECT_TRUE(LoggedError("Animator on 'Hero': no controller 'villain' in anim/"));

    // The library can also check a world's animators on request. It returns the errors and names
    // the object by path and the field, which the logged message does not.
    const std::vector<AnimError> errors = library().CheckAnimators(world);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Format(), "object '/Hero': field 'Animator.controller': no controller 'villain' in anim/");
}

TEST_F(AnimatorTest, ABadFileIsRefusedNamingTheFileAndTheField) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Opens a clip up to its track list. A case adds one track and closes the brackets itself, so
    // each text is whole JSON with a single fault.
    const std::string clip = R"({"clip": {"tracks": [)";
    const Case cases[] = {
        {"{", "anim/bad.json: malformed JSON"},
        {R"({"clip": {}, "controller": {}})", "anim/bad.json: must be an object with \"clip\" or \"controller\""},
        {clip + R"({"component": "Lantern", "field": "glow", "keys": [{"t": 0, "v": 1}]}]}})",
         "anim/bad.json: field 'tracks[0].component': no component type 'Lantern'"},
        {clip + R"({"component": "Lamp", "field": "colour", "keys": [{"t": 0, "v": 1}]}]}})",
         "anim/bad.json: field 'tracks[0].field': Lamp has no field 'colour'"},
        {clip + R"({"component": "Lamp", "field": "label", "keys": [{"t": 0, "v": 1}]}]}})",
         "anim/bad.json: field 'tracks[0].field': Lamp.label is a string, which is not animated"},
        {clip + R"({"component": "Lamp", "field": "tint", "keys": [{"t": 0, "v": [1, 1]}]}]}})",
         "anim/bad.json: field 'tracks[0].keys[0].v': must be a colour"},
        {clip + R"({"property": "localPosition", "keys": [{"t": 1, "v": [0, 0, 0]}, {"t": 0.5, "v": [0, 0, 0]}]}]}})",
         "anim/bad.json: field 'tracks[0].keys[1].t': key times must not decrease"},
        {clip + R"({"property": "localRotation", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [0, 0, 0, 1]}]}]}})",
         "anim/bad.json: field 'tracks[0].keys[1].v': every key of a rotation track has the same form"},
        {clip + R"({"property": "spin", "keys": []}]}})",
         "anim/bad.json: field 'tracks[0].property': unknown property 'spin'"},
        {R"({"clip": {"length": 0.5, "events": [{"t": 0.75, "op": "Hit"}]}})",
         "anim/bad.json: field 'events[0].t': past the clip's length"},
        {R"({"controller": {"states": [{"name": "A", "clip": "nothing"}]}})",
         "anim/bad.json: field 'states[0].clip': no clip 'nothing' in anim/"},
        {R"({"controller": {"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]}})",
         "anim/bad.json: field 'transitions[0].to': no state 'B'"},
        {R"({"controller": {"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]}})",
         "anim/bad.json: field 'transitions[0]': needs conditions or an exit time"},
        {R"({"controller": {"parameters": [{"name": "Speed", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"from": "*", "to": "A", "conditions": [{"param": "Speed", "mode": "if"}]}]}})",
         "anim/bad.json: field 'transitions[0].conditions[0].mode': 'if' does not apply to the parameter 'Speed'"},
        {R"({"controller": {"states": [{"name": "A", "speed": -1}]}})",
         "anim/bad.json: field 'states[0].speed': must be 0 or more"},
    };
    for (const Case& c : cases) {
        // A library of its own for each case, so that errors and clips of one case can't show up
        // in the next.
        AnimationLibrary lib;
        EXPECT_FALSE(lib.LoadFiles({{"anim/good.json", PoseClip(0, 1, true)}, {"anim/bad.json", c.text}})) << c.text;
        ASSERT_FALSE(lib.errors().empty()) << c.text;
        // Only the first error is compared, and only in part, so a case may report more after it.
        EXPECT_THAT(lib.errors().front().Format(), HasSubstr(c.error)) << c.text;
        // The good clip goes in with the same call, so its absence shows that one bad file keeps
        // the rest out as well.
        EXPECT_EQ(lib.FindClip("good"), nullptr) << "all or nothing: " << c.text;
    }
}

TEST_F(AnimatorTest, TheShippedAnimationsLoad) {
    // The shipped clips animate UI rectangles too.
    RegisterUiTypes(Registry::Global());
    // Made apart from any world: loading needs only the registry, which must hold the UI types by
    // now because the tracks name their components.
    AnimationLibrary lib;
    // The path is taken from the source tree, so the test reads the real content whatever folder
    // it runs in. The message looks for an empty error list before calling front().
    ASSERT_TRUE(lib.LoadDir(std::string(DRELK_SOURCE_DIR) + "/content/anim"))
        << (lib.errors().empty() ? "" : lib.errors().front().Format());
    // A folder that does not exist counts as having nothing to load, not as a failure.
    EXPECT_TRUE(lib.LoadDir(std::string(DRELK_SOURCE_DIR) + "/content/no-such-folder"));
}

}  // namespace
}  // namespace drelk::test
