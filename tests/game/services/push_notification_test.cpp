// Push notifications: the SDK set-up at the game start, which notifications become the game's
// event, posts through the SDK, and the POST to the maker's endpoint as the caller's sequence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/http_fake.h"
#include "engine/services/push_fake.h"
#include "engine/services/push_local.h"
#include "game/services/PushNotification.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk {
namespace {

// Frame step handed to World::Frame; a fixed step keeps the frame counts below independent of how
// fast the test runs.
constexpr float kFrame = 1.0f / 60;

// Starts sequences on behalf of a test.
class Runner : public Component {
    DRELK_COMPONENT(Runner, Component)
};

// Puts one PushNotification and a Runner on the same activated object and collects what the event
// delivers in heard. No frame runs here, so a test can put its SDK in place before the component's
// first frame.
class PushTest : public ::testing::Test {
protected:
    PushTest() {
        world.MakeCurrent();
        LogRing::Clear();
        Config::Set("push.endpoint", "https://push.test.invalid");
        Config::Set("app.identifier", "com.morvanta.stavel.drelk");
        GameObject* g = world.NewObject("Push");
        push = g->AddComponent<PushNotification>();
        // Set before Activate, so the id is there by the time the first frame hands it to the SDK.
        push->appId = "app-42";
        runner = g->AddComponent<Runner>();
        world.Activate(*g);
        heardConnection = PushNotification::OnNotificationRecieved().Subscribe(
            [this](const PushAdditionalData& data, const std::string& message) { heard.push_back({data, message}); });
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    struct Heard {
        PushAdditionalData data;
        std::string message;
        // Lets EXPECT_EQ compare whole vectors of Heard, so content, number and order of the
        // events are checked together.
        bool operator==(const Heard&) const = default;
    };
    World world;
    PushNotification* push = nullptr;
    Runner* runner = nullptr;
    std::vector<Heard> heard;
    // Declared after heard and therefore destroyed before it, as members go in reverse order; the
    // callback writes to that vector through this.
    EventConnection heardConnection;
};

TEST_F(PushTest, TheFirstFrameRegistersWithTheSdkAndKeepsForegroundArrivalsOffTheSystemDisplay) {
    // Must exist before the first frame, because the set-up calls are made during that frame.
    FakePushSdk sdk;
    Frames(1);
    // The whole list is compared, so a handler registered after "end", or a repeated step, fails
    // the test.
    EXPECT_EQ(sdk.setUp, (std::vector<std::string>{"start", "received", "opened", "end", "focus"}));
    EXPECT_EQ(sdk.appId, "app-42");
    EXPECT_EQ(sdk.senderProjectNumber, "");
    EXPECT_EQ(sdk.inFocus, PushInFocusDisplay::None);
}

TEST_F(PushTest, OnlyNotificationsWithAdditionalDataRaiseTheEventOnceEach) {
    FakePushSdk sdk;
    Frames(1);
    // Body and title are the same in the four cases; only the data and the route, arrival or
    // opening, differ. The expected message is the body, not the title.
    struct Case {
        const char* label;
        bool opened;
        PushAdditionalData data;
        std::vector<Heard> expected;
    } cases[] = {
        {"arrived with data", false, {{"gift", "50"}}, {{{{"gift", "50"}}, "Your gift"}}},
        {"opened with data", true, {{"level", "7"}, {"gift", "5"}}, {{{{"level", "7"}, {"gift", "5"}}, "Your gift"}}},
        {"arrived without data", false, {}, {}},
        {"opened without data", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture's list outlives a case, so without this the events of one case would count
        // in the next.
        heard.clear();
        PushPayload payload;
        payload.body = "Your gift";
        payload.title = "Drelk";
        payload.additionalData = c.data;
        if (c.opened) sdk.OpenNotification(payload);
        else sdk.Arrive(payload);
        EXPECT_EQ(heard, c.expected);
    }

    heardConnection.Reset();  // nobody listening: nothing to raise, nothing breaks
    // The payload carries data and would raise the event if the handler were still subscribed.
    sdk.Arrive({"", "", "x", {{"k", "v"}}});
    // The last case expects no event and leaves heard empty, so an entry here could only come from
    // the arrival after Reset.
    EXPECT_TRUE(heard.empty());
}

TEST_F(PushTest, PostingThroughTheSdkAddressesExactlyOneUserAndReportsItsAnswer) {
    FakePushSdk sdk;
    std::vector<bool> answers;
    const std::map<std::string, std::string> content = {{"en", "Come back!"}, {"de", "Komm zurueck!"}};
    // Both posts go out before either is answered, which shows that an answer finds its own
    // callback.
    PushNotification::SendNotification("friend-7", content, [&](bool ok) { answers.push_back(ok); });
    PushNotification::SendNotification("friend-8", content, [&](bool ok) { answers.push_back(ok); });
    // ASSERT, not EXPECT: the lines below index posts and must not run on a shorter list.
    ASSERT_EQ(sdk.posts.size(), 2u);

    const PushNotificationMap& n = sdk.posts[0].notification;
    // Exactly two entries: the recipients and the texts checked below, and no further addressing
    // field.
    EXPECT_EQ(n.size(), 2u);
    EXPECT_EQ(std::get<std::vector<std::string>>(n.at("include_external_user_ids")), std::vector<std::string>{"friend-7"});
    // The extra parentheses keep the comma inside the map's template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((std::get<std::map<std::string, std::string>>(n.at("contents"))), content);

    EXPECT_TRUE(answers.empty());  // the SDK answers later
    sdk.posts[0].onSuccess({{"id", "1"}});
    sdk.posts[1].onFailure({{"errors", "no such user"}});
    // One true from the success callback, then one false from the failure callback, in the order
    // they were called.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(PushTest, TheEndpointPostWaitsAcrossFramesAndTurnsTheOutcomeIntoOneAnswer) {
    struct Case {
        const char* label;
        // Ends request 0 in the way the case describes; the test calls it while the sequence is
        // waiting.
        std::function<void(FakeHttpClient&)> end;
        bool answer;
        std::vector<std::string> log;
    } cases[] = {
        {"200", [](FakeHttpClient& h) { h.Finish(0, 200, "whatever the server says"); }, true, {}},
        {"500", [](FakeHttpClient& h) { h.Finish(0, 500, "", "HTTP/1.1 500 Internal Server Error"); }, false,
         {"HTTP/1.1 500 Internal Server Error"}},
        {"no network", [](FakeHttpClient& h) { h.Fail(0, "Could not resolve host"); }, false, {"Could not resolve host"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogRing::Clear();
        // A new client per case, so the request under test has index 0 both in sent and in Finish
        // or Fail.
        FakeHttpClient http;
        std::vector<bool> answers;
        // Starting the sequence already sends the request: the next check finds it before any
        // frame has run.
        runner->StartSequence(PushNotification::SendNotification("friend-7", "gift", "50", "A gift \"for\" you",
                                                                  [&](bool ok) { answers.push_back(ok); }));
        ASSERT_EQ(http.sent.size(), 1u);
        const HttpRequest& r = http.sent[0].request;
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.url, "https://push.test.invalid/PushNotification/send");
        EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
        // Compared byte for byte, so the field order counts too. The raw string shows the quotes
        // around for with their JSON backslashes, and buildId is the configured app.identifier.
        EXPECT_EQ(r.body, R"({"buildId":"com.morvanta.stavel.drelk","userId":"friend-7","key":"gift","value":"50",)"
                          R"("message":"A gift \"for\" you"})");

        Frames(3);
        EXPECT_TRUE(answers.empty());  // still in flight
        c.end(http);
        Frames(3);
        // A single entry after three more frames: the outcome is reported once, not again on later
        // frames.
        EXPECT_EQ(answers, std::vector<bool>{c.answer});
        // Only the texts are compared. Success has to leave the log empty, and a failure leaves
        // just its error text.
        std::vector<std::string> log;
        for (const LogLine& l : LogRing::Lines()) log.push_back(l.text);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(PushTest, TheLocalSdkDeliversAPostToThisDeviceBackToTheGame) {
    LocalPushSdk sdk;
    // Installed before the frame below, so that the component's set-up reaches this SDK.
    sdk.Install();
    Frames(1);  // Init
    PushNotification::SetUserId("me");
    EXPECT_EQ(sdk.externalUserId(), "me");

    std::vector<bool> answers;
    PushNotification::SendNotification("me", {{"en", "Hello me"}}, [&](bool ok) { answers.push_back(ok); });
    PushNotification::SendNotification("me", {}, [&](bool ok) { answers.push_back(ok); });  // nothing to say
    Frames(2);
    // The second post has an empty content map and is answered with false, while the first
    // succeeds; both answers are in after two frames.
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_TRUE(heard.empty());  // arrived, but without data

    PushPayload withData;
    withData.body = "Hello me";
    withData.additionalData = {{"gift", "50"}};
    sdk.Receive(withData);
    sdk.Open(withData);
    Frames(2);
    // Receiving and opening the same payload are two separate events, so the same entry is
    // expected twice.
    EXPECT_EQ(heard, (std::vector<Heard>{{{{"gift", "50"}}, "Hello me"}, {{{"gift", "50"}}, "Hello me"}}));
}

}  // namespace
}  // namespace drelk
