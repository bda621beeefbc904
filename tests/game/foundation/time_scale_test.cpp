// Hit-stops and slow motions: they run on real time and end by themselves with the time scale at
// exactly 1, the slower of two overlapping ones holds, a pause taken meanwhile is never undone,
// nothing happens in a world whose game does not tick them, and ending them early (a reload, a
// new game) always leaves full speed.
#include "game/foundation/TimeScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "platform/engine.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class TimeScaleTest : public ::testing::Test {
protected:
    TimeScaleTest() {
        world.MakeCurrent();
        Time::SetTimeScale(1);
        TimeScale::SetDriven(true);
    }
    ~TimeScaleTest() override {
        TimeScale::SetDriven(false);
        Time::SetTimeScale(1);
    }
    // Real seconds of frames, as the game ticks them.
    static void Frames(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) TimeScale::Tick(kFrame);
    }

    World world;
};

TEST_F(TimeScaleTest, AHitStopAndASlowMotionEndOnRealTimeAtExactlyOne) {
    TimeScale::HitStop(0.05f);
    EXPECT_EQ(Time::timeScale(), TimeScale::kHitStopScale);
    EXPECT_GT(Time::timeScale(), 0.0f);  // nothing divides by a zero frame
    Frames(0.05f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(TimeScale::IsActive());

    TimeScale::SlowMotion(0.3f, 0.9f);
    Frames(0.5f);
    EXPECT_EQ(Time::timeScale(), 0.3f);
    Frames(0.4f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // More ticks after the end change nothing.
    Frames(1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TimeScaleTest, OverlappingEffectsHoldTheSlowerAndEndWithTheLongest) {
    TimeScale::SlowMotion(0.3f, 0.9f);
    Frames(0.2f);
    TimeScale::HitStop(0.05f);  // a kill during the slow motion
    EXPECT_EQ(Time::timeScale(), TimeScale::kHitStopScale);
    Frames(0.05f);
    EXPECT_EQ(Time::timeScale(), 0.3f) << "the slow motion goes on after the stop";
    TimeScale::SlowMotion(0.5f, 0.1f);  // a milder, shorter one does not speed it up or cut it
    EXPECT_EQ(Time::timeScale(), 0.3f);
    Frames(0.65f);
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // Many kills in a row do not pile their stops up.
    for (int i = 0; i < 10; ++i) TimeScale::HitStop(0.05f);
    Frames(0.05f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TimeScaleTest, EndingEarlyAlwaysLeavesFullSpeed) {
    struct Case {
        const char* how;
        void (*end)();
    };
    const Case cases[] = {
        {"a new game resets", [] { TimeScale::Restore(); }},
        {"the scene goes away", [] { TimeScale::SetDriven(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TimeScale::SlowMotion(0.3f, 0.9f);
        TimeScale::HitStop(0.05f);
        c.end();
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(TimeScale::IsActive());
        Frames(1);
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
    // Undriven, nothing slows the world at all (no one would end it).
    TimeScale::HitStop(0.05f);
    TimeScale::SlowMotion(0.3f, 0.9f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(TimeScale::IsActive());

    // A reloaded scene's controller may wake before the old one has gone: the old one going
    // does not end the new scene's effects, and the new one is still the ticker.
    TimeScale::SetDriven(true);   // the old scene
    TimeScale::SetDriven(true);   // the new scene
    TimeScale::SetDriven(false);  // the old scene goes
    TimeScale::SlowMotion(0.3f, 0.9f);
    EXPECT_EQ(Time::timeScale(), 0.3f);
    Frames(0.9f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TimeScaleTest, APauseTakenInTheMiddleIsNeverUndone) {
    TimeScale::SlowMotion(0.3f, 0.9f);
    Frames(0.2f);
    Time::SetTimeScale(0);  // the game is paused by its owner
    Frames(1);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the slow motion's end must not unpause";
    EXPECT_FALSE(TimeScale::IsActive());
    TimeScale::HitStop(0.05f);  // a blow that lands while paused
    Frames(0.1f);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(1);  // unpaused
    Frames(1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TimeScaleTest, RequestsOutsideTheirRangeAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float scale, seconds;
    } slows[] = {{0.3f, 0}, {0.3f, -1}, {0.3f, nan}, {0, 1}, {-0.5f, 1}, {1, 1}, {2, 1}, {nan, 1}};
    for (const auto& s : slows) {
        TimeScale::SlowMotion(s.scale, s.seconds);
        EXPECT_EQ(Time::timeScale(), 1.0f) << s.scale << " for " << s.seconds;
    }
    for (const float seconds : {0.0f, -1.0f, nan}) {
        TimeScale::HitStop(seconds);
        EXPECT_EQ(Time::timeScale(), 1.0f) << seconds;
    }
    EXPECT_FALSE(TimeScale::IsActive());
}

}  // namespace
}  // namespace drelk
