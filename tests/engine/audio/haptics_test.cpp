// Haptics: the accessor forwards to the installed device, and does nothing without one.
#include <gtest/gtest.h>

#include "engine/audio/haptics_fake.h"

namespace drelk {
namespace {

// Checks that Haptics::Play reaches the device in use and that the pulse shapes are usable. While
// a RecordingHaptics lives it is the device that Haptics::device() returns, and its end brings
// back the former one, so the inner braces are part of the test. The shape test needs no device,
// since it calls ShapeOf directly.
TEST(HapticsTest, PatternsGoToTheInstalledDeviceInOrderAndNowhereWithoutOne) {
    ASSERT_EQ(Haptics::device(), nullptr);
    Haptics::Play(HapticPattern::HeavyImpact);  // no device: nothing happens, nothing breaks
    {
        RecordingHaptics fake;
        EXPECT_EQ(Haptics::device(), &fake);
        Haptics::Play(HapticPattern::LightImpact);
        Haptics::Play(HapticPattern::Success);
        Haptics::Play(HapticPattern::Failure);
        EXPECT_EQ(fake.played, (std::vector<HapticPattern>{HapticPattern::LightImpact, HapticPattern::Success,
                                                            HapticPattern::Failure}));
    }
    EXPECT_EQ(Haptics::device(), nullptr) << "the fake puts back what it replaced";
}

TEST(HapticsTest, ImpactsGrowFromLightToHeavyAndEveryPatternCanBeFelt) {
    // Strength times onMs of the first pulse is the measure of an impact, so a weaker pulse counts
    // as heavier if it lasts long enough.
    const auto strength = [](HapticPattern p) { return ShapeOf(p).pulses[0].strength * ShapeOf(p).pulses[0].onMs; };
    EXPECT_LT(strength(HapticPattern::LightImpact), strength(HapticPattern::MediumImpact));
    EXPECT_LT(strength(HapticPattern::MediumImpact), strength(HapticPattern::HeavyImpact));
    for (const HapticPattern p : {HapticPattern::LightImpact, HapticPattern::MediumImpact, HapticPattern::HeavyImpact,
                                  HapticPattern::Failure, HapticPattern::Success}) {
        const HapticShape s = ShapeOf(p);
        ASSERT_GE(s.count, 1) << HapticPatternName(p);
        for (int i = 0; i < s.count; ++i) {
            EXPECT_GT(s.pulses[i].strength, 0.0f) << HapticPatternName(p);
            EXPECT_LE(s.pulses[i].strength, 1.0f) << HapticPatternName(p);
            EXPECT_GT(s.pulses[i].onMs, 0) << HapticPatternName(p);
            // With a count of 2, pulse 0 needs a gap (1 < 2) and pulse 1 must have none (2 < 2
            // fails).
            EXPECT_EQ(s.pulses[i].offMs > 0, i + 1 < s.count) << HapticPatternName(p) << ": a gap only between pulses";
        }
    }
}

}  // namespace
}  // namespace drelk
