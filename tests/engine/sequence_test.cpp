// Timed sequences (design section 4, "Sequences"; the waits of platform/engine/sequence.h).
#include <gmock/gmock.h>
#include <stdexcept>
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;

using Sequences = EngineTest;

// Notes the frame it resumed in through the pointer, which must outlive the wait. Frames count
// from 1 here, so a caller can start the int at 0 and read 0 as still waiting.
Sequence WaitThenNote(float seconds, int* resumedInFrame) {
    co_await WaitForSeconds{seconds};
    *resumedInFrame = Time::frameCount();
}

// The first frame whose game time is at or past the start plus the wait; game time is the
// capped frame time times the time scale.
TEST_F(Sequences, WaitForSecondsResumesInTheFirstFrameAtOrPastItsGameTime) {
    struct Case {
        float frameSeconds, timeScale, wait;
        int expectedFrame;
    };
    // Frames needed are the wait over the counted frame time, rounded up: 0.5 s at 0.3 s a frame
    // takes 2 frames (0.6 s), at 1/60 s and scale 0.5 it takes 60. A wait of 0 still resumes in
    // frame 1, not inside StartSequence.
    const Case cases[] = {
        {1.0f / 60, 1, 0.5f, 30},    {0.1f, 1, 0.5f, 5},       {0.3f, 1, 0.5f, 2}, {0.25f, 1, 0.5f, 2},
        {1.0f / 60, 0.5f, 0.5f, 60}, {1.0f / 60, 2, 0.5f, 15}, {1.0f, 1, 0.5f, 2},  // 1 s frames count 0.333 s
        {1.0f / 60, 1, 0, 1},
    };
    for (const Case& c : cases) {
        World w;
        w.MakeCurrent();
        Time::SetTimeScale(c.timeScale);
        int resumed = 0;
        CreateGameObject("Waiter")->AddComponent<Probe>()->StartSequence(WaitThenNote(c.wait, &resumed));
        // The 200 frame limit, well above the longest case of 60, turns a wait that never ends
        // into a failed check instead of a hang.
        for (int f = 0; f < 200 && resumed == 0; ++f) w.Frame(c.frameSeconds);
        EXPECT_EQ(resumed, c.expectedFrame)
            << c.frameSeconds << " s frames at scale " << c.timeScale << ", wait " << c.wait;
    }
    world.MakeCurrent();
}

TEST_F(Sequences, WaitForSecondsStallsAtTimeScaleZero) {
    int resumed = 0;
    Probe* p = MakeProbe("Waiter");
    p->StartSequence(WaitThenNote(0.5f, &resumed));
    Frames(10);
    Time::SetTimeScale(0);
    Frames(300);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    Time::SetTimeScale(1);
    // The stalled frames still raise the frame count but add no game time: 10 frames before and 20
    // after make the 30 sixtieths of 0.5 s, so the wait ends in frame 10 + 300 + 20 = 330.
    Frames(20);
    EXPECT_EQ(resumed, 330);
}

Sequence Steps(std::vector<int>* frames) {
    Note("seq.begin");
    co_await NextFrame{};
    frames->push_back(Time::frameCount());
    co_await NextFrame{};
    frames->push_back(Time::frameCount());
    co_await WaitForEndOfFrame{};
    frames->push_back(-Time::frameCount());  // negative: resumed at the end of that frame
    co_await NextFrame{};
    frames->push_back(Time::frameCount());
}

TEST_F(Sequences, RunsAtOnceUpToItsFirstWaitThenOneFrameAtATime) {
    std::vector<int> frames;
    Probe* p = MakeProbe("Stepper");
    Frames(1);
    Calls().clear();
    const SequenceHandle h = p->StartSequence(Steps(&frames));
    EXPECT_THAT(Calls(), ElementsAre("seq.begin"));
    EXPECT_TRUE(detail::SequenceIsRunning(h.id));
    Frames(5);
    // Started in frame 1, it resumes in 2 and 3, again at the end of 3, and ends in 4; the frames
    // left over from the five show that it adds nothing more.
    EXPECT_THAT(frames, ElementsAre(2, 3, -3, 4));
    EXPECT_FALSE(detail::SequenceIsRunning(h.id)) << "an ended sequence reads as not running";
}

// Never ends by itself; it goes with its world at the end of a case. The count comes after the
// wait, so starting it counts nothing.
Sequence CountFixedSteps(int* steps) {
    for (;;) {
        co_await WaitForFixedUpdate{};
        ++*steps;
    }
}

// One resume per fixed step: none in frames without a step, several in a long frame, and no
// more than the capped catch-up allows.
TEST_F(Sequences, WaitForFixedUpdateResumesOncePerFixedStep) {
    struct Case {
        float frameSeconds;
        int frames, expectedSteps;
    };
    // With a 0.02 s step, 60 frames of 1/60 s make 1 s and 50 steps, 0.1 s frames take 5 steps
    // each, and 6 frames of 1/120 s make 0.05 s, room for 2. The 2 s frame counts as 0.333 s,
    // hence 16 steps and not 100.
    const Case cases[] = {{1.0f / 60, 60, 50}, {0.1f, 10, 50}, {1.0f / 120, 6, 2}, {2.0f, 1, 16}};
    for (const Case& c : cases) {
        World w;
        w.MakeCurrent();
        int steps = 0;
        CreateGameObject("Stepper")->AddComponent<Probe>()->StartSequence(CountFixedSteps(&steps));
        for (int f = 0; f < c.frames; ++f) w.Frame(c.frameSeconds);
        EXPECT_EQ(steps, c.expectedSteps) << c.frames << " frames of " << c.frameSeconds << " s";
    }
    world.MakeCurrent();
}

// The marker notes the name with ".released" when the coroutine frame is destroyed, which comes
// after ".done" on a normal end. With 0 frames the body never suspends.
Sequence Child(const char* name, int frames) {
    Marker m(name);
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    Note(std::string(name) + ".done");
}

Sequence Parent() {
    Note("parent.begin");
    co_await Child("child", 2);
    Note("parent.after " + std::to_string(Time::frameCount()));
    co_await Child("instant", 0);  // ends at once: the parent goes straight on
    Note("parent.end " + std::to_string(Time::frameCount()));
}

TEST_F(Sequences, WaitingOnAnotherSequenceResumesWhenItEnds) {
    Probe* p = MakeProbe("Owner");
    Frames(1);
    Calls().clear();
    p->StartSequence(Parent());
    Frames(3);
    // Started in frame 1, the child takes frames 2 and 3 and the parent goes on in frame 3 itself,
    // without losing a frame to the handover. The child's locals are released before the parent
    // resumes.
    EXPECT_THAT(LifecycleCalls(), ElementsAre("parent.begin", "child.done", "child.released", "parent.after 3",
                                              "instant.done", "instant.released", "parent.end 3"));
}

Sequence AwaitHandle(SequenceHandle other) {
    co_await other;
    Note("waiter.resumed " + std::to_string(Time::frameCount()));
}

TEST_F(Sequences, WaitingOnAHandleEndsWhenThatSequenceEndsOrIsStopped) {
    Probe* p = MakeProbe("Owner");
    const SequenceHandle finishing = p->StartSequence(Child("a", 2));
    const SequenceHandle stopped = p->StartSequence(Child("b", 100));
    p->StartSequence(AwaitHandle(finishing));
    p->StartSequence(AwaitHandle(stopped));
    p->StartSequence(AwaitHandle(SequenceHandle{}));  // none: goes straight on
    EXPECT_EQ(CountOf("waiter.resumed 0"), 1);
    Frames(1);
    p->StopSequence(stopped);
    // No frame runs between the stop and this check, so the waiter has resumed inside
    // StopSequence, with the frame count still at 1.
    EXPECT_EQ(CountOf("waiter.resumed 1"), 1) << "a stopped sequence has ended for its waiters";
    Frames(2);
    EXPECT_EQ(CountOf("waiter.resumed 2"), 1);
}

// Endless, so a release can only come from a stop from outside, and a growing tick count shows
// that it still runs.
Sequence Guarded(const char* name) {
    Marker m(name);
    for (;;) {
        co_await NextFrame{};
        Note(std::string(name) + ".tick");
    }
}

// Whatever stops a sequence destroys its frame (the marker in it is released) and it never
// resumes again, even once its object is back.
TEST_F(Sequences, StopsWhenItsOwnerStopsRunningSequences) {
    struct Case {
        const char* how;
        std::function<void(Probe& p)> stop;
    };
    const Case cases[] = {
        {"object deactivated", [](Probe& p) { p.gameObject()->SetActive(false); }},
        {"parent deactivated", [](Probe& p) { p.transform()->parent()->gameObject()->SetActive(false); }},
        {"object destroyed", [](Probe& p) { Destroy(p.gameObject()); }},
        {"component destroyed", [](Probe& p) { Destroy(&p); }},
        {"StopAllSequences", [](Probe& p) { p.StopAllSequences(); }},
    };
    for (const Case& c : cases) {
        Calls().clear();
        Probe* holder = MakeProbe("Holder");
        Probe* p = MakeProbe("Owner", holder->transform());
        // Reads as null once the probe is destroyed, while p would dangle; after the stop only
        // this may be used to reach the owner.
        const Ref<Probe> owner = p;
        p->StartSequence(Guarded("seq"));
        Frames(2);
        c.stop(*p);
        world.Frame(1.0f / 60);  // a destroy takes effect at the end of this frame
        EXPECT_EQ(CountOf("seq.released"), 1) << c.how;
        // Taken after the frame that finishes a destroy, as the sequence may still tick during it.
        const int ticks = CountOf("seq.tick");
        // Whatever the case switched off is switched on again, so a sequence that was merely
        // paused would tick in the next three frames.
        holder->gameObject()->SetActive(true);
        if (owner) owner->gameObject()->SetActive(true);
        Frames(3);
        EXPECT_EQ(CountOf("seq.tick"), ticks) << c.how << ": resumed after being stopped";
        DestroyImmediate(holder->gameObject());
    }
}

TEST_F(Sequences, DisablingTheComponentDoesNotStopItsSequences) {
    Probe* p = MakeProbe("Owner");
    p->StartSequence(Guarded("seq"));
    p->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(CountOf("seq.tick"), 3);
    EXPECT_EQ(CountOf("seq.released"), 0);
}

TEST_F(Sequences, StartingOnAnInactiveObjectIsRefusedWithALogLine) {
    Probe* p = MakeProbe("Sleeper");
    p->gameObject()->SetActive(false);
    const SequenceHandle h = p->StartSequence(Guarded("seq"));
    EXPECT_EQ(h.id, 0u);
    p->gameObject()->SetActive(true);
    Frames(2);
    EXPECT_EQ(CountOf("seq.tick"), 0);
    bool logged = false;
    for (const LogLine& l : LogRing::Lines()) logged |= l.text.find("'Sleeper' is inactive") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Stopping from inside: the sequence ends at its next wait, and nothing touches its frame after.
Sequence StopsItself(Component* self, const SequenceHandle* mine) {
    Marker m("self");
    co_await NextFrame{};
    // The handle is read only after the first wait: StartSequence has to return before the
    // caller's variable holds it.
    self->StopSequence(*mine);
    // The running body is not cut off by the stop; it goes on to the next co_await and its frame
    // is destroyed there.
    Note("self.after-stop");
    co_await Child("orphan", 1);  // its wait ends the stopped sequence; the child never starts
    Note("self.never");
}

Sequence DeactivatesItsObject(Component* self) {
    Marker m("deact");
    co_await NextFrame{};
    // Deactivating the owner stops this sequence while it is running, with the same effect as a
    // stop by handle: code up to the next wait still runs.
    self->gameObject()->SetActive(false);
    Note("deact.after-deactivate");
    co_await Child("child", 1);  // must not run: its object is inactive now
    Note("deact.never");
}

Sequence StopsEverything(Component* self) {
    Marker m("all");
    co_await NextFrame{};
    self->StopAllSequences();
    co_await NextFrame{};
    Note("all.never");
}

TEST_F(Sequences, StoppingItselfFromInsideIsSafe) {
    Probe* p = MakeProbe("Owner");
    SequenceHandle mine;
    // Must start before StopsEverything on the same owner: resumed second, it would already be
    // stopped at its first wait and never note self.after-stop.
    mine = p->StartSequence(StopsItself(p, &mine));
    p->StartSequence(StopsEverything(p));
    // Needs an object of its own, since deactivating Owner would stop the other two as well.
    Probe* q = MakeProbe("Other");
    q->StartSequence(DeactivatesItsObject(q));
    Frames(4);
    EXPECT_EQ(CountOf("self.after-stop"), 1);
    EXPECT_EQ(CountOf("self.released"), 1);
    EXPECT_EQ(CountOf("all.released"), 1);
    EXPECT_EQ(CountOf("deact.after-deactivate"), 1);
    EXPECT_EQ(CountOf("deact.released"), 1);
    EXPECT_EQ(CountOf("child.released") + CountOf("child.done"), 0) << "a child sequence ran on an inactive object";
    EXPECT_EQ(CountOf("orphan.released") + CountOf("orphan.done"), 0) << "a stopped sequence started a child";
    EXPECT_EQ(CountOf("self.never") + CountOf("all.never") + CountOf("deact.never"), 0);
    EXPECT_EQ(world.sequences.runningCount(), 0u);
}

Sequence WaitUntilFlag(const bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    Note("until " + std::to_string(Time::frameCount()));
}

TEST_F(Sequences, WaitUntilResumesInTheFirstFrameThePredicateHolds) {
    bool flag = false;
    Probe* p = MakeProbe("Owner", nullptr, [&flag](Probe&, std::string_view cb) {
        if (cb == "Update" && Time::frameCount() == 4) flag = true;
    });
    p->StartSequence(WaitUntilFlag(&flag));
    Frames(6);
    EXPECT_EQ(CountOf("until 4"), 1) << "checked after Update, so a flag set in Update counts that frame";
}

#if defined(__cpp_exceptions)
// Throws after `frames` frames (at once for 0), with its locals released on the way out.
Sequence Throws(const char* name, int frames) {
    Marker m(name);
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    throw std::runtime_error(std::string(name) + " broke");
}

Sequence AwaitsAThrowingChild() {
    // The child's exception is not passed on to this coroutine: the wait simply ends and the next
    // line runs.
    co_await Throws("child", 1);
    Note("parent.went-on");
}

int ErrorLinesWith(std::string_view part) {
    int n = 0;
    for (const LogLine& l : LogRing::Lines())
        n += l.level == LogLevel::Error && l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// A throw inside a sequence ends that sequence alone, said once with its owner's type, object
// and the exception's text; its neighbours, the frame and later frames go on.
TEST_F(Sequences, AnExceptionStopsOnlyItsOwnSequenceAndIsLogged) {
    LogRing::Clear();
    Probe* p = MakeProbe("Thrower");
    p->StartSequence(Throws("late", 2));
    p->StartSequence(Throws("early", 0));  // before its first wait: inside StartSequence
    p->StartSequence(Guarded("sibling"));
    Probe* q = MakeProbe("Waiter");
    q->StartSequence(AwaitsAThrowingChild());
    Frames(5);

    EXPECT_EQ(CountOf("late.released") + CountOf("early.released") + CountOf("child.released"), 3);
    EXPECT_EQ(ErrorLinesWith("Probe on 'Thrower': late broke"), 1);
    EXPECT_EQ(ErrorLinesWith("Probe on 'Thrower': early broke"), 1);
    // The error is put down to the owner of the sequence that awaited the child, since the child
    // was not started on a component itself.
    EXPECT_EQ(ErrorLinesWith("Probe on 'Waiter': child broke"), 1);
    EXPECT_EQ(CountOf("parent.went-on"), 1) << "a sequence waiting on a broken one goes on";
    EXPECT_EQ(CountOf("sibling.tick"), 5) << "the owner's other sequences keep running";
    EXPECT_EQ(CountOf("Thrower.Update"), 5) << "the frame goes on";
    EXPECT_EQ(world.sequences.runningCount(), 1u);  // the sibling
}
#endif

}  // namespace
}  // namespace drelk::test
