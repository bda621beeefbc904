// The built-in player's steering point: it must follow the way round its bends, not cut the
// corners (a cut corner is a foot in the lava beside the way).
#include <gtest/gtest.h>

#include <vector>

#include "app/autoplay.h"

namespace drelk {
namespace {

struct PursuitCase {
    const char* what;
    std::vector<Vector3> path;
    Vector3 from;
    float lookAhead;
    Vector3 expected;
};

TEST(AutoPlayerPursuit, AimsAlongTheWayFromItsNearestPoint) {
    // An S bend: up the left lane, across, up the right lane.
    const std::vector<Vector3> bend{{-2, 0, 0}, {-2, 0, 10}, {2, 0, 14}, {2, 0, 30}};
    const PursuitCase cases[] = {
        {"on a straight leg: straight ahead", bend, {-2, 0, 3}, 2, {-2, 0, 5}},
        {"off to the side: back onto the leg, not at the far corner", bend, {-1, 0, 3}, 2, {-2, 0, 5}},
        {"before a corner: round it, measured along the way", bend, {-2, 0, 9}, 1 + 2.828427f, {0, 0, 12}},
        {"past the last leg's end: the end", bend, {2, 0, 29}, 5, {2, 0, 30}},
        {"behind the start: from the start", bend, {-2, 0, -4}, 2, {-2, 0, 2}},
        {"a single corner: that corner", {{3, 0, 7}}, {0, 0, 0}, 2, {3, 0, 7}},
        {"no way at all: stay", {}, {1, 0, 1}, 2, {1, 0, 1}},
        {"a repeated corner is skipped", {{0, 0, 0}, {0, 0, 0}, {0, 0, 6}}, {0, 0, 1}, 2, {0, 0, 3}},
    };
    for (const PursuitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 p = PursuitPoint(c.path, c.from, c.lookAhead);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
    }
}

TEST(AutoPlayerPursuit, NeverAimsAcrossTheInsideOfABend) {
    // Walking a right-angle bend in small steps, the aim point always stays on the way: its
    // distance to the corner's inside is never less than the way's own.
    const std::vector<Vector3> corner{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    for (float z = 0; z <= 10; z += 0.5f) {
        SCOPED_TRACE(z);
        const Vector3 p = PursuitPoint(corner, {0, 0, z}, 3);
        const bool onFirstLeg = p.x == 0 && p.z >= z && p.z <= 10;
        const bool onSecondLeg = p.z == 10 && p.x >= 0 && p.x <= 10;
        EXPECT_TRUE(onFirstLeg || onSecondLeg) << p.x << ", " << p.z;
    }
}

}  // namespace
}  // namespace drelk
