// The app: command line, content, settings, trace, and the choice of backend (desktop window,
// or headless when asked or when there is no display).
#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/autoplay.h"
#include "app/data_lock.h"
#include "app/backends/backend.h"
#include "app/backends/desktop.h"
#include "app/backends/graphics.h"
#include "app/options.h"
#include "app/script.h"
#include "app/session.h"
#include "app/trace.h"
#include "engine/core/file_read.h"
#include "engine/core/settings_sqlite.h"
#include "engine/services/ads_local.h"
#include "engine/services/analytics_local.h"
#include "engine/services/games_local.h"
#include "engine/services/http_curl.h"
#include "engine/services/native_local.h"
#include "engine/services/purchasing_local.h"
#include "engine/services/push_local.h"
#include "engine/ui/ui_system.h"
#include "game/flow/UI.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/screen_capture.h"

namespace drelk {

namespace {

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/drelk";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/drelk";
    return "drelk-data";
}

// Where shared pictures go: the data folder's "pictures", or share.picturesDir when that stays
// inside the data folder (relative to it when relative). The user's config.json can set it, and
// must not make the game write pictures anywhere else on the disk.
std::string PicturesDir(const std::string& dataDir) {
    const std::string fallback = dataDir + "/pictures";
    const std::string asked = Config::GetString("share.picturesDir");
    if (asked.empty()) return fallback;
    const std::string at = !asked.empty() && asked.front() == '/' ? asked : dataDir + "/" + asked;
    if (StaysInside(dataDir, at)) return at;
    Debug::LogWarning("share.picturesDir '" + asked + "' is outside the data folder: pictures go to " + fallback);
    return fallback;
}

}  // namespace

int RunApp(int argc, char** argv, bool endsProcess) {
    Options opt;
    std::string error;
    if (!ParseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "drelk: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (opt.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    std::vector<ScriptEvent> script;
    if (!opt.script.empty() && !LoadScript(opt.script, script, error)) {
        std::fprintf(stderr, "drelk: bad script: %s\n", error.c_str());
        return 2;
    }

    // The data dir holds the settings store and every file the game writes.
    const std::string dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) Debug::LogWarning("cannot create the data folder " + dataDir + " (" + ec.message() + "): progress will not be saved");
    // One owner per data folder: a second game would later write its stale values over the
    // progress the first one saves.
    DataFolderLock folderLock;
    if (std::string why; !ec) {
        bool heldByAnother = false;
        if (!folderLock.Take(dataDir, why, heldByAnother)) {
            if (heldByAnother) {
                std::fprintf(stderr,
                             "drelk: the data folder %s is in use: %s; close that game first, or give this one "
                             "another --data-dir\n",
                             dataDir.c_str(), why.c_str());
                return 3;
            }
            Debug::LogWarning("data folder: " + why);
        }
    }

    // The backends own the GL context the renderer (a system of the world) draws with, so they
    // are declared before the session and outlive its world.
    std::unique_ptr<DesktopBackend> desktop;
    std::unique_ptr<HeadlessPicture> picture;
    Session session;
    // A run that follows another in this process starts as a fresh app would; before anything
    // below subscribes to the game's events.
    const std::uint64_t seed = opt.seed ? *opt.seed
                                        : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    ResetGameProcess(seed);
    Trace trace(opt.trace, stdout, session.world());
    std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open(dataDir + "/settings.db");
    session.UseSettings(store.get());
    // Both analytics sinks append to a file in the data dir; the trace shows every event.
    LocalAnalytics analytics(dataDir + "/analytics.jsonl");
    analytics.SetTraceSink([&trace](const std::string& sink, const std::string& name,
                                    const nlohmann::ordered_json* params, const double* value) {
        nlohmann::ordered_json fields;
        fields["name"] = name;
        if (params) fields["params"] = *params;
        if (value) fields["value"] = *value;
        trace.Event(sink, std::move(fields));
    });
    analytics.Install();
    // Every page that becomes current shows in the trace.
    const EventConnection pages = UI::pageChanged().Subscribe([&trace](const std::string& name) {
        nlohmann::ordered_json fields;
        fields["name"] = name;
        trace.Event("page", std::move(fields));
    });

    const std::string contentDir = opt.contentDir.empty() ? DefaultContentDir(argv[0]) : opt.contentDir;
    std::vector<std::string> errors;
    // The same load as the content checker's: scene 0 and the shipped config.json included.
    if (!session.LoadGameContent(contentDir, errors)) {
        std::fprintf(stderr, "drelk: the content in %s was refused:\n", contentDir.c_str());
        for (const std::string& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
        return 1;
    }
    // Only the shipped configuration may name another scheme for links (the store's own).
    if (const std::string scheme = Config::GetString("links.storeScheme"); !scheme.empty()) Application::AllowUrlScheme(scheme);

    // Configuration: the user's override in the data dir, on top of the shipped file (which the
    // content load read and checked: a broken one stops the game there). A broken override is
    // named and left out, so the game still starts on the shipped values.
    {
        const std::string file = dataDir + "/config.json";
        std::string text;
        std::string why;
        if (ReadWholeFile(file, text) && !Config::Merge(text, &why))
            Debug::LogWarning("config: " + file + " is " + why + "; it is ignored and the defaults apply");
    }

    // The outside services: HTTP, push, games services and the native plugin, all local.
    CurlHttpClient http;
    Http::SetClient(&http);
    LocalPushSdk push(dataDir + "/push.jsonl");
    push.Install();
    LocalGamesPlatform games(dataDir + "/games.json");
    games.SetSignInAnswer(Config::GetString("games.signIn", "accept") == "accept");
    // The achievements screen lists the game's score achievements, locked ones too.
    for (const int score : {5, 50, 75, 100, 200, 500, 1000}) {
        const std::string id = Config::GetString("games.achievements." + std::to_string(score));
        if (!id.empty()) games.ListAchievement(id, "SCORE " + std::to_string(score));
    }
    games.Install();
    LocalNativePlugin native(PicturesDir(dataDir));
    if (const auto answer = LocalNativePlugin::ParseAnswer(Config::GetString("native.permission", "granted"))) {
        native.SetPermissionAnswer(*answer);
    }
    native.Install();

    // The sandbox store: a confirm dialog for real-money products unless --store answers.
    LocalPurchasing::Mode storeMode = LocalPurchasing::Mode::Ask;
    if (!opt.store.empty()) (void)LocalPurchasing::ParseMode(opt.store, storeMode);  // checked by ParseOptions
    LocalPurchasing purchasing(storeMode);
    purchasing.Install();

    World& world = session.world();
    world.time.targetFrameRate = opt.fps;
    session.input().screenWidth = opt.width;
    session.input().screenHeight = opt.height;
    if (opt.level) {
        const int n = *opt.level;
        store->SetInt("LEVEL_KEY", n);
        store->SetInt("NEXT_BOSS_KEY", (n - 1) / 4 + 1);
    }

    // The backend: the window unless --headless or there is no display; its GL context exists
    // before the scene is built.
    RunPlan plan;
    plan.frames = opt.frames;
    plan.seconds = opt.seconds;
    plan.fps = opt.fps;
    plan.width = opt.width;
    plan.height = opt.height;
    plan.screenshot = opt.screenshot;
    bool screenshotWritten = false;
    plan.screenshotWritten = &screenshotWritten;
    if (!opt.headless) {
        std::string why;
        desktop = DesktopBackend::Open(world, opt.sizeGiven ? opt.width : 540, opt.sizeGiven ? opt.height : 960, why);
        if (!desktop) std::fprintf(stderr, "drelk: no window: %s; running headless\n", why.c_str());
    }
    if (!desktop && !opt.screenshot.empty()) {
        std::string why;
        picture = HeadlessPicture::Create(world, opt.width, opt.height, why);
        if (!picture) Debug::LogError("--screenshot: " + why + "; no picture is written");
    }

    // Screen captures (the share button's screenshot) read the game's real picture. The window
    // draws the current frame into its own framebuffer. Headless runs have no GL until a frame
    // is wanted: the off-screen context is made the first time the game captures the screen,
    // so runs that never share (soak, autoplay, most tests) never pay for GL or need EGL.
    bool pictureFailed = false;
    if (desktop) {
        ScreenCapture::SetReader([&desktop](int& w, int& h, std::vector<std::uint8_t>& rgba) {
            return desktop->ReadPicture(w, h, rgba);
        });
    } else {
        ScreenCapture::SetReader([&picture, &pictureFailed, &world, &opt](int& w, int& h, std::vector<std::uint8_t>& rgba) {
            if (!picture && !pictureFailed) {
                std::string why;
                picture = HeadlessPicture::Create(world, opt.width, opt.height, why);
                pictureFailed = !picture;
                if (pictureFailed) Debug::LogError("screen capture: " + why + "; captures read black");
            }
            if (!picture) return false;
            std::string why;
            if (!picture->RenderAndRead(rgba, why)) {
                Debug::LogError("screen capture: " + why);
                return false;
            }
            w = picture->width();
            h = picture->height();
            return true;
        });
    }

    // House ads: --ads says whether they load; without a window nobody can tap a full-screen ad
    // closed, so there it plays to its end and closes by itself.
    LocalAds::Mode adsMode = LocalAds::Mode::Ready;
    (void)LocalAds::ParseMode(opt.ads, adsMode);  // checked by ParseOptions
    LocalAds ads(LocalAds::Options{adsMode, /*playsByItself=*/!desktop});
    ads.Install();

    // Headless frames run as fast as the CPU allows, so the wall clock would race ahead of (or
    // lag behind) the game on a faster or busier machine, and whatever reads it (the combo window,
    // time stamps) would make one seed and one script play differently from run to run. There the
    // clock starts at the real time and moves with the game's unscaled time.
    struct ClockReset {
        bool active = false;
        ~ClockReset() {
            if (active) Clock::SetSource(nullptr);
        }
    } clockReset;
    if (!desktop) {
        const std::int64_t startMs = Clock::NowMs();
        Clock::SetSource([startMs, &world] {
            return startMs + static_cast<std::int64_t>(static_cast<double>(world.time.unscaledTime) * 1000.0 + 0.5);
        });
        clockReset.active = true;
    }

    std::unique_ptr<AutoPlayer> autoplayer;
    if (opt.autoplay) {
        autoplayer = std::make_unique<AutoPlayer>(world);
        session.SetInputSource([&autoplayer](double elapsed, InputState& in) { autoplayer->Apply(elapsed, in); });
    }

    session.StartScene();

    // A scripted click lands on the centre of the first active UI object of that name.
    ScriptPlayer player(std::move(script),
                        [&world](const std::string& name, Vector2& at) { return UiClickPoint(world, name, at); });
    const long frames = desktop ? desktop->Run(session, player, plan) : RunHeadless(session, player, plan, picture.get());
    trace.Exit(*store, frames);
    ScreenCapture::SetReader({});
    Http::SetClient(nullptr);
    int code = 0;
    if (!opt.screenshot.empty() && !screenshotWritten) {
        // The reason is in the log line above; a missing picture must not pass for a good run.
        std::fprintf(stderr, "drelk: --screenshot: no picture was written to %s\n", opt.screenshot.c_str());
        code = 1;
    }
    if (endsProcess) {
        // Once the store is closed nothing is owed to disk (analytics lines and the trace are
        // written as they happen); freeing the scene and the content would be a good part of
        // the run's start-up-to-exit time.
        store.reset();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace drelk
