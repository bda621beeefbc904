// Number helpers: the HUD's count and ordinal texts, signed angles and percentages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/foundation/CMath.h"

namespace drelk {
namespace {

struct CountCase {
    double num;
    const char* text;
};

TEST(CMathTest, FormatNumberWithKGroupsSmallCountsAndShortensLargeOnes) {
    const CountCase cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1234, "1,234"},
        {1234.4, "1,234"},
        {1234.5, "1,235"},     // halves round up, not to the even neighbour
        {9999, "9,999"},
        {9999.5, "10,000"},    // rounds into five digits but stays below the K rule
        {10000, "10K"},
        {10040, "10K"},        // no trailing ".0"
        {12345, "12.3K"},
        {12250, "12.3K"},      // 12.25 is exact in binary and still rounds up
        {99999, "100K"},       // 99.999 with one decimal rounds to 100
        {100000, "100K"},
        {250000, "250K"},
        {1234567, "1,235K"},   // the rule applies again to the thousands
        {99999999, "100KK"},
        {0.4, "0"},
        {-5, "-5"},
        {-0.4, "0"},           // no sign on a value shown as zero
        {-1234.5, "-1,235"},
    };
    for (const CountCase& c : cases) EXPECT_EQ(CMath::FormatNumberWithK(c.num), c.text) << "num = " << c.num;
}

TEST(CMathTest, FormatNumberWithKEndsOnValuesThatAreNotNumbers) {
    EXPECT_EQ(CMath::FormatNumberWithK(HUGE_VAL), "Infinity");
    EXPECT_EQ(CMath::FormatNumberWithK(-HUGE_VAL), "-Infinity");
    EXPECT_EQ(CMath::FormatNumberWithK(std::nan("")), "NaN");
}

TEST(CMathTest, GetIndexPostFixGivesOwnSuffixesOnlyToOneTwoThree) {
    const struct {
        int index;
        const char* text;
    } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {0, "0th"},    {11, "11th"},
                 {12, "12th"}, {13, "13th"}, {21, "21th"}, {22, "22th"}, {101, "101th"}, {-1, "-1th"}};
    for (const auto& c : cases) EXPECT_EQ(CMath::GetIndexPostFix(c.index), c.text) << "index = " << c.index;
}

TEST(CMathTest, GetAngleIsSignedByTheTurnAboutUp) {
    const struct {
        Vector3 a, b;
        float degrees;
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}, 90},    // forward to right: clockwise seen from above
        {{1, 0, 0}, {0, 0, 1}, -90},
        {{0, 0, 2}, {3, 0, 3}, 45},    // lengths do not matter
        {{0, 0, 1}, {-1, 0, -1}, -135},
        {{0, 0, 1}, {0, 0, 5}, 0},
        {{0, 0, 1}, {0, 0, -1}, 180},  // opposite: no turn side, so not negated
        {{0, 0, 1}, {0, 1, 0}, 90},    // a turn about another axis has no sign
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CMath::GetAngle(c.a, c.b), c.degrees, 1e-3f) << c.a.x << "," << c.a.y << "," << c.a.z << " to "
                                                                 << c.b.x << "," << c.b.y << "," << c.b.z;
}

TEST(CMathTest, GetPercentage) {
    EXPECT_EQ(CMath::GetPercentage(7, 50), 3);  // 3.5 truncated
    EXPECT_EQ(CMath::GetPercentage(-7, 50), -3);  // toward zero, not down
    EXPECT_EQ(CMath::GetPercentage(250, 40), 100);
    EXPECT_EQ(CMath::GetPercentage(50000000, 80), 40000000);  // the product exceeds 32 bits
    EXPECT_FLOAT_EQ(CMath::GetPercentage(4.0f), 25.0f);
    EXPECT_EQ(CMath::GetPercentage(0.0f), HUGE_VALF);
}

}  // namespace
}  // namespace drelk
