// The frame order and the component lifecycle (design section 4, "Frame order" and "Lifecycle").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Lifecycle = EngineTest;

// A sequence for the frame-order test: records where in the frame each kind of wait resumes.
Sequence ResumeAfter(int kind) {
    // Each sequence waits once, notes where it resumed and ends, so every label can appear only
    // once in the log.
    switch (kind) {
        case 0:
            co_await WaitForFixedUpdate{};
            Note("seq.FixedStep");
            break;
        case 1:
            co_await NextFrame{};
            Note("seq.NextFrame");
            break;
        default:
            co_await WaitForEndOfFrame{};
            Note("seq.EndOfFrame");
            break;
    }
}

TEST_F(Lifecycle, OneFrameRunsItsStepsInOrder) {
    // The hooks write to the same log as the probes' callbacks, so a single ordered list shows how
    // the two interleave.
    world.AddHook(FramePhase::FixedStep, [] { Note("physics"); });
    world.AddHook(FramePhase::PreUpdate, [] { Note("ui"); });
    world.AddHook(FramePhase::Tweens, [] { Note("tweens"); });
    world.AddHook(FramePhase::Animators, [] { Note("animators"); });
    world.AddHook(FramePhase::Render, [] { Note("render"); });
    // B is made first because A's hook captures it, and because the expected order then follows
    // creation, not the name. A destroys B in LateUpdate, after B has had its own LateUpdate, so
    // B's OnDisable and OnDestroy can only show up in step 9, before "render".
    Probe* b = MakeProbe("B");
    Probe* a = MakeProbe("A", nullptr, [b](Probe&, std::string_view cb) {
        if (cb == "LateUpdate") Destroy(b->gameObject());
    });
    // A hosts the sequences because it outlives the frame, while B is gone before the end-of-frame
    // wait is due. The check below also shows that starting a sequence notes nothing by itself.
    for (int kind = 0; kind < 3; ++kind) a->StartSequence(ResumeAfter(kind));
    EXPECT_THAT(Calls(), ElementsAre("B.Awake", "B.OnEnable", "A.Awake", "A.OnEnable"));
    Calls().clear();

    world.Frame(0.02f);  // exactly one fixed step

    EXPECT_THAT(Calls(), ElementsAre("B.Start", "A.Start",                         // 3
                                     "B.FixedUpdate", "A.FixedUpdate", "physics",  // 4
                                     "seq.FixedStep",                              // 4, after physics
                                     "ui", "B.Update", "A.Update",                 // 5
                                     "seq.NextFrame",                              // 6
                                     "tweens", "animators",                        // 7
                                     "B.LateUpdate", "A.LateUpdate",               // 8
                                     "B.OnDisable", "B.OnDestroy",                 // 9
                                     "render", "seq.EndOfFrame"));                 // 10
}

TEST_F(Lifecycle, InputOfAFrameIsSeenInThatFrameOnly) {
    // The hook samples the button inside Update, one entry per frame, so the list index is the
    // frame: 0 before the press, 1 with it, 2 after it.
    std::vector<bool> downSeen;
    MakeProbe("Reader", nullptr, [&](Probe&, std::string_view cb) {
        if (cb == "Update") downSeen.push_back(Input::GetMouseButtonDown(0));
    });
    world.Frame(1.0f / 60);
    // Both flags are set once, between frames, and the test never resets them. The false expected
    // from the third frame therefore means that the frame itself drops pointerDown, while
    // pointerHeld must survive it.
    world.input.pointerDown = world.input.pointerHeld = true;
    world.Frame(1.0f / 60);
    world.Frame(1.0f / 60);
    EXPECT_THAT(downSeen, ElementsAre(false, true, false));
    EXPECT_TRUE(Input::GetMouseButton(0)) << "held is a state, not an edge";
}

// A scene's Start calls come after every Awake/OnEnable of that scene, so a Start may rely on
// any other object of the scene being awake.
TEST_F(Lifecycle, SceneStartsFollowEveryAwakeOfTheScene) {
    // The probe on "Disabled" is switched off only after AddComponent, yet no OnEnable is expected
    // from it. This holds only if the callbacks wait until the builder has returned, so a builder
    // can still set flags on what it has made.
    world.SetSceneBuilder([](World& w, int) {
        GameObject* root = w.NewObject("Root");
        root->AddComponent<Probe>();
        w.NewObject("Child", root->transform())->AddComponent<Probe>();
        GameObject* off = w.NewObject("Disabled");
        off->AddComponent<Probe>()->SetEnabled(false);
        w.NewObject("Last")->AddComponent<Probe>();
    });
    world.LoadNow(0);
    world.Frame(1.0f / 60);
    EXPECT_THAT(LifecycleCalls(), ElementsAre("Root.Awake", "Root.OnEnable", "Child.Awake", "Child.OnEnable",
                                              "Disabled.Awake",  // awake although disabled; no OnEnable, no Start
                                              "Last.Awake", "Last.OnEnable",  //
                                              "Root.Start", "Child.Start", "Last.Start"));
}

TEST_F(Lifecycle, DisabledComponentAwakesWhenItsObjectBecomesActiveAndStartsWhenEnabled) {
    // NewObject plus Activate, in place of MakeProbe, leaves room to turn both flags off before
    // any callback is due. The test then lifts one condition at a time: the active object brings
    // Awake, the enabled component brings OnEnable, and the next frame brings Start.
    GameObject* g = world.NewObject("Late");
    auto* p = g->AddComponent<Probe>();
    p->SetEnabled(false);
    g->SetActive(false);
    world.Activate(*g);  // no effect: its own flag is off
    Frames(3);
    EXPECT_THAT(Calls(), IsEmpty()) << "an inactive object's components get nothing";

    g->SetActive(true);
    Frames(2);
    EXPECT_THAT(Calls(), ElementsAre("Late.Awake"));

    p->SetEnabled(true);
    EXPECT_THAT(Calls(), ElementsAre("Late.Awake", "Late.OnEnable"));
    world.Frame(1.0f / 60);
    EXPECT_THAT(LifecycleCalls(), ElementsAre("Late.Awake", "Late.OnEnable", "Late.Start"));
    // The log was not cleared, so entries 0 and 1 are Awake and OnEnable and entry 2 is the first
    // call of the new frame. The unfiltered list is needed here, since LifecycleCalls leaves out
    // the frame callbacks. The assert keeps index 2 in range.
    ASSERT_GE(Calls().size(), 3u);
    EXPECT_EQ(Calls()[2], "Late.Start") << "Start comes before the first FixedUpdate and Update";
}

// Toggling the component, the object and its parent: each action and the calls it must cause.
TEST_F(Lifecycle, TogglingRunsOnEnableAndOnDisableExactlyWhenTheStateChanges) {
    Probe* parent = MakeProbe("P");
    Probe* child = MakeProbe("C", parent->transform());
    // This frame uses up Awake and Start, so the steps below record nothing but the effect of
    // their own action.
    Frames(1);
    GameObject* p = parent->gameObject();
    GameObject* c = child->gameObject();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // The steps form a chain: each starts from the state the one before it left, so they can't be
    // reordered or removed singly. For example, deactivating the parent in the third step gives
    // only P.OnDisable because the child's component is already off. Enabling that component then
    // stays silent until the parent is active again, when both get OnEnable, parent first.
    const std::vector<Step> steps = {
        {"disable the child component", [&] { child->SetEnabled(false); }, {"C.OnDisable"}},
        {"disable it again", [&] { child->SetEnabled(false); }, {}},
        {"deactivate the parent", [&] { p->SetActive(false); }, {"P.OnDisable"}},
        {"enable the child component under an inactive parent", [&] { child->SetEnabled(true); }, {}},
        {"activate the parent", [&] { p->SetActive(true); }, {"P.OnEnable", "C.OnEnable"}},
        {"deactivate the child object", [&] { c->SetActive(false); }, {"C.OnDisable"}},
        {"deactivate the parent", [&] { p->SetActive(false); }, {"P.OnDisable"}},
        {"activate the child under an inactive parent", [&] { c->SetActive(true); }, {}},
        {"activate the parent", [&] { p->SetActive(true); }, {"P.OnEnable", "C.OnEnable"}},
        {"activate the parent again", [&] { p->SetActive(true); }, {}},
        {"move the child under an inactive object",
         [&] {
             // The new parent has no components, so it adds no calls of its own. The child's own
             // flag stays on; only the inactive parent turns it off, which is why moving it back
             // is enough to bring OnEnable.
             GameObject* off = world.NewObject("Off");
             off->SetActive(false);
             c->transform()->SetParent(off->transform());
         },
         {"C.OnDisable"}},
        {"move it back", [&] { c->transform()->SetParent(p->transform()); }, {"C.OnEnable"}},
    };
    for (const Step& s : steps) {
        Calls().clear();
        s.act();
        // No frame runs between the action and this check, so the callbacks must happen inside the
        // setter itself.
        EXPECT_EQ(Calls(), s.expected) << s.what;
    }
    Calls().clear();
    Frames(1);
    EXPECT_THAT(LifecycleCalls(), IsEmpty()) << "re-enabling never runs Awake or Start again";
}

TEST_F(Lifecycle, InactiveObjectGetsNoFrameCallbacks) {
    Probe* p = MakeProbe("Idle");
    Frames(1);
    p->gameObject()->SetActive(false);
    Calls().clear();
    // At 0.05 seconds a frame, more than the 0.02 of one fixed step, FixedUpdate would be due in
    // these frames too, not only Update and LateUpdate.
    Frames(10, 0.05f);
    EXPECT_THAT(Calls(), IsEmpty());
    p->gameObject()->SetActive(true);
    Calls().clear();
    // Exactly one FixedUpdate is expected: the half second spent inactive is not made up for.
    // There is no second Start either.
    world.Frame(0.02f);
    EXPECT_THAT(Calls(), ElementsAre("Idle.FixedUpdate", "Idle.Update", "Idle.LateUpdate"));
}

// An object made during Update is awake at once; its Start comes at the start of the next frame,
// before its first FixedUpdate and Update, and it gets no frame callback in the frame it was made.
TEST_F(Lifecycle, ObjectInstantiatedInUpdateStartsBeforeItsFirstUpdateNextFrame) {
    GameObject* tmpl = world.NewTemplateObject("Shot");
    tmpl->AddComponent<Probe>();
    MakeProbe("Gun", nullptr, [tmpl](Probe&, std::string_view cb) {
        // The count reads 2 during the second Frame call; the first one uses up Gun.Start. Without
        // this condition the third frame would make another Shot and spoil its list.
        if (cb == "Update" && Time::frameCount() == 2) {
            Instantiate(tmpl);
            // This note comes after Shot.Awake and Shot.OnEnable in the expected list, which
            // proves that both run before Instantiate returns.
            Note("Gun.AfterInstantiate");
        }
    });
    world.Frame(0.02f);
    Calls().clear();
    world.Frame(0.02f);
    EXPECT_THAT(Calls(), ElementsAre("Gun.FixedUpdate", "Gun.Update", "Shot.Awake", "Shot.OnEnable",
                                     "Gun.AfterInstantiate", "Gun.LateUpdate"));
    Calls().clear();
    world.Frame(0.02f);
    EXPECT_THAT(Calls(), ElementsAre("Shot.Start", "Gun.FixedUpdate", "Shot.FixedUpdate", "Gun.Update", "Shot.Update",
                                     "Gun.LateUpdate", "Shot.LateUpdate"));
}

TEST_F(Lifecycle, StartMadeDuringStartsRunsInTheSamePass) {
    GameObject* tmpl = world.NewTemplateObject("Spawned");
    tmpl->AddComponent<Probe>();
    MakeProbe("Spawner", nullptr, [tmpl](Probe&, std::string_view cb) {
        // The pass over pending starts must also reach entries added while it runs. Spawned
        // therefore joins every later step of this same frame, unlike an object made in Update,
        // which waits for the next one.
        if (cb == "Start") Instantiate(tmpl);
    });
    world.Frame(0.02f);
    EXPECT_THAT(Calls(), ElementsAre("Spawner.Awake", "Spawner.OnEnable", "Spawner.Start", "Spawned.Awake",
                                     "Spawned.OnEnable", "Spawned.Start", "Spawner.FixedUpdate", "Spawned.FixedUpdate",
                                     "Spawner.Update", "Spawned.Update", "Spawner.LateUpdate", "Spawned.LateUpdate"));
}

// Destroy waits for step 9 of the frame, takes the children, calls OnDisable then OnDestroy,
// and afterwards every Ref to the object, its transform and its components reads none.
TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndTakesTheChildren) {
    Probe* parent = MakeProbe("Parent");
    Probe* child = MakeProbe("Child", parent->transform());
    Probe* asleep = MakeProbe("Disabled", child->transform());
    // MakeProbe has already woken this probe, so it is awake but disabled: it must get OnDestroy
    // without OnDisable.
    asleep->SetEnabled(false);
    Frames(1);
    const Ref<GameObject> parentRef = parent->gameObject();
    const Ref<Transform> childTransform = child->transform();
    const Ref<Probe> childProbe = child;
    bool seenBeforeStep9 = false;
    MakeProbe("Killer", nullptr, [&](Probe&, std::string_view cb) {
        if (cb == "Update" && Time::frameCount() == 2) {
            Destroy(parentRef.get());
            Destroy(parentRef.get());  // twice does nothing
            Destroy(static_cast<Object*>(nullptr));
        }
        if (cb == "LateUpdate" && Time::frameCount() == 2)
            seenBeforeStep9 = parentRef && parentRef->IsDestroyRequested() && childProbe;
    });
    // Killer's Awake and OnEnable are dropped here, but its Start is still to come in the next
    // frame, so it heads the list below.
    Calls().clear();
    world.Frame(1.0f / 60);
    EXPECT_TRUE(seenBeforeStep9) << "the object lives, marked, until step 9";
    const std::vector<std::string> all = Calls();
    // Gives the position of the first match, or the size of the list when the name is absent. The
    // exact list below makes sure that Parent.OnDisable is really there.
    const auto at = [&](const std::string& s) { return std::find(all.begin(), all.end(), s) - all.begin(); };
    EXPECT_LT(at("Child.LateUpdate"), at("Parent.OnDisable"));
    // OnDisable goes through the whole tree before the first OnDestroy, parents before children in
    // both passes.
    EXPECT_THAT(LifecycleCalls(), ElementsAre("Killer.Start",  //
                                              "Parent.OnDisable", "Child.OnDisable", "Parent.OnDestroy",
                                              "Child.OnDestroy", "Disabled.OnDestroy"));
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childTransform);
    EXPECT_FALSE(childProbe);
    EXPECT_EQ(world.roots().size(), 1u);
    Calls().clear();
    Frames(2);
    EXPECT_EQ(CountOf("Parent.Update") + CountOf("Child.Update"), 0);
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
    Probe* first = MakeProbe("Both");
    // Both probes sit on one object, so only separate labels can tell their entries apart.
    first->label = "First";
    auto* second = first->gameObject()->AddComponent<Probe>();
    second->label = "Second";
    Frames(1);
    const Ref<Probe> firstRef = first;
    // The request comes before the frame, yet First still gets all of that frame's callbacks and
    // goes only at its end.
    Destroy(first);
    Calls().clear();
    world.Frame(0.02f);
    EXPECT_THAT(Calls(), ElementsAre("First.FixedUpdate", "Second.FixedUpdate", "First.Update", "Second.Update",
                                     "First.LateUpdate", "Second.LateUpdate", "First.OnDisable", "First.OnDestroy"));
    EXPECT_FALSE(firstRef);
    ASSERT_EQ(second->gameObject()->components().size(), 1u);
    EXPECT_EQ(second->gameObject()->GetComponent<Probe>(), second);
}

// DestroyImmediate from inside Update: the objects further down the same update list are
// skipped from then on, never called through freed memory, and the list goes on in order.
TEST_F(Lifecycle, DestroyImmediateDuringUpdateSkipsTheDeadAndKeepsTheWalk) {
    Probe* killer = MakeProbe("Killer");
    std::vector<Probe*> victims;
    for (int i = 0; i < 3; ++i) victims.push_back(MakeProbe("V" + std::to_string(i)));
    MakeProbe("Last");
    bool armed = false;
    killer->hook = [&](Probe&, std::string_view cb) {
        if (cb != "Update" || !armed) return;
        // Disarming comes first so that the hook fires once. The victims list keeps raw pointers,
        // and those to V0 and V2 must not be used again after this.
        armed = false;
        // V0 and V2 die while V1 between them lives, so the walk has to step over a gap, call V1,
        // step over another and still reach Last.
        DestroyImmediate(victims[0]->gameObject());
        DestroyImmediate(victims[2]->gameObject());
    };
    Frames(1);
    const Ref<Probe> gone = victims[0];
    armed = true;
    Calls().clear();
    world.Frame(1.0f / 60);
    EXPECT_FALSE(gone);
    EXPECT_EQ(CountOf("V0.Update") + CountOf("V2.Update"), 0);
    EXPECT_EQ(CountOf("V1.Update"), 1);
    EXPECT_EQ(CountOf("Last.Update"), 1);
    Calls().clear();
    Frames(2);
    EXPECT_EQ(CountOf("V1.Update"), 2);
    EXPECT_EQ(CountOf("Last.Update"), 2);
}

// Many roots destroyed in one frame: the survivors keep their order and every list forgets the
// dead ones, in one frame and on the next.
TEST_F(Lifecycle, ManyRootsDestroyedInOneFrameLeaveTheRestInOrder) {
    std::vector<Probe*> probes;
    for (int i = 0; i < 50; ++i) probes.push_back(MakeProbe("P" + std::to_string(i)));
    Frames(1);
    // Even numbers go, so the survivor at position i is P(2i + 1): position 0 holds P1 and
    // position 24 holds P49.
    for (int i = 0; i < 50; i += 2) Destroy(probes[static_cast<std::size_t>(i)]->gameObject());
    world.Frame(1.0f / 60);
    ASSERT_EQ(world.roots().size(), 25u);
    for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(world.roots()[i]->name(), "P" + std::to_string(2 * i + 1));
    Calls().clear();
    Frames(1);
    EXPECT_EQ(CountOf("P0.Update"), 0);
    EXPECT_EQ(CountOf("P1.Update"), 1);
    EXPECT_EQ(CountOf("P49.Update"), 1);
}

// The handle table reuses a freed slot; the new generation keeps every old Ref at none.
TEST_F(Lifecycle, ReusedSlotDoesNotReviveAnOldRef) {
    GameObject* old = CreateGameObject("Old");
    const Ref<GameObject> oldRef = old;
    Destroy(old);
    world.Frame(1.0f / 60);
    ASSERT_FALSE(oldRef);
    GameObject* fresh = nullptr;
    // The test doesn't rely on which free slot is handed out next: it makes up to 64 objects and
    // stops at the first one that lands in the old slot.
    for (int i = 0; i < 64 && (!fresh || fresh->handle().index != oldRef.index); ++i) fresh = CreateGameObject("New");
    ASSERT_EQ(fresh->handle().index, oldRef.index) << "the test needs the slot to be reused";
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(oldRef.get(), nullptr);
    // Both Refs carry the same index here, so comparing indices alone would call them equal; the
    // generation has to count as well.
    EXPECT_FALSE(oldRef == Ref<GameObject>(fresh));
}

TEST_F(Lifecycle, OnDestroyRunsOnlyForComponentsThatWereAwake) {
    GameObject* never = world.NewObject("Never");
    // Turned off before Activate, the probe never gets Awake, so its destruction must be silent
    // too. A probe that was awake but disabled would still get OnDestroy.
    never->SetActive(false);
    never->AddComponent<Probe>();
    world.Activate(*never);
    Destroy(never);
    world.Frame(1.0f / 60);
    EXPECT_THAT(Calls(), IsEmpty());
}

TEST_F(Lifecycle, DestroyRequestedByOnDestroyRunsInTheSameStep) {
    Probe* second = MakeProbe("Second");
    MakeProbe("First", nullptr, [second](Probe&, std::string_view cb) {
        // This request arrives while step 9 is already running, so that step must go on until no
        // requests are left. Second goes through its own OnDisable and OnDestroy after First's,
        // within the single frame run below.
        if (cb == "OnDestroy") Destroy(second->gameObject());
    });
    Frames(1);
    Destroy(FindGameObject("First"));
    Calls().clear();
    world.Frame(1.0f / 60);
    EXPECT_THAT(LifecycleCalls(),
                ElementsAre("First.OnDisable", "First.OnDestroy", "Second.OnDisable", "Second.OnDestroy"));
    EXPECT_TRUE(world.roots().empty());
}

}  // namespace
}  // namespace drelk::test
