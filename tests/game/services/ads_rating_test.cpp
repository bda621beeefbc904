// The rating check and the incentive offer's clock, on an injected wall clock: the stamp
// format both ways, the first and second game over of a run, the 4-hour boundary (4 seconds in
// debug), the prompt that a due check opens, "YES" sending the player to the store page for
// good, and the free gift's once-a-day rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/screens/PopUp.h"
#include "game/services/IncentiveService.h"
#include "game/services/RateService.h"
#include "game/services/TimeStamp.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk {
namespace {

// Drives the rating prompt and the free gift from a clock that moves only when a test calls
// Advance, so waits of hours are checked to the second. TestClock installs itself as the source
// behind Clock; the services store its time as text stamps in Settings, which the tests read back
// or plant. RatingTest adds a world, a minimal dialog and a store address, and follows a prompt
// from the due check through the button press to the log line left by opening the address. The
// clock is not rewound between the cases of one test.
constexpr float kFrame = 1.0f / 60;

// A wall clock the test moves; local time is taken to be UTC.
class TestClock {
public:
    explicit TestClock(LocalTime start) {
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
        // The conversion back below adds the same offsets.
        tm.tm_year = start.year - 1900;
        tm.tm_mon = start.month - 1;
        tm.tm_mday = start.day;
        tm.tm_hour = start.hour;
        tm.tm_min = start.minute;
        tm.tm_sec = start.second;
        // timegm reads the fields as UTC, so the result does not depend on the time zone of the
        // machine running the tests.
        nowMs_ = static_cast<std::int64_t>(timegm(&tm)) * 1000;
        // Two functions are handed over together: one gives the current milliseconds, the other
        // turns milliseconds into calendar fields. The first captures this, so the source must not
        // outlive the object; the destructor takes it out.
        Clock::SetSource([this] { return nowMs_; },
                         [](std::int64_t ms) {
                             const std::time_t s = static_cast<std::time_t>(ms / 1000);
                             std::tm out{};
                             gmtime_r(&s, &out);
                             return LocalTime{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday,
                                              out.tm_hour,        out.tm_min,     out.tm_sec};
                         });
    }
    ~TestClock() { Clock::SetSource(nullptr); }
    void Advance(std::int64_t seconds) { nowMs_ += seconds * 1000; }

private:
    std::int64_t nowMs_ = 0;
};

bool Same(const LocalTime& a, const LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

TEST(TimeStampTest, StampsReadBackAsTheSameLocalTime) {
    struct Case {
        LocalTime time;
        const char* text;
    } cases[] = {
        {{2024, 3, 7, 9, 5, 1}, "2024_3_7_9_5_1"},
        {{2023, 12, 31, 23, 59, 59}, "2023_12_31_23_59_59"},
        {{2025, 1, 1, 0, 0, 0}, "2025_1_1_0_0_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeStamp::Format(c.time), c.text);
        const std::optional<LocalTime> back = TimeStamp::Parse(c.text);
        ASSERT_TRUE(back);
        EXPECT_TRUE(Same(*back, c.time));
    }
    // Each text breaks one rule: empty, five fields, seven fields, a letter, an empty field, and
    // six good fields followed by a separator.
    for (const char* bad : {"", "2024_3_7_9_5", "2024_3_7_9_5_1_2", "2024_3_x_9_5_1", "2024__7_9_5_1", "2024_3_7_9_5_1_"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TimeStamp::Parse(bad));
    }
    // Across midnight and a month end, counted on the calendar.
    EXPECT_EQ(TimeStamp::SecondsBetween({2024, 2, 29, 22, 0, 0}, {2024, 3, 1, 2, 0, 0}), 4 * 3600);
}

class RatingTest : public ::testing::Test {
protected:
    RatingTest() : clock({2024, 3, 7, 9, 5, 1}) {
        world.MakeCurrent();
        LogRing::Clear();
        Config::Clear();
        Config::Set("links.storePage", "https://store.example/drelk");
        Application::ResetForTests();
        // The counter is static and outlives a RateService, so it is reset here and again in the
        // destructor; otherwise a test could begin past its first game over.
        RateService::RATE_SHOW_COUNT = 0;
    }
    ~RatingTest() override {
        RateService::RATE_SHOW_COUNT = 0;
        Config::Clear();
    }

    RateService& Rate(bool debug = false) {
        GameObject* g = world.NewObject("Rate");
        auto* r = g->AddComponent<RateService>();
        r->debug = debug;
        world.Activate(*g);
        return *r;
    }
    // The shared dialog, as small as it can be: a canvas, the window, two buttons, the text.
    PopUp& Dialog() {
        GameObject* root = world.NewObject("PopUp");
        root->AddComponent<RectTransform>();
        auto* canvas = root->AddComponent<Canvas>();
        auto* p = root->AddComponent<PopUp>();
        p->canvas = canvas;
        p->popUpBox = world.NewObject("Box", root->transform());
        p->submit = world.NewObject("Submit", p->popUpBox->transform());
        p->cancel = world.NewObject("Cancel", p->popUpBox->transform());
        p->details = world.NewObject("Details", p->popUpBox->transform())->AddComponent<Text>();
        world.Activate(*root);
        return *p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    static int OpenedStorePage() {
        int n = 0;
        // Opening an address leaves a line in the log, and counting those lines is how a visit is
        // detected. A case that expects an exact count has to clear the log first.
        for (const LogLine& l : LogRing::Lines()) n += l.text == "open url: https://store.example/drelk" ? 1 : 0;
        return n;
    }

    // Declared before world, so it is built first and destroyed last: the injected time is in
    // place for the whole life of the world.
    TestClock clock;
    World world;
};

TEST_F(RatingTest, TheFirstGameOverNeverAsksAndLeavesTheStoreAlone) {
    RateService& rate = Rate();
    EXPECT_FALSE(rate.IsToShowDailyRating());
    EXPECT_FALSE(Settings().HasKey("DAILY_RATE_TIME"));
    EXPECT_FALSE(Settings().HasKey("ALREADY_RATED"));
}

TEST_F(RatingTest, ThePromptIsDueFourHoursAfterTheWaitStartedAndShowingItStartsTheWaitAgain) {
    struct Case {
        const char* label;
        bool debug;
        int unit;  // seconds in one "hour" of the wait
    } cases[] = {{"hours", false, 3600}, {"debug: seconds", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The stamp and the counter carry over from the previous case; without this reset the
        // debug case would not start with a first game over.
        Settings().DeleteKey("DAILY_RATE_TIME");
        RateService::RATE_SHOW_COUNT = 0;
        PopUp& dialog = Dialog();
        RateService& rate = Rate(c.debug);

        EXPECT_FALSE(rate.IsToShowDailyRating());  // first game over of the run
        EXPECT_FALSE(rate.IsToShowDailyRating());  // second: the wait starts now
        const std::string started = Settings().GetString("DAILY_RATE_TIME");
        EXPECT_EQ(started, TimeStamp::Now());

        // One second short of the limit: 14399 of 14400 seconds in the first case, 3 of 4 in
        // debug. The one-second step after it reaches the limit exactly, and the prompt is already
        // due there.
        clock.Advance(4 * c.unit - 1);
        EXPECT_FALSE(rate.IsToShowDailyRating());
        EXPECT_FALSE(dialog.canvas->enabled());
        EXPECT_EQ(Settings().GetString("DAILY_RATE_TIME"), started);  // asking never moves it

        clock.Advance(1);
        EXPECT_TRUE(rate.IsToShowDailyRating());
        EXPECT_TRUE(dialog.canvas->enabled());
        EXPECT_EQ(dialog.details->text, "Enjoying the game? Leave us a review!");
        EXPECT_TRUE(dialog.submit->activeSelf());
        EXPECT_TRUE(dialog.cancel->activeSelf());
        EXPECT_EQ(Settings().GetString("DAILY_RATE_TIME"), TimeStamp::Now());

        EXPECT_FALSE(rate.IsToShowDailyRating());  // the next game over is paced again
        clock.Advance(4 * c.unit);
        EXPECT_TRUE(rate.IsToShowDailyRating());

        DestroyImmediate(rate.gameObject());
        DestroyImmediate(dialog.gameObject());
    }
}

TEST_F(RatingTest, YesSendsThePlayerToTheStoreAndThePromptIsNeverDueAgain) {
    struct Case {
        const char* label;
        bool yes;
        int rated;
        int storeVisits;
    } cases[] = {{"YES", true, 1, 1}, {"NO", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogRing::Clear();
        Settings().DeleteKey("ALREADY_RATED");
        Settings().DeleteKey("DAILY_RATE_TIME");
        RateService::RATE_SHOW_COUNT = 0;
        PopUp& dialog = Dialog();
        RateService& rate = Rate();
        rate.IsToShowDailyRating();
        rate.IsToShowDailyRating();
        clock.Advance(4 * 3600);
        ASSERT_TRUE(rate.IsToShowDailyRating());
        Frames(30);  // opened

        if (c.yes) dialog.Submit();
        else dialog.Cancel();
        Frames(30);  // closed: the choice takes effect

        EXPECT_EQ(Settings().GetInt("ALREADY_RATED"), c.rated);
        EXPECT_EQ(OpenedStorePage(), c.storeVisits);
        // Eight hours is past the wait in both cases, so only the stored rating can hold the
        // prompt back: it stays away after YES and returns after NO.
        clock.Advance(8 * 3600);
        EXPECT_EQ(rate.IsToShowDailyRating(), !c.yes);

        DestroyImmediate(rate.gameObject());
        DestroyImmediate(dialog.gameObject());
    }
}

TEST_F(RatingTest, AFreeGiftIsOfferedAgainOnceADayHasPassed) {
    // The clock stands at 2024_3_7_9_5_1. A stamp from 9:05:02 the day before is 86399 seconds old
    // and still blocks the gift; one from 9:05:01 is 86400 seconds old and frees it, so the limit
    // itself counts as passed.
    struct Case {
        const char* label;
        std::optional<std::string> stored;  // "DAILY_OFFER_TIME" before the check (none: absent)
        bool available;
    } cases[] = {
        {"never taken", std::nullopt, true},
        {"taken 23:59:59 ago", std::string("2024_3_6_9_5_2"), false},
        {"taken a day ago", std::string("2024_3_6_9_5_1"), true},
        {"an unreadable stamp counts as none", std::string("yesterday"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.stored) Settings().SetString("DAILY_OFFER_TIME", *c.stored);
        else Settings().DeleteKey("DAILY_OFFER_TIME");
        EXPECT_EQ(IncentiveService::IsFreeGiftAvailable(), c.available);
    }

    // Replaces the unreadable stamp left by the last case with the current time, which makes the
    // gift unavailable again.
    IncentiveService::SaveCurrentTime(IncentiveService::DAILY_OFFER_TIME);
    IncentiveService::SetFlagToFirstTimeOffer();
    EXPECT_EQ(Settings().GetString("DAILY_OFFER_TIME"), "2024_3_7_9_5_1");
    EXPECT_EQ(Settings().GetInt("FIRST_TIME_OFFER"), 1);
    EXPECT_FALSE(IncentiveService::IsFreeGiftAvailable());
}

}  // namespace
}  // namespace drelk
