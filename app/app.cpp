// The app: command line, content, settings, trace, and the choice of backend (desktop window,
// or headless when asked or when there is no display). Start-up is a list of named steps
// (startup.h) run back to back; the run itself is the backend's loop.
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
#include "app/services.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/trace.h"
#include "engine/core/settings_sqlite.h"
#include "engine/services/http_curl.h"
#include "engine/ui/ui_system.h"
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

// Headless frames run as fast as the CPU allows, so the wall clock would race ahead of (or lag
// behind) the game on a faster or busier machine, and whatever reads it (the combo window, time
// stamps) would make one seed and one script play differently from run to run. There the clock
// starts at the real time and moves with the game's unscaled time; this puts the real one back.
struct ClockReset {
    bool active = false;
    ~ClockReset() {
        if (active) Clock::SetSource(nullptr);
    }
};

// One desktop run: what the start-up steps make, declared in the order it must outlive each
// other (torn down from the bottom).
struct DesktopRun {
    int argc = 0;
    char** argv = nullptr;
    int exitCode = 0;
    Options opt;
    std::vector<ScriptEvent> script;
    std::string dataDir;
    bool dataDirMade = false;
    // One owner per data folder: a second game would later write its stale values over the
    // progress the first one saves.
    DataFolderLock folderLock;
    // The backends own the GL context the renderer (a system of the world) draws with, so they
    // are declared before the session and outlive its world.
    std::unique_ptr<DesktopBackend> desktop;
    std::unique_ptr<HeadlessPicture> picture;
    bool pictureFailed = false;
    Session session;
    std::unique_ptr<Trace> trace;
    std::unique_ptr<SqliteSettingsStore> store;
    std::unique_ptr<CurlHttpClient> http;
    AppServices services;
    ClockReset clockReset;
    std::unique_ptr<AutoPlayer> autoplayer;

    // --- the start-up steps, in the order they run ---

    StartupSteps::Status ReadCommandLine() {
        std::string error;
        if (!ParseOptions(argc, argv, opt, error)) {
            std::fprintf(stderr, "drelk: %s\n%s", error.c_str(), UsageText());
            return Stop(2);
        }
        if (opt.help) {
            std::fputs(UsageText(), stdout);
            return Stop(0);
        }
        if (!opt.script.empty() && !LoadScript(opt.script, script, error)) {
            std::fprintf(stderr, "drelk: bad script: %s\n", error.c_str());
            return Stop(2);
        }
        return StartupSteps::Next;
    }

    // The data dir holds the settings store and every file the game writes.
    StartupSteps::Status OpenDataFolder() {
        dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        if (ec) {
            Debug::LogWarning("cannot create the data folder " + dataDir + " (" + ec.message() + "): progress will not be saved");
            return StartupSteps::Next;
        }
        std::string why;
        bool heldByAnother = false;
        if (!folderLock.Take(dataDir, why, heldByAnother)) {
            if (heldByAnother) {
                std::fprintf(stderr,
                             "drelk: the data folder %s is in use: %s; close that game first, or give this one "
                             "another --data-dir\n",
                             dataDir.c_str(), why.c_str());
                return Stop(3);
            }
            Debug::LogWarning("data folder: " + why);
        }
        return StartupSteps::Next;
    }

    // A run that follows another in this process starts as a fresh app would; before anything
    // below subscribes to the game's events. Then the trace, the settings store and the
    // analytics, which hear everything from the content load on.
    StartupSteps::Status OpenSettings() {
        const std::uint64_t seed = opt.seed ? *opt.seed
                                            : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        ResetGameProcess(seed);
        trace = std::make_unique<Trace>(opt.trace, stdout, session.world());
        store = SqliteSettingsStore::Open(dataDir + "/settings.db");
        session.UseSettings(store.get());
        services.InstallAnalytics(dataDir, *trace);
        return StartupSteps::Next;
    }

    // The same load as the content checker's: scene 0 and the shipped config.json included.
    StartupSteps::Status LoadContent() {
        const std::string contentDir = opt.contentDir.empty() ? DefaultContentDir(argv[0]) : opt.contentDir;
        std::vector<std::string> errors;
        if (!session.LoadGameContent(contentDir, errors)) {
            std::fprintf(stderr, "drelk: the content in %s was refused:\n", contentDir.c_str());
            for (const std::string& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
            return Stop(1);
        }
        // Only the shipped configuration may name another scheme for links (the store's own).
        if (const std::string scheme = Config::GetString("links.storeScheme"); !scheme.empty())
            Application::AllowUrlScheme(scheme);
        return StartupSteps::Next;
    }

    // Configuration: the user's override in the data dir, on top of the shipped file (which the
    // content load read and checked: a broken one stops the game there). A broken override is
    // named and left out, so the game still starts on the shipped values.
    StartupSteps::Status MergeUserConfig() {
        const std::string file = dataDir + "/config.json";
        std::string text;
        std::string why;
        if (ReadWholeFile(file, text) && !Config::Merge(text, &why))
            Debug::LogWarning("config: " + file + " is " + why + "; it is ignored and the defaults apply");
        return StartupSteps::Next;
    }

    StartupSteps::Status SetUpPlay() {
        World& world = session.world();
        world.time.targetFrameRate = opt.fps;
        session.input().screenWidth = opt.width;
        session.input().screenHeight = opt.height;
        if (opt.level) StoreStartLevel(*store, *opt.level);
        return StartupSteps::Next;
    }

    // The window unless --headless or there is no display; its GL context exists before the
    // scene is built. Screen captures (the share button's screenshot) read the game's real
    // picture: the window draws the current frame into its own framebuffer. Headless runs have
    // no GL until a frame is wanted: the off-screen context is made the first time the game
    // captures the screen, so runs that never share (soak, autoplay, most tests) never pay for GL
    // or need EGL.
    StartupSteps::Status OpenBackend() {
        World& world = session.world();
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
        if (desktop) {
            ScreenCapture::SetReader([this](int& w, int& h, std::vector<std::uint8_t>& rgba) {
                return desktop->ReadPicture(w, h, rgba);
            });
        } else {
            ScreenCapture::SetReader([this](int& w, int& h, std::vector<std::uint8_t>& rgba) {
                if (!picture && !pictureFailed) {
                    std::string why;
                    picture = HeadlessPicture::Create(session.world(), opt.width, opt.height, why);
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
        return StartupSteps::Next;
    }

    // HTTP over curl, then the local providers. Without a window nobody can tap a full-screen
    // ad closed, so there it plays to its end and closes by itself.
    StartupSteps::Status InstallServices() {
        http = std::make_unique<CurlHttpClient>();
        Http::SetClient(http.get());
        services.InstallOutside(ServiceSetup{dataDir, PicturesDir(dataDir), opt.store, opt.ads, !desktop});
        return StartupSteps::Next;
    }

    StartupSteps::Status FollowGameClock() {
        if (desktop) return StartupSteps::Next;
        const std::int64_t startMs = Clock::NowMs();
        World& world = session.world();
        Clock::SetSource([startMs, &world] {
            return startMs + static_cast<std::int64_t>(static_cast<double>(world.time.unscaledTime) * 1000.0 + 0.5);
        });
        clockReset.active = true;
        return StartupSteps::Next;
    }

    StartupSteps::Status StartAutoplay() {
        if (!opt.autoplay) return StartupSteps::Next;
        autoplayer = std::make_unique<AutoPlayer>(session.world());
        session.SetInputSource([this](double elapsed, InputState& in) { autoplayer->Apply(elapsed, in); });
        return StartupSteps::Next;
    }

    StartupSteps::Status BuildScene() {
        session.StartScene();
        return StartupSteps::Next;
    }

    StartupSteps::Status Stop(int code) {
        exitCode = code;
        return StartupSteps::Stop;
    }

    void AddSteps(StartupSteps& steps) {
        steps.Add("command line", [this] { return ReadCommandLine(); });
        steps.Add("data folder", [this] { return OpenDataFolder(); });
        steps.Add("settings", [this] { return OpenSettings(); });
        steps.Add("content", [this] { return LoadContent(); });
        steps.Add("configuration", [this] { return MergeUserConfig(); });
        steps.Add("play settings", [this] { return SetUpPlay(); });
        steps.Add("backend", [this] { return OpenBackend(); });
        steps.Add("services", [this] { return InstallServices(); });
        steps.Add("clock", [this] { return FollowGameClock(); });
        steps.Add("autoplay", [this] { return StartAutoplay(); });
        steps.Add("scene", [this] { return BuildScene(); });
    }

    // The frames, on the window or headless, then the closing trace lines.
    int Play() {
        RunPlan plan;
        plan.frames = opt.frames;
        plan.seconds = opt.seconds;
        plan.fps = opt.fps;
        plan.width = opt.width;
        plan.height = opt.height;
        plan.screenshot = opt.screenshot;
        bool screenshotWritten = false;
        plan.screenshotWritten = &screenshotWritten;
        World& world = session.world();
        // A scripted click lands on the centre of the first active UI object of that name.
        ScriptPlayer player(std::move(script),
                            [&world](const std::string& name, Vector2& at) { return UiClickPoint(world, name, at); });
        const long frames = desktop ? desktop->Run(session, player, plan) : RunHeadless(session, player, plan, picture.get());
        trace->Exit(*store, frames);
        ScreenCapture::SetReader({});
        Http::SetClient(nullptr);
        if (!opt.screenshot.empty() && !screenshotWritten) {
            // The reason is in the log line above; a missing picture must not pass for a good run.
            std::fprintf(stderr, "drelk: --screenshot: no picture was written to %s\n", opt.screenshot.c_str());
            return 1;
        }
        return 0;
    }

    ~DesktopRun() {
        // Nothing outlives the run holding its objects.
        ScreenCapture::SetReader({});
        Http::SetClient(nullptr);
    }
};

}  // namespace

int RunApp(int argc, char** argv, bool endsProcess) {
    DesktopRun run;
    run.argc = argc;
    run.argv = argv;
    StartupSteps steps;
    run.AddSteps(steps);
    if (!steps.RunAll()) return run.exitCode;
    const int code = run.Play();
    if (endsProcess) {
        // Once the store is closed nothing is owed to disk (analytics lines and the trace are
        // written as they happen); freeing the scene and the content object by object would be a
        // good part of the run's start-up-to-exit time.
        run.store.reset();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace drelk
