// The web backend: the game in a browser page (index.html). A canvas with a WebGL2 context,
// touch and mouse as the one pointer, Escape / C keys, the browser's main loop, Web Audio from
// the first tap, vibration for haptics and the settings in localStorage.
//
// The page passes command-line options as repeated `arg` query parameters
// (index.html?arg=--seed&arg=7&arg=--trace); --frames / --seconds stop the loop and, with
// --trace, print the closing lines. `input-log` in the query logs each pointer press as the
// game's input sees it (for tests of the page).
//
// Sections: page helpers · the app · input callbacks · the frame.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/backends/backend.h"
#include "app/backends/graphics.h"
#include "app/backends/pointer.h"
#include "app/options.h"
#include "app/script.h"
#include "app/session.h"
#include "app/trace.h"
#include "app/web/settings_local_storage.h"
#include "app/web/web_devices.h"
#include "engine/audio/audio_system.h"
#include "platform/engine.h"

// --- page helpers -----------------------------------------------------------------------------

EM_JS(int, drelk_query_has, (const char* name), {
    return new URLSearchParams(window.location.search).has(UTF8ToString(name)) ? 1 : 0;
});

// Progress the page and its tests can watch: frames run, the drawing buffer's size, and the
// sound's state ("off" until the first tap opens it, then the audio context's state).
EM_JS(void, drelk_report, (int frames, int width, int height), {
    Module["drelkFrames"] = frames;
    Module["drelkCanvas"] = [width, height];
    Module["drelkAudio"] = typeof AL !== "undefined" && AL.currentCtx ? AL.currentCtx.audioCtx.state : "off";
});

// The canvas's place on the page: left, top, width, height in CSS pixels.
EM_JS(void, drelk_canvas_rect, (double* out), {
    var r = Module["canvas"].getBoundingClientRect();
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

EM_JS(void, drelk_page_error, (const char* text), {
    if (Module["drelkError"]) Module["drelkError"](UTF8ToString(text));
});

namespace drelk {

namespace {

constexpr const char* kCanvas = "#canvas";
// The game's night blue, drawn when the build has no renderer.
constexpr float kBlank[3] = {0.10f, 0.12f, 0.20f};
// Device pixels are capped so a high-density phone does not draw far more than the picture needs.
constexpr double kMaxPixelRatio = 2.0;
constexpr int kMaxHeight = 1920;

// --- the app ----------------------------------------------------------------------------------

struct WebApp {
    Options opt;
    // Declared before the session: its world's systems outlive nothing of these, and the
    // audio stops pulling before the world goes.
    std::unique_ptr<LocalStorageSettingsStore> store;
    Session session;
    std::unique_ptr<Trace> trace;
    std::unique_ptr<ScriptPlayer> script;
    std::unique_ptr<WebAudio> audio;
    WebHaptics haptics;
    PointerTracker pointer;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    bool inputLog = false;
    int canvasWidth = 1, canvasHeight = 1;  // drawing-buffer pixels
    double cssWidth = 1, cssHeight = 1;     // the canvas's size on the page
    double lastMs = 0;
    double elapsed = 0;
    long frames = 0;
    bool done = false;

    ~WebApp() {
        audio.reset();
        Haptics::SetDevice(nullptr);
    }

    // Matches the drawing buffer to the canvas's size on the page (the page keeps it portrait).
    void FitCanvas() {
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        if (cssWidth < 1 || cssHeight < 1) return;
        double ratio = emscripten_get_device_pixel_ratio();
        if (ratio > kMaxPixelRatio) ratio = kMaxPixelRatio;
        if (cssHeight * ratio > kMaxHeight) ratio = kMaxHeight / cssHeight;
        const int w = static_cast<int>(cssWidth * ratio + 0.5), h = static_cast<int>(cssHeight * ratio + 0.5);
        if (w != canvasWidth || h != canvasHeight) {
            canvasWidth = w > 0 ? w : 1;
            canvasHeight = h > 0 ? h : 1;
            emscripten_set_canvas_element_size(kCanvas, canvasWidth, canvasHeight);
        }
    }

    // A page position (clientX / clientY) in screen space.
    ScreenPoint At(long clientX, long clientY) const {
        double r[4];
        drelk_canvas_rect(r);
        if (r[2] < 1 || r[3] < 1) return {};
        const float sx = static_cast<float>(canvasWidth / r[2]), sy = static_cast<float>(canvasHeight / r[3]);
        return WindowToScreen(static_cast<float>(clientX - r[0]) * sx, static_cast<float>(clientY - r[1]) * sy,
                              canvasWidth, canvasHeight, canvasWidth, canvasHeight,
                              Viewport{0, 0, canvasWidth, canvasHeight});
    }
};

std::unique_ptr<WebApp> gApp;  // the page's one game; the browser's loop calls back into it

// --- input callbacks --------------------------------------------------------------------------
// Returning true stops the browser's default (scrolling, zoom, the mouse events it would
// synthesise from a touch).

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    InputState& in = app.session.input();
    const ScreenPoint p = app.At(e->clientX, e->clientY);
    using Device = PointerTracker::Device;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        if (e->button != 0) return false;
        app.audio->OnGesture();
        app.pointer.Down(Device::Mouse, 0, p, in);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        app.pointer.Move(Device::Mouse, 0, p, in);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (e->button != 0) return false;
        app.pointer.Up(Device::Mouse, 0, p, in);
    }
    return true;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    InputState& in = app.session.input();
    using Device = PointerTracker::Device;
    // Chrome counts the end of a touch as the gesture that may start sound, others the start.
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART || type == EMSCRIPTEN_EVENT_TOUCHEND) app.audio->OnGesture();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const ScreenPoint p = app.At(t.clientX, t.clientY);
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART: app.pointer.Down(Device::Finger, t.identifier, p, in); break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE: app.pointer.Move(Device::Finger, t.identifier, p, in); break;
            case EMSCRIPTEN_EVENT_TOUCHEND: app.pointer.Up(Device::Finger, t.identifier, p, in); break;
            case EMSCRIPTEN_EVENT_TOUCHCANCEL: app.pointer.Release(in); break;
            default: break;
        }
    }
    return true;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (e->repeat) return false;
    const std::string key = e->key;
    if (key == "Escape") app.session.input().backDown = true;
    else if (key == "c" || key == "C") app.session.input().cDown = true;
    else return false;
    app.audio->OnGesture();
    return true;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    app.pointer.Release(app.session.input());
    return false;
}

// --- the frame --------------------------------------------------------------------------------

void Finish(WebApp& app) {
    app.done = true;
    emscripten_cancel_main_loop();
    app.trace->Exit(*app.store, app.frames);
}

void Tick(void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (app.done) return;
    World& world = app.session.world();
    const int fps = world.time.targetFrameRate > 0 ? world.time.targetFrameRate : 60;
    const double now = emscripten_get_now();
    // The browser calls at the display's rate; a lower target skips calls (2 ms of slack keeps a
    // matching rate from skipping every other frame).
    if (app.frames > 0 && now - app.lastMs < 1000.0 / fps - 2.0) return;
    const double frameSeconds = app.frames == 0 ? 1.0 / fps : (now - app.lastMs) / 1000.0;
    app.lastMs = now;

    app.FitCanvas();
    InputState& in = app.session.input();
    in.screenWidth = app.canvasWidth;
    in.screenHeight = app.canvasHeight;
    app.elapsed += frameSeconds;
    const bool go = StepFrame(app.session, *app.script, app.elapsed, static_cast<float>(frameSeconds));
    ++app.frames;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!Graphics::HaveRenderer()) {
        glViewport(0, 0, app.canvasWidth, app.canvasHeight);
        glClearColor(kBlank[0], kBlank[1], kBlank[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    Graphics::Render(world, app.canvasWidth, app.canvasHeight);
    app.audio->Pump();
    drelk_report(static_cast<int>(app.frames), app.canvasWidth, app.canvasHeight);

    const bool limit = (app.opt.frames && app.frames >= *app.opt.frames) ||
                       (app.opt.seconds && app.elapsed >= *app.opt.seconds - 1e-9);
    if (!go || limit) Finish(app);
}

// Logs each press as the game reads it (Input, in the frame), so a page test sees a tap arrive.
void LogPresses(World& world) {
    world.AddHook(FramePhase::PreUpdate, [] {
        if (!Input::GetMouseButtonDown(0)) return;
        const Vector3 p = Input::mousePosition();
        Debug::Log("input: pointer down at " + std::to_string(static_cast<int>(p.x)) + "," +
                   std::to_string(static_cast<int>(p.y)));
    });
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "drelk: %s\n", text.c_str());
    drelk_page_error(text.c_str());
    return 1;
}

}  // namespace

}  // namespace drelk

int main(int argc, char** argv) {
    using namespace drelk;
    gApp = std::make_unique<WebApp>();
    WebApp& app = *gApp;
    std::string error;
    if (!ParseOptions(argc, argv, app.opt, error)) return Fail(error);
    std::vector<ScriptEvent> events;
    if (!app.opt.script.empty() && !LoadScript(app.opt.script, events, error)) return Fail("bad script: " + error);
    app.script = std::make_unique<ScriptPlayer>(std::move(events));
    app.inputLog = drelk_query_has("input-log") != 0;

    app.store = std::make_unique<LocalStorageSettingsStore>();
    app.trace = std::make_unique<Trace>(app.opt.trace, stdout, app.session.world());
    app.session.UseSettings(app.store.get());
    std::vector<std::string> errors;
    const std::string contentDir = app.opt.contentDir.empty() ? "/content" : app.opt.contentDir;
    if (!app.session.LoadContent(contentDir, errors)) {
        std::string all = "the content was refused:";
        for (const std::string& e : errors) all += "\n  " + e;
        return Fail(all);
    }
    if (!app.session.content().HasScene(0)) return Fail("the content has no scene 0");

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = true;
    attrs.antialias = true;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    app.gl = emscripten_webgl_create_context(kCanvas, &attrs);
    if (app.gl <= 0 || emscripten_webgl_make_context_current(app.gl) != EMSCRIPTEN_RESULT_SUCCESS)
        return Fail("this browser has no WebGL2");
    if (!Graphics::Init(app.session.world(), error)) return Fail("the renderer cannot start: " + error);

    World& world = app.session.world();
    world.time.targetFrameRate = app.opt.fps;
    Random::InitState(app.opt.seed ? *app.opt.seed : static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    if (app.opt.level) {
        const int n = *app.opt.level;
        app.store->SetInt("LEVEL_KEY", n);
        app.store->SetInt("NEXT_BOSS_KEY", (n - 1) / 4 + 1);
    }
    app.audio = std::make_unique<WebAudio>(world.System<AudioSystem>());
    Haptics::SetDevice(&app.haptics);
    if (app.inputLog) LogPresses(world);

    emscripten_set_mousedown_callback(kCanvas, &app, true, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, &app, true, OnMouse);
    // A release outside the canvas still ends the press.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &app, true, OnMouse);
    emscripten_set_touchstart_callback(kCanvas, &app, true, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, &app, true, OnTouch);
    emscripten_set_touchend_callback(kCanvas, &app, true, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, &app, true, OnTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &app, true, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &app, true, OnBlur);

    app.FitCanvas();
    app.session.StartScene();
    Debug::Log("drelk: running in the browser");
    // 0: the browser's animation frames; main returns and the page keeps the game running.
    emscripten_set_main_loop_arg(Tick, &app, 0, 0);
    return 0;
}
