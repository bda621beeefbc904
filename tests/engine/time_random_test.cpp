// Game time, fixed steps, the random source and the wall clock (design section 4, "Time and
// randomness").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAreArray;

using Times = EngineTest;

// A frame's length is first held between 0 and 1/3 s, and only then scaled: 0.5 s at scale 2 gives
// 0.333 s unscaled and 0.667 s of game time, not 1 s. A negative length counts as 0 on both
// clocks.
TEST_F(Times, DeltaTimeIsTheCappedFrameTimeTimesTheScale) {
    struct Case {
        float frameSeconds, scale, expectedDelta, expectedUnscaled;
    };
    const Case cases[] = {
        {1.0f / 60, 1, 1.0f / 60, 1.0f / 60},
        {0.5f, 1, 0.3333333f, 0.3333333f},
        {0.5f, 2, 0.6666667f, 0.3333333f},
        {0.1f, 0.5f, 0.05f, 0.1f},
        {0.1f, 0, 0, 0.1f},
        {-1, 1, 0, 0},
        {0.1f, -3, 0, 0.1f},  // a negative scale counts as 0
    };
    for (const Case& c : cases) {
        Time::SetTimeScale(c.scale);
        // The rows share one world whose clocks keep running, so each row is judged by the
        // difference from readings taken just before its frame.
        const float before = Time::time(), unscaledBefore = Time::unscaledTime();
        world.Frame(c.frameSeconds);
        EXPECT_NEAR(Time::deltaTime(), c.expectedDelta, 1e-6f) << c.frameSeconds << " s at scale " << c.scale;
        EXPECT_NEAR(Time::unscaledDeltaTime(), c.expectedUnscaled, 1e-6f) << c.frameSeconds << " s";
        EXPECT_NEAR(Time::time() - before, c.expectedDelta, 1e-5f) << "game time is the sum of deltaTime";
        EXPECT_NEAR(Time::unscaledTime() - unscaledBefore, c.expectedUnscaled, 1e-5f);
    }
    // One frame per row; the paused row and the negative-length row count too.
    EXPECT_EQ(Time::frameCount(), 7);
}

// Fixed steps of 0.02 s of game time: how many run in each frame of a run of frames.
TEST_F(Times, FixedStepsPerFrameFollowGameTimeUpToTheCatchUpCap) {
    // Whole steps are taken out of the accumulated game time and the rest is kept for the next
    // frame. At 20 fps the totals 0.05, 0.10, 0.15 and 0.20 s hold 2, 5, 7 and 10 steps, hence 2,
    // 3, 2, 3.
    struct Case {
        const char* what;
        float frameSeconds, scale;
        std::vector<int> stepsPerFrame;
    };
    const std::vector<Case> cases = {
        {"60 fps", 1.0f / 60, 1, {0, 1, 1, 1, 1, 1, 0, 1}},
        {"20 fps", 0.05f, 1, {2, 3, 2, 3}},
        {"half speed", 1.0f / 60, 0.5f, {0, 0, 1, 0, 1, 0, 0, 1}},
        {"paused", 0.05f, 0, {0, 0, 0}},
        {"one-second hitches", 1.0f, 1, {16, 17}},  // 0.333 s of catch-up, not 1 s
        {"five-second hitch", 5.0f, 1, {16}},
    };
    for (const Case& c : cases) {
        // A new world per row starts without a leftover part of a step, which would shift the
        // counts of the next row.
        World w;
        w.MakeCurrent();
        Time::SetTimeScale(c.scale);
        int steps = 0;
        // Stays -1 if no step ever runs, as in the paused row, so the check after the loop is
        // skipped there.
        float deltaInStep = -1;
        GameObject* g = w.NewObject("Stepper");
        auto* p = g->AddComponent<Probe>();
        p->hook = [&](Probe&, std::string_view cb) {
            if (cb != "FixedUpdate") return;
            ++steps;
            deltaInStep = Time::deltaTime();
        };
        w.Activate(*g);
        std::vector<int> got;
        for (std::size_t f = 0; f < c.stepsPerFrame.size(); ++f) {
            steps = 0;
            w.Frame(c.frameSeconds);
            got.push_back(steps);
        }
        EXPECT_THAT(got, ElementsAreArray(c.stepsPerFrame)) << c.what;
        if (deltaInStep >= 0) {
            // Compared exactly: the time scale changes how often a step runs, not its length, as
            // the half-speed row shows.
            EXPECT_EQ(deltaInStep, 0.02f) << "deltaTime inside FixedUpdate is the fixed step";
        }
    }
    // The row's own world is destroyed at the end of each pass, so the fixture's world has to
    // become current again.
    world.MakeCurrent();
}

TEST(RandomSource, IntRangeIncludesTheLowerAndExcludesTheUpperBound) {
    Random::InitState(7);
    struct Case {
        int lo, hi;
        std::set<int> expected;
    };
    // An empty or reversed range gives its lower bound: both Range(5, 5) and Range(5, 3) return 5.
    const Case cases[] = {{0, 4, {0, 1, 2, 3}}, {-3, -1, {-3, -2}}, {5, 6, {5}}, {5, 5, {5}}, {5, 3, {5}}};
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(c.lo, c.hi));
        EXPECT_EQ(seen, c.expected) << "Range(" << c.lo << ", " << c.hi << ")";
    }
    int counts[4] = {};
    for (int i = 0; i < 40000; ++i) ++counts[Random::Range(0, 4)];
    // The standard deviation of a count is about 87 (the root of 40000 * 1/4 * 3/4), so 600 allows
    // nearly seven of them.
    for (const int n : counts) EXPECT_NEAR(n, 10000, 600) << "every value equally likely";
    bool negative = false, positive = false;
    for (int i = 0; i < 100; ++i) {
        // The width of this range is 2^32 - 1, which does not fit in an int, so the range cannot
        // be computed with a plain int subtraction.
        const int v = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        (v < 0 ? negative : positive) = true;
    }
    EXPECT_TRUE(negative && positive) << "the full span is used";
}

TEST(RandomSource, FloatRangeStaysWithinBothBounds) {
    Random::InitState(7);
    // Each starts at the opposite bound, so the draws pull them apart towards the real extremes.
    float lo = 2, hi = 1;
    for (int i = 0; i < 20000; ++i) {
        const float v = Random::Range(1.0f, 2.0f);
        EXPECT_GE(v, 1.0f);
        EXPECT_LE(v, 2.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float u = Random::value();
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
    }
    // About 20 of the 20000 draws should fall in the lowest thousandth, and as many in the
    // highest.
    EXPECT_LT(lo, 1.001f);
    EXPECT_GT(hi, 1.999f);
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LE(Random::insideUnitSphere().magnitude(), 1.0f + 1e-6f);
        EXPECT_LE(Random::insideUnitCircle().magnitude(), 1.0f + 1e-6f);
        EXPECT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
    }
}

// Interleaves integer, float and vector draws, 96 values in all, so a change in how much random
// state one kind uses shows up in the values after it.
std::vector<float> Draws() {
    std::vector<float> out;
    for (int i = 0; i < 32; ++i) {
        out.push_back(static_cast<float>(Random::Range(0, 1000)));
        out.push_back(Random::Range(-5.0f, 5.0f));
        out.push_back(Random::onUnitSphere().x);
    }
    return out;
}

TEST(RandomSource, SameSeedGivesTheSameSequence) {
    Random::InitState(42);
    const std::vector<float> first = Draws();
    Random::InitState(42);
    EXPECT_EQ(Draws(), first);
    Random::InitState(43);
    EXPECT_NE(Draws(), first);
}

TEST(WallClock, IsInjectableAndRestorable) {
    std::int64_t now = 1623758400000;  // 2021-06-15 12:00 UTC
    Clock::SetSource([&now] { return now; });
    EXPECT_EQ(Clock::NowMs(), now);
    now += 90'000;
    EXPECT_EQ(Clock::NowMs(), 1623758490000);
    // Noon on the 15th is still June 2021 in whatever zone the machine is set to.
    const LocalTime system = Clock::Local();  // the system's zone turns the injected moment into local time
    EXPECT_EQ(system.year, 2021);
    EXPECT_EQ(system.month, 6);

    Clock::SetSource([&now] { return now; },
                     [](std::int64_t ms) {
                         LocalTime t;
                         t.year = 2000;
                         t.second = static_cast<int>(ms / 1000 % 60);
                         return t;
                     });
    EXPECT_EQ(Clock::Local().year, 2000);
    // The injected moment is now 12:01:30, so the custom converter yields 30.
    EXPECT_EQ(Clock::Local().second, 30);

    // Both lambdas refer to the local variable now, so they must be removed before the test
    // returns.
    Clock::SetSource(nullptr);
    EXPECT_GT(Clock::NowMs(), 1700000000000) << "back on the system clock";
}

}  // namespace
}  // namespace drelk::test
