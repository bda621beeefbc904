// The game's ticks against the screen's refreshes: the full rate on any screen at or above it,
// every refresh on a slower one, and real frame times that add up to the time that passed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_pacer.h"

namespace drelk {
namespace {

struct PacedRun {
    int ticks = 0;
    double gameSeconds = 0;
};

// `seconds` of refreshes at `hz` (each `jitterMs` early or late in turn) for a game at `fps`.
PacedRun Play(double hz, int fps, double seconds, double jitterMs = 0) {
    FramePacer pacer;
    PacedRun r;
    const int calls = static_cast<int>(seconds * hz);
    for (int i = 0; i < calls; ++i) {
        const double now = 1000.0 + i * 1000.0 / hz + (i % 2 ? jitterMs : -jitterMs);
        if (!pacer.Call(now, fps)) continue;
        const double dt = pacer.TickSeconds(now, fps);
        ++r.ticks;
        r.gameSeconds += dt;
    }
    return r;
}

TEST(FramePacer, TheGameTicksAtItsRateOnEveryScreenAtOrAboveItAndOnEveryRefreshBelow) {
    struct Case {
        double hz;
        int fps;
        double jitterMs;
        double ticksPerSecond;
    };
    const std::vector<Case> cases = {
        {60, 60, 0, 60},    {60, 60, 1.5, 60}, {75, 60, 0, 60},  {90, 60, 0, 60},   {90, 60, 1, 60},
        {120, 60, 0, 60},   {144, 60, 0, 60},  {144, 60, 1, 60}, {240, 60, 0, 60},  {120, 30, 0, 30},
        {60, 30, 0, 30},    {50, 60, 0, 50},   {30, 60, 0, 30},  {144, 120, 0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz screen, game at " + std::to_string(c.fps) + ", jitter " +
                     std::to_string(c.jitterMs) + " ms");
        const double seconds = 10;
        const PacedRun r = Play(c.hz, c.fps, seconds, c.jitterMs);
        EXPECT_NEAR(r.ticks / seconds, c.ticksPerSecond, c.ticksPerSecond * 0.02);
        // The game's clock keeps the real time: its frames add up to what passed.
        EXPECT_NEAR(r.gameSeconds, seconds, 0.1);
    }
}

TEST(FramePacer, AStallCountsAsOneShortFrameAndARestartTicksAtOnce) {
    FramePacer pacer;
    ASSERT_TRUE(pacer.Call(0, 60));
    EXPECT_DOUBLE_EQ(pacer.TickSeconds(0, 60), 1.0 / 60);
    // Two seconds with no refresh (a debugger, a stalled tab): one tick, at most the longest frame.
    ASSERT_TRUE(pacer.Call(2000, 60));
    EXPECT_DOUBLE_EQ(pacer.TickSeconds(2000, 60), FramePacer::kMaxFrameSeconds);
    // No burst of ticks to make up for it: the next refreshes tick at the ordinary rate.
    int ticks = 0;
    for (int i = 1; i <= 60; ++i) ticks += pacer.Call(2000 + i * 1000.0 / 60, 60) ? 1 : 0;
    EXPECT_NEAR(ticks, 60, 1);
    // Back from hidden: the first refresh ticks one ordinary frame, whenever it comes.
    pacer.Restart();
    ASSERT_TRUE(pacer.Call(9000.5, 60));
    EXPECT_DOUBLE_EQ(pacer.TickSeconds(9000.5, 60), 1.0 / 60);
}

}  // namespace
}  // namespace drelk
