// The waits kept as time stamps (the daily free gift, the rating prompt) when the player changes
// the device's clock or time zone, and stamps edited to values no calendar has: a zone change
// moves nothing, a clock set back never locks a wait out nor ends it early, and a stamp out of
// range reads as none.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "engine/core/world.h"
#include "game/services/IncentiveService.h"
#include "game/services/RateService.h"
#include "game/services/TimeStamp.h"
#include "platform/engine.h"

namespace drelk {
namespace {

constexpr std::int64_t kHour = 3600LL * 1000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kStart = 1709802301000;  // 2024-03-07 09:05:01 UTC

class ClockChangesTest : public ::testing::Test {
protected:
    ClockChangesTest() {
        world.MakeCurrent();
        LogRing::Clear();
        // The device's zone is whatever the test says; the game must not care.
        Clock::SetSource([this] { return nowMs; }, [this](std::int64_t ms) { return Shifted(ms + zoneMs); });
        RateService::RATE_SHOW_COUNT = 0;
    }
    ~ClockChangesTest() override {
        Clock::SetSource(nullptr);
        RateService::RATE_SHOW_COUNT = 0;
    }
    // Local time of `ms` in a zone `zoneMs` ahead of UTC.
    static LocalTime Shifted(std::int64_t ms) {
        const std::time_t s = static_cast<std::time_t>(ms / 1000);
        std::tm t{};
        gmtime_r(&s, &t);
        return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    }
    static void TakeGift() {
        IncentiveService::SaveCurrentTime(IncentiveService::DAILY_OFFER_TIME);
        IncentiveService::SetFlagToFirstTimeOffer();
    }

    std::int64_t nowMs = kStart;
    std::int64_t zoneMs = 0;
    World world;
};

TEST_F(ClockChangesTest, StampsAreUtcWhateverTheDevicesZone) {
    zoneMs = 10 * kHour;
    EXPECT_EQ(TimeStamp::Now(), "2024_3_7_9_5_1");
    TakeGift();
    // Flying ten hours back in zones: the same moment, so still the same day's gift.
    zoneMs = 0;
    nowMs += kHour;
    EXPECT_FALSE(IncentiveService::IsFreeGiftAvailable());
    nowMs = kStart + kDay;
    EXPECT_TRUE(IncentiveService::IsFreeGiftAvailable());
}

// A gift taken, then the clock moved; when is the next one there, in real time since the gift?
TEST_F(ClockChangesTest, AClockSetBackNeitherLocksTheGiftOutNorGivesOneEarly) {
    struct Case {
        const char* what;
        std::int64_t takenAt;        // the clock when the gift was taken (kStart is the real time)
        std::int64_t firstLook;      // the real time of the next look, from kStart
        bool availableThen;
        std::int64_t availableFrom;  // real time from kStart when the next gift is there again
    } cases[] = {
        {"no change", kStart, kHour, false, kDay},
        {"taken a week ahead, then the clock set right", kStart + 7 * kDay, kHour, false, kHour + kDay},
        {"taken two minutes ahead (a drifting clock)", kStart + 2 * 60 * 1000, kHour, false, kDay + 2 * 60 * 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings().DeleteKey(IncentiveService::DAILY_OFFER_TIME);
        nowMs = c.takenAt;
        TakeGift();
        nowMs = kStart + c.firstLook;
        EXPECT_EQ(IncentiveService::IsFreeGiftAvailable(), c.availableThen);
        nowMs = kStart + c.availableFrom - 1000;
        EXPECT_FALSE(IncentiveService::IsFreeGiftAvailable()) << "a second early";
        nowMs = kStart + c.availableFrom;
        EXPECT_TRUE(IncentiveService::IsFreeGiftAvailable());
    }
}

TEST_F(ClockChangesTest, TheRatingWaitRestartsFromNowWhenTheClockWasSetBack) {
    GameObject* g = world.NewObject("Rate");
    RateService* rate = g->AddComponent<RateService>();
    world.Activate(*g);
    nowMs = kStart + 30 * kDay;  // the wait started on a clock a month ahead
    rate->IsToShowDailyRating();
    rate->IsToShowDailyRating();
    ASSERT_FALSE(Settings().GetString(RateService::DAILY_RATE_TIME).empty());
    nowMs = kStart;
    EXPECT_FALSE(rate->IsToShowDailyRating());
    EXPECT_EQ(Settings().GetString(RateService::DAILY_RATE_TIME), "2024_3_7_9_5_1") << "the wait starts again now";
    nowMs = kStart + 4 * kHour;
    EXPECT_TRUE(rate->IsToShowDailyRating()) << "four real hours later, not a month";
}

TEST_F(ClockChangesTest, AStampWithAPartOutOfItsRangeReadsAsNone) {
    for (const char* bad : {"2024_13_1_0_0_0", "2024_0_1_0_0_0", "2023_2_29_0_0_0", "2024_4_31_0_0_0",
                            "2024_3_7_24_0_0", "2024_3_7_9_60_0", "2024_3_7_9_5_61", "1969_12_31_23_59_59",
                            "10000_1_1_0_0_0", "2147483647_2147483647_2147483647_2147483647_2147483647_2147483647",
                            "-2147483648_-2147483648_-2147483648_-2147483648_-2147483648_-2147483648"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TimeStamp::Parse(bad));
        Settings().SetString(IncentiveService::DAILY_OFFER_TIME, bad);
        EXPECT_FALSE(TimeStamp::SecondsSinceStored(IncentiveService::DAILY_OFFER_TIME));
        EXPECT_TRUE(IncentiveService::IsFreeGiftAvailable());
    }
    EXPECT_TRUE(TimeStamp::Parse("2024_2_29_23_59_60")) << "a leap day and a leap second are real";
}

}  // namespace
}  // namespace drelk
