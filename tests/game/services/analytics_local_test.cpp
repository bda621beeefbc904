// The local analytics provider: one JSON line per event in the file, the same events to the
// trace sink, and a social SDK that finishes initialising a frame later.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/services/analytics_local.h"
#include "game/services/AnalyticsService.h"
#include "platform/engine.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;

// One event as the trace sink received it. The sink gets pointers, so the parameters are kept as
// text and the value as a copy.
struct Heard {
    std::string sink, name;
    std::string params;  // dump, "" when not sent
    std::optional<double> value;
};

// Each test gets its own folder and a frozen clock, so the files can be compared as exact text.
class LocalAnalyticsTest : public ::testing::Test {
protected:
    LocalAnalyticsTest() {
        world.MakeCurrent();
        LogRing::Clear();
        // Process id and test name together keep test processes running at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() /
              ("drelk-analytics-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes leftovers of an earlier process that had the same id; old lines would be counted
        // because the provider appends.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "analytics.jsonl").string();
        // The conversion ignores its argument and returns one fixed local time, which appears in
        // the file as 2024-05-01T09:03:07.
        Clock::SetSource([] { return std::int64_t{0}; },
                         [](std::int64_t) { return LocalTime{2024, 5, 1, 9, 3, 7}; });
    }
    ~LocalAnalyticsTest() override {
        // The clock source is global and would otherwise stay frozen for the tests that follow.
        Clock::SetSource(nullptr);
        fs::remove_all(dir);
    }

    // A file that was never created gives an empty list, because the stream fails to open and the
    // loop does not run. An empty result therefore means nothing was written, whether or not the
    // file exists.
    std::vector<std::string> FileLines() const {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // A null pointer means the part was not sent: missing parameters become "" and a missing value
    // becomes an empty optional.
    void Listen(LocalAnalytics& local) {
        local.SetTraceSink([this](const std::string& sink, const std::string& name, const nlohmann::ordered_json* params,
                                  const double* value) {
            heard.push_back({sink, name, params ? params->dump() : "", value ? std::optional<double>(*value) : std::nullopt});
        });
    }

    World world;
    fs::path dir;
    std::string path;
    std::vector<Heard> heard;
};

TEST_F(LocalAnalyticsTest, EveryEventIsOneLineWithParamsAndValueOnlyWhenSent) {
    // Not installed: the events go straight to the provider's two sinks, without the game's
    // service.
    LocalAnalytics local(path);
    Listen(local);
    local.social().LogAppEvent("rate_clicked", std::nullopt, {});
    local.analytics().CustomEvent("level_start", {{"level", 3}});
    local.analytics().CustomEvent("technical", {});
    // 2.5 and 0.5 are exact in binary, so the floats print without stray digits.
    local.social().LogAppEvent("fb_mobile_initiated_checkout", 2.5f,
                               {{"fb_content_id", std::string("hero_2")}, {"fb_num_items", 1}});
    // The purchase has no event name of its own: it is written as "purchase", the currency is
    // added after the given parameters, and the amount becomes the value.
    local.social().LogPurchase(0.5f, "EUR", {{"fb_num_items", 2}});

    // The time is the last key, so this piece also closes the JSON object.
    const std::string t = R"("time":"2024-05-01T09:03:07"})";
    // Comparing text rather than parsed JSON also fixes the key order, the missing spaces, and the
    // absence of params and value when they were not sent.
    EXPECT_EQ(FileLines(), (std::vector<std::string>{
                               R"({"sink":"social","name":"rate_clicked",)" + t,
                               R"({"sink":"analytics","name":"level_start","params":{"level":3},)" + t,
                               R"({"sink":"analytics","name":"technical",)" + t,
                               R"({"sink":"social","name":"fb_mobile_initiated_checkout",)"
                               R"("params":{"fb_content_id":"hero_2","fb_num_items":1},"value":2.5,)" + t,
                               R"({"sink":"social","name":"purchase","params":{"fb_num_items":2,"currency":"EUR"},)"
                               R"("value":0.5,)" + t,
                           }));

    // Stops the test here if events are missing, since the lines below index into the list.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0].sink, "social");
    EXPECT_EQ(heard[0].params, "");
    EXPECT_FALSE(heard[0].value);
    EXPECT_EQ(heard[1].sink, "analytics");
    EXPECT_EQ(heard[1].name, "level_start");
    EXPECT_EQ(heard[1].params, R"({"level":3})");
    EXPECT_EQ(heard[2].params, "");
    EXPECT_EQ(heard[3].value, 2.5);
    EXPECT_EQ(heard[4].name, "purchase");
}

TEST_F(LocalAnalyticsTest, LinesAreAppendedToWhatAnEarlierRunWrote) {
    { LocalAnalytics(path).analytics().CustomEvent("technical", {}); }
    { LocalAnalytics(path).analytics().CustomEvent("technical", {}); }
    // Each block above creates and destroys its own provider, like two runs of the game.
    // Truncating the file on opening would leave 1 line.
    EXPECT_EQ(FileLines().size(), 2u);
}

TEST_F(LocalAnalyticsTest, AnUnwritableFileLogsOnceAndTheTraceStillHears) {
    // The folder does not exist and the provider does not create it, so the file cannot be opened.
    LocalAnalytics local((dir / "missing-folder" / "analytics.jsonl").string());
    Listen(local);
    local.analytics().CustomEvent("technical", {});
    local.analytics().CustomEvent("technical", {});
    EXPECT_EQ(heard.size(), 2u);
    // Two events failed to reach the file but only the first failure is reported, which keeps a
    // long session from flooding the log.
    EXPECT_EQ(LogRing::Lines().size(), 1u);
}

TEST_F(LocalAnalyticsTest, AsynchronousInitialisationEndsInTheNextFrame) {
    LocalAnalytics local(path);
    // Must come before Init, which otherwise completes at once.
    local.SetAsyncInit(true);
    int completions = 0;
    bool initialisedInCallback = false;
    local.social().Init(
        [&] {
            ++completions;
            // Read inside the callback to fix the order: the provider counts as initialised before
            // it reports completion, so the callback can already send events.
            initialisedInCallback = local.social().IsInitialized();
        },
        nullptr);

    EXPECT_FALSE(local.social().IsInitialized());
    EXPECT_EQ(completions, 0);
    world.Frame(1.0f / 60);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(initialisedInCallback);
    // A second frame shows that the completion fires once and is not repeated every frame.
    world.Frame(1.0f / 60);
    EXPECT_EQ(completions, 1);
}

// Runs `onStart` from its Start: frame step 3, before the frame's PreUpdate.
class StartHook : public Component {
    DRELK_COMPONENT(StartHook, Component)
public:
    // Must be set before the first frame, since calling an empty std::function throws.
    std::function<void()> onStart;
    void Start() override { onStart(); }
};

// Asked from inside a frame (a component starting during play), it still waits for the next one.
TEST_F(LocalAnalyticsTest, InitialisationAskedDuringAFrameWaitsForTheNext) {
    LocalAnalytics local(path);
    local.SetAsyncInit(true);
    int completions = 0;
    GameObject* g = world.NewObject("Starter");
    // Start runs within the first Frame below, while both captured locals are still alive.
    g->AddComponent<StartHook>()->onStart = [&] { local.social().Init([&] { ++completions; }, nullptr); };
    world.Activate(*g);
    world.Frame(1.0f / 60);
    // PreUpdate comes after Start in the same frame, so a completion that merely waited for the
    // next PreUpdate would already have arrived here.
    EXPECT_EQ(completions, 0);
    world.Frame(1.0f / 60);
    EXPECT_EQ(completions, 1);
}

// By default the local SDK is ready as soon as it is asked, so the first scene's report is kept.
TEST_F(LocalAnalyticsTest, TheServiceStartsTheInstalledProviderAndTheFirstReportsAreKept) {
    LocalAnalytics local(path);
    // From here on the static Analytics access, which the service uses, leads to this provider.
    local.Install();
    GameObject* g = world.NewObject("Analytics");
    g->AddComponent<AnalyticsService>();
    world.Activate(*g);
    AnalyticsService::Report(AnalyticsService::MENU_SCENE);
    const std::vector<std::string> lines = FileLines();
    // Activation alone produced game_start, before any frame ran, and the report that followed was
    // accepted.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["name"], "game_start");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["name"], "menu_scene");
}

TEST_F(LocalAnalyticsTest, TheServiceReportsGameStartAFrameLaterWithAnAsynchronousSdk) {
    LocalAnalytics local(path);
    local.SetAsyncInit(true);
    local.Install();
    GameObject* g = world.NewObject("Analytics");
    g->AddComponent<AnalyticsService>();
    world.Activate(*g);
    AnalyticsService::Report(AnalyticsService::MENU_SCENE);  // dropped: not initialised yet
    EXPECT_TRUE(FileLines().empty());

    world.Frame(1.0f / 60);
    AnalyticsService::Report(AnalyticsService::MENU_SCENE);
    const std::vector<std::string> lines = FileLines();
    // The early report is lost, not queued: replaying it would make three lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["name"], "game_start");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["name"], "menu_scene");
}

TEST_F(LocalAnalyticsTest, DestroyingTheProviderPutsBackTheDoNothingOnes) {
    {
        LocalAnalytics local(path);
        local.Install();
        // Compares addresses, so it proves that this very provider is installed and not one that
        // behaves alike.
        EXPECT_EQ(&Analytics::social(), &local.social());
        local.social().Init(nullptr, nullptr);
        world.Frame(1.0f / 60);
        EXPECT_TRUE(Analytics::social().IsInitialized());
    }
    EXPECT_FALSE(Analytics::social().IsInitialized());
    // Technical events do not wait for the social SDK, so this call really does go through to
    // whichever provider is installed.
    AnalyticsService::ReportToTechnical();  // reaches nothing, and nothing dangles
    EXPECT_TRUE(FileLines().empty());
}

// A pending completion of a provider destroyed before the frame does nothing.
TEST_F(LocalAnalyticsTest, ACompletionOutlivingItsProviderIsDropped) {
    // Declared outside the block so that it outlives the provider and can be checked after the
    // frame.
    int completions = 0;
    {
        LocalAnalytics local(path);
        local.SetAsyncInit(true);
        // No frame runs before the block ends, so the completion is still pending when the
        // provider is destroyed.
        local.social().Init([&] { ++completions; }, nullptr);
    }
    world.Frame(1.0f / 60);
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace drelk
