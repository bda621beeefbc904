// The swipe recogniser: strokes that are too short, too slow or diagonal raise nothing; the
// others raise their direction with its two rotations, and only while someone listens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/SwipeGesture.h"
#include "player_fixture.h"

namespace drelk::test {
namespace {

// Recognise is called directly with a stroke and its duration, so no world or input is needed.
// Both limits are exclusive: 20 px is refused, and so is 100 px in 0.2 s, which is 500 px/s.
TEST(SwipeGestureRecognise, ClassifiesStrokesByLengthSpeedAndCone) {
    SwipeGesture swipe;
    struct Case {
        const char* label;
        Vector2 stroke;
        float seconds;
        const char* direction;  // "" for nothing
        // The two rotations agree for left and right but differ for up and down: up gives (90, 0,
        // 0) for the swipe and no turn for the player.
        Vector3 swipeRotation, playerRotation;
    } cases[] = {
        {"19 px is too short", {19, 0}, 0.01f, "", {}, {}},
        {"20 px is still too short", {20, 0}, 0.01f, "", {}, {}},
        {"400 px/s is too slow", {100, 0}, 0.25f, "", {}, {}},
        {"500 px/s is still too slow", {100, 0}, 0.2f, "", {}, {}},
        {"right", {100, 0}, 0.1f, "right", {0, 0, -90}, {0, 0, -90}},
        {"right with an upward part", {100, 80}, 0.1f, "right", {0, 0, -90}, {0, 0, -90}},
        {"left", {-100, -30}, 0.1f, "left", {0, 0, 90}, {0, 0, 90}},
        {"up", {20, 100}, 0.1f, "up", {90, 0, 0}, {0, 0, 0}},
        {"down", {-20, -100}, 0.1f, "down", {-90, 0, 0}, {0, 0, 180}},
        {"exactly diagonal", {100, 100}, 0.1f, "", {}, {}},
        {"exactly diagonal, down-left", {-70, -70}, 0.1f, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SwipeGesture::Result r;
        const bool raised = swipe.Recognise(c.stroke, c.seconds, r);
        EXPECT_EQ(raised, std::string(c.direction) != "");
        if (!raised) continue;
        EXPECT_EQ(r.direction, c.direction);
        EXPECT_TRUE(Near(r.swipeRotation, c.swipeRotation));
        EXPECT_TRUE(Near(r.playerRotateDirection, c.playerRotation));
    }
}

// googletest does not allow TEST and TEST_F in one suite, so the test that needs a world has its
// own suite name.
class SwipeGestureTest : public PlayerTest {};

TEST_F(SwipeGestureTest, AStrokeAcrossFramesReachesTheListenersOnly) {
    GameObject* g = world.NewObject("Swipe");
    g->AddComponent<SwipeGesture>();
    world.Activate(*g);
    std::vector<std::string> heard;

    // Press, Drag and Release run one 0.02 s frame each, so a 400 px stroke is far above the speed
    // limit.
    const auto stroke = [&](Vector2 from, Vector2 to) {
        Press(from);
        Drag(to);
        Release();
    };
    stroke({100, 100}, {400, 120});  // nobody listens yet
    {
        // The subscription lasts as long as c, so the end of this block ends it.
        EventConnection c = SwipeGesture::OnSwipe().Subscribe(
            [&](std::string direction, Vector3, Vector3) { heard.push_back(direction); });
        stroke({500, 900}, {500, 500});
        stroke({500, 900}, {505, 890});  // too short
    }
    stroke({100, 100}, {400, 120});  // left again
    // The strokes before and after the block go right, so hearing either of them would add "right"
    // to the list.
    EXPECT_EQ(heard, std::vector<std::string>{"down"});
}

}  // namespace
}  // namespace drelk::test
