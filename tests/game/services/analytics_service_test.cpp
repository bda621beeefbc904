// The analytics service: what each report sends to which SDK (names, parameter kinds, values),
// that social events wait for an initialised SDK, and the social SDK's start-up path.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/analytics_fake.h"
#include "game/services/AnalyticsService.h"
#include "platform/engine.h"

namespace drelk {
namespace {

using Call = FakeAnalyticsCall;

// One report and the exact calls it must cause. The test for an uninitialised SDK derives its own
// expectation from the same list.
struct ReportCase {
    const char* label;
    std::function<void()> report;
    std::vector<Call> expected;  // with the social SDK initialised
};

// An event without a value expects an empty optional, which differs from a value of 0.
Call Social(std::string name, AnalyticsParams params = {}, std::optional<float> value = std::nullopt) {
    return {"social", "event", std::move(name), std::move(params), value};
}
Call Event(std::string name, AnalyticsParams params = {}) { return {"analytics", "event", std::move(name), std::move(params), std::nullopt}; }
// A flush is recorded as a call of its own with an empty name, so its place after the event is
// checked as well.
Call Flush() { return {"analytics", "flush", "", {}, std::nullopt}; }

std::vector<ReportCase> ReportCases() {
    using A = AnalyticsService;
    // Prices go in as double and are expected as float: 0.99 must arrive as 0.99f, which is not
    // equal to the double 0.99. The payment flag becomes the int 1 or 0. A purchase is recorded
    // with its currency, here EUR, in the name field.
    return {
        {"Report is ReportToSocial", [] { A::Report(A::RATE_CLICKED); }, {Social("rate_clicked")}},
        {"ReportToSocial", [] { A::ReportToSocial(A::MENU_SCENE); }, {Social("menu_scene")}},
        {"the purchase-page video sends the offered name",
         [] { A::Report(A::COIN_VIDEO_OFFERED_FROM_PURCHASE_PAGE); },
         {Social("coin_video_offered_from_purchase_page")}},
        {"ReportToAnalytics then flush",
         [] { A::ReportToAnalytics("custom", {{"where", std::string("shop")}, {"count", 2}}); },
         {Event("custom", {{"where", std::string("shop")}, {"count", 2}}), Flush()}},
        {"level start with the level as an int", [] { A::ReportLevelStarted(3); },
         {Event("level_start", {{"level", 3}}), Flush()}},
        {"level finish with the level as an int", [] { A::ReportLevelAchieved(12); },
         {Event("level_finish", {{"level", 12}}), Flush()}},
        {"technical has no parameters", [] { A::ReportToTechnical(); }, {Event("technical"), Flush()}},
        {"level achieved carries the level text", [] { A::LogAchievedLevelEvent("level 5"); },
         {Social("fb_mobile_level_achieved", {{"fb_level", std::string("level 5")}})}},
        {"checkout: float value, int count and flag",
         [] { A::LogInitiatedCheckoutEvent("hero_2", "character", 1, true, "USD", 0.99); },
         {Social("fb_mobile_initiated_checkout",
                 {{"fb_content_id", std::string("hero_2")},
                  {"fb_content_type", std::string("character")},
                  {"fb_num_items", 1},
                  {"fb_payment_info_available", 1},
                  {"fb_currency", std::string("USD")}},
                 0.99f)}},
        {"checkout without payment info sends 0",
         [] { A::LogInitiatedCheckoutEvent("coins_s", "coins", 3, false, "EUR", 2.5); },
         {Social("fb_mobile_initiated_checkout",
                 {{"fb_content_id", std::string("coins_s")},
                  {"fb_content_type", std::string("coins")},
                  {"fb_num_items", 3},
                  {"fb_payment_info_available", 0},
                  {"fb_currency", std::string("EUR")}},
                 2.5f)}},
        {"purchase through the purchase log",
         [] { A::LogPurchasedEvent(2, "coins", "coins_l", "EUR", 1.99); },
         {{"social", "purchase", "EUR",
           {{"fb_num_items", 2},
            {"fb_content_type", std::string("coins")},
            {"fb_content_id", std::string("coins_l")},
            {"fb_currency", std::string("EUR")}},
           1.99f}}},
        {"level progress sends nothing", [] { A::LevelProgress(4); }, {}},
    };
}

// The assertion on the size leaves only this helper, so the caller's loop goes on to the next
// case. It also keeps the indexing below within both lists.
void ExpectCalls(const std::vector<Call>& actual, const std::vector<Call>& expected, const char* label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::string(label) + ", call " + std::to_string(i) + " " + expected[i].Short());
        EXPECT_EQ(actual[i].sink, expected[i].sink);
        EXPECT_EQ(actual[i].what, expected[i].what);
        EXPECT_EQ(actual[i].name, expected[i].name);
        // Variant equality: an int parameter sent as a double (or text) fails here.
        EXPECT_TRUE(actual[i].params == expected[i].params);
        // Exact comparison, with no tolerance, because the same conversion to float is expected on
        // both sides.
        EXPECT_EQ(actual[i].value, expected[i].value);
    }
}

class AnalyticsServiceTest : public ::testing::Test {
protected:
    AnalyticsServiceTest() {
        world.MakeCurrent();
        LogRing::Clear();
    }

    // The service on a fresh scene object: its Awake starts the social SDK.
    void StartService() {
        GameObject* g = world.NewObject("Analytics");
        g->AddComponent<AnalyticsService>();
        world.Activate(*g);
    }

    // Matches whole lines, so text added around the message would make the count 0.
    static int LinesSaying(std::string_view text) {
        int n = 0;
        for (const LogLine& l : LogRing::Lines()) n += l.text == text;
        return n;
    }

    World world;
    FakeAnalytics fake;
};

TEST_F(AnalyticsServiceTest, EachReportSendsItsEventToItsSdk) {
    // Set directly on the fake, with no service object in the scene: the reports are static and
    // need only an initialised SDK.
    fake.social.initialized = true;
    for (const ReportCase& c : ReportCases()) {
        // The fake keeps recording across cases, so each one starts with an empty list.
        fake.calls.clear();
        c.report();
        ExpectCalls(fake.calls, c.expected, c.label);
    }
}

TEST_F(AnalyticsServiceTest, BeforeTheSocialSdkIsInitialisedOnlyAnalyticsEventsGoOut) {
    fake.social.initialized = false;
    for (const ReportCase& c : ReportCases()) {
        fake.calls.clear();
        c.report();
        std::vector<Call> expected;
        // Keeps what goes to the analytics sink, in order. Level start keeps its event and flush,
        // while rate_clicked is left with nothing to expect.
        for (const Call& e : c.expected)
            if (e.sink == "analytics") expected.push_back(e);
        ExpectCalls(fake.calls, expected, c.label);
    }
    // Dropped social events leave no trace in the log, in any of the cases.
    EXPECT_TRUE(LogRing::Lines().empty());
}

struct StartCase {
    const char* label;
    bool initialisedAlready;
    // Three states in one field: an empty optional means no answer, while a held false is an
    // answer that says the start failed.
    std::optional<bool> initSucceeds;  // none: the SDK never answers
    // Calls in order, each written as sink:name.
    std::vector<std::string> expected;
    int failureLines;
};

TEST_F(AnalyticsServiceTest, StartingTheSocialSdk) {
    const StartCase cases[] = {
        {"already initialised: activate only", true, std::nullopt, {"social:activate"}, 0},
        {"initialised later: activate, then game_start", false, true,
         {"social:init", "social:activate", "social:game_start"}, 0},
        {"failed: one log line, no game_start", false, false, {"social:init"}, 1},
        {"no answer yet: nothing but init", false, std::nullopt, {"social:init"}, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.label);
        fake.calls.clear();
        // The fake is shared by all cases, so the state and the stored completion of the previous
        // one are replaced. This must happen before StartService(), because the service looks at
        // the initialised state as it wakes.
        fake.social.initialized = c.initialisedAlready;
        fake.social.onInitComplete = nullptr;
        LogRing::Clear();

        StartService();
        // The condition asks whether there is an answer, not whether it is positive; the failed
        // case also gets here and passes false.
        if (c.initSucceeds) fake.social.CompleteInit(*c.initSucceeds);

        EXPECT_EQ(fake.Names(), c.expected);
        EXPECT_EQ(LinesSaying(AnalyticsService::kSocialInitFailed), c.failureLines);
        // The total equals the expected failure lines, so no other message may appear, not even on
        // success.
        EXPECT_EQ(static_cast<int>(LogRing::Lines().size()), c.failureLines);
    }
}

TEST_F(AnalyticsServiceTest, TheSdkCoveringTheGameNeitherPausesNorReports) {
    StartService();
    fake.social.CompleteInit(true);
    fake.calls.clear();
    // Makes sure the service registered its callback; otherwise the calls below would show
    // nothing.
    ASSERT_TRUE(fake.social.onHideApp);

    // Both values are tried, and neither may touch the time scale, send an event or write to the
    // log.
    fake.social.HideApp(false);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    fake.social.HideApp(true);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(LogRing::Lines().empty());
}

TEST_F(AnalyticsServiceTest, ContentReportsByTheReportOperation) {
    // With the SDK already initialised, starting the service sends only its activation, which the
    // clear below removes.
    fake.social.initialized = true;
    StartService();
    fake.calls.clear();

    GameObject* g = FindGameObject("Analytics");
    ASSERT_NE(g, nullptr);
    // The operation is found by its text name, so renaming it would break content that calls it.
    // The result 1 means that one receiver handled the message.
    EXPECT_EQ(g->SendMessage("Report", Arg::String("share_button_clicked")), 1);
    // The string argument arrives unchanged as the event name, by the same route as a direct
    // Report call.
    EXPECT_EQ(fake.Names(), (std::vector<std::string>{"social:share_button_clicked"}));
}

}  // namespace
}  // namespace drelk
