// The shake noise: centred at the origin, about 0..1 everywhere, smooth, and floored the way
// its lattice lookup expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/foundation/Noise.h"

namespace drelk {
namespace {

using Util::Noise;

TEST(NoiseTest, IsExactlyOneHalfAtTheOrigin) { EXPECT_EQ(Noise::GetNoise(0, 0, 0), 0.5f); }

TEST(NoiseTest, MatchesTheReferenceFieldAtSamplePoints) {
    // Values from an independent rendering of the reference noise: a mistyped gradient or
    // permutation entry keeps the field smooth and in range, but moves these. Together the
    // points draw on all 12 gradients.
    const struct {
        double x, y, z;
        float value;
    } cases[] = {{0.3, 0.7, 1.1, 0.3370671f},
                 {-4.2, 13.37, 0.5, 0.1829337f},
                 {2.6, -1.3, 7.9, 0.1430506f},
                 {9.1, 9.2, 9.3, 0.3574733f},
                 {13.46, -0.95, 5.56, 0.3255197f},
                 {-731.3, 0, 0, 0.4572473f},  // a shake's x from a random start
                 {0, -731.3, 0, 0.5394298f}};  // and its y
    for (const auto& c : cases) EXPECT_NEAR(Noise::GetNoise(c.x, c.y, c.z), c.value, 2e-6f) << c.x << "," << c.y << "," << c.z;
}

TEST(NoiseTest, StaysWithinAboutZeroToOneAndUsesTheWholeRange) {
    float lo = 1, hi = 0;
    double sum = 0;
    int n = 0;
    for (double x = -20; x <= 20; x += 0.37)
        for (double y = -20; y <= 20; y += 0.41)
            for (double z = -3; z <= 3; z += 0.53) {
                const float v = Noise::GetNoise(x, y, z);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                sum += v;
                ++n;
            }
    EXPECT_GE(lo, -0.01f);
    EXPECT_LE(hi, 1.01f);
    // A broken table or corner choice flattens or biases the field.
    EXPECT_LT(lo, 0.15f);
    EXPECT_GT(hi, 0.85f);
    EXPECT_NEAR(sum / n, 0.5, 0.03);
}

TEST(NoiseTest, IsContinuousAcrossCellBoundaries) {
    // Picking the wrong simplex or corner offsets shows as jumps where cells meet; the noise
    // itself changes by well under 0.02 over a step of 0.001.
    constexpr double step = 0.001;
    const auto along = [](double t) { return Noise::GetNoise(t, 0.3 + 0.61 * t, 1.7 - 0.29 * t); };
    float worst = 0;
    float previous = along(-5);
    for (double t = -5 + step; t < 5; t += step) {
        const float v = along(t);
        worst = std::max(worst, std::fabs(v - previous));
        previous = v;
    }
    EXPECT_LT(worst, 0.02f);
}

TEST(NoiseTest, FastfloorStepsDownAtZeroAndBelow) {
    const struct {
        double x;
        int floor;
    } cases[] = {{2.7, 2}, {1.0, 1}, {0.5, 0}, {0.0, -1}, {-0.5, -1}, {-2.0, -3}, {-2.5, -3}, {1e12, 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(Noise::fastfloor(c.x), c.floor) << "x = " << c.x;
}

}  // namespace
}  // namespace drelk
