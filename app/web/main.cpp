// The web backend: the game in a browser page (index.html). A canvas with a WebGL2 context,
// touch and mouse as the one pointer, Escape / C keys and the browser's back as the back key,
// the browser's main loop at the game's frame rate (nothing runs or draws while the page is
// hidden), Web Audio from the first tap (suspended while hidden), vibration for haptics, the
// settings in localStorage and the local providers of the outside services.
//
// The page passes command-line options as repeated `arg` query parameters
// (index.html?arg=--seed&arg=7&arg=--trace); `autoplay=1` is the same as --autoplay.
// --frames / --seconds stop the loop and, with --trace, print the closing lines. `input-log` in
// the query logs each pointer press as the game's input sees it (for tests of the page).
//
// Start-up is a list of named steps (app/startup.h), one per browser frame, so the page is never
// held for the whole of it; Module.drelkStartup lists each step with its time in ms.
//
// Sections: page helpers · the app · input callbacks · the frame · start-up.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/backends/backend.h"
#include "app/backends/graphics.h"
#include "app/backends/pointer.h"
#include "app/frame_pacer.h"
#include "app/options.h"
#include "app/script.h"
#include "app/services.h"
#include "app/session.h"
#include "app/startup.h"
#include "app/trace.h"
#include "app/web/settings_local_storage.h"
#include "app/web/web_devices.h"
#include "app/web/web_files.h"
#include "app/web/web_http.h"
#include "engine/audio/audio_system.h"
#if __has_include("engine/render/renderer.h")
#include "engine/render/renderer.h"
#define DRELK_WEB_HAS_RENDERER 1
#endif
#include "engine/ui/ui_system.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"

// --- page helpers -----------------------------------------------------------------------------

EM_JS(int, drelk_query_has, (const char* name), {
    return new URLSearchParams(window.location.search).has(UTF8ToString(name)) ? 1 : 0;
});

// A query parameter that switches something on: present with "1", "true", "on", "yes" or empty.
EM_JS(int, drelk_query_on, (const char* name), {
    var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    return v !== null && /^(|1|true|on|yes)$/i.test(v) ? 1 : 0;
});

// The page was served by the test harness (which marks it before the game's script): only then do
// arguments from the address pass unfiltered. No link can set this.
EM_JS(int, drelk_served_by_harness, (), { return window["drelkHarness"] === true ? 1 : 0; });

// Presses of the browser's back button since the last call (index.html counts them).
EM_JS(int, drelk_take_back_presses, (), {
    var n = Module["drelkBackPresses"] | 0;
    Module["drelkBackPresses"] = 0;
    return n;
});

// The game asked to quit: the page leaves the game the way back came in.
EM_JS(void, drelk_leave_page, (), {
    if (Module["drelkLeave"]) Module["drelkLeave"]();
});

// The time of the first drawn frame, in ms since the page's navigation started. Drawn means the
// GPU has drawn it: some engines hand the calls to another process and return at once, others
// wait in the page, so one pixel is read back (which waits for the frame in every engine) and the
// figures of different engines compare.
EM_JS(void, drelk_first_frame, (), {
    if (typeof GLctx !== "undefined" && GLctx) {
        GLctx.readPixels(0, 0, 1, 1, GLctx.RGBA, GLctx.UNSIGNED_BYTE, new Uint8Array(4));
    }
    Module["drelkFirstFrameMs"] = performance.now();
});

// The page was hidden or shown: Web Audio is suspended with it and resumed when it returns (the
// context was started by a tap before, so resuming needs no new gesture).
EM_JS(void, drelk_audio_pause, (int paused), {
    if (typeof AL === "undefined" || !AL.currentCtx || !AL.currentCtx.audioCtx) return;
    var ctx = AL.currentCtx.audioCtx;
    // No frame reports the state while the page is hidden: report it when the change lands.
    var report = function() { Module["drelkAudio"] = ctx.state; };
    if (paused && ctx.state === "running") ctx.suspend().then(report, report);
    else if (!paused && ctx.state === "suspended") ctx.resume().then(report, report);
});

// Progress the page and its tests can watch: frames run, frames drawn while the page was
// hidden (none expected), the drawing buffer's size, and the sound's state ("off" until the
// first tap opens it, then the audio context's state).
EM_JS(void, drelk_report, (int frames, int width, int height), {
    Module["drelkFrames"] = frames;
    if (document.hidden) Module["drelkHiddenFrames"] = (Module["drelkHiddenFrames"] | 0) + 1;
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

// Links open in a new tab (the game keeps running in this one).
EM_JS(void, drelk_open_url, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
    } catch (e) {
    }
});

// A start the game refuses: one console error, whole (the log would split it into lines), and
// the reason on the page.
EM_JS(void, drelk_page_error, (const char* text), {
    var t = UTF8ToString(text);
    console.error("drelk: " + t);
    if (Module["drelkError"]) Module["drelkError"](t);
});

// The page's events that may carry the player's permission for sound call `unlock` (index.html
// lists them), inside the event, as the browser requires.
using AudioUnlock = void (*)(void*);
EM_JS(void, drelk_set_audio_unlock, (AudioUnlock unlock, void* user), {
    Module["drelkUnlockAudio"] = function() { wasmTable.get(unlock)(user); };
});

// The page is being left (closed, reloaded, navigated away): `leave` saves what must outlast it.
using PageLeave = void (*)(void*);
EM_JS(void, drelk_on_page_leave, (PageLeave leave, void* user), {
    window.addEventListener("pagehide", function() { wasmTable.get(leave)(user); });
});

// One start-up step ran: its name, time and start (ms since navigation), for the page and its
// tests.
EM_JS(void, drelk_startup_step, (const char* name, double ms, int waited), {
    var list = Module["drelkStartup"] || (Module["drelkStartup"] = []);
    var n = UTF8ToString(name), last = list[list.length - 1];
    if (last && last.name === n) { last.ms += ms; last.runs += 1; }
    else list.push({ name: n, ms: ms, runs: 1, at: performance.now() - ms });
    if (!waited) Module["drelkStartupDone"] = list.length;
});

// The WebGL context came back: the extensions the GL layer enabled on the lost one are enabled
// again on it (a restored context starts with none).
EM_JS(void, drelk_gl_reenable_extensions, (), {
    if (typeof GL === "undefined" || !GL.currentContext || !GL.initExtensions) return;
    GL.currentContext.initExtensionsDone = false;
    GL.initExtensions(GL.currentContext);
});

// Context losses and restores seen, for the page's tests.
EM_JS(void, drelk_report_context, (int lost), {
    if (lost) Module["drelkContextLost"] = (Module["drelkContextLost"] | 0) + 1;
    else Module["drelkContextRestored"] = (Module["drelkContextRestored"] | 0) + 1;
});

// The test harness's own door to the installed HTTP provider (the one the game's services use):
// Module.drelkHttpSend(method, url, body, headers, timeoutSeconds) gives a promise of the response
// as the game reads it. Only on a page the harness served (no link can open it).
using HttpSendHook = int (*)(const char*, const char*, const char*, const char*, double);
EM_JS(void, drelk_set_http_hook, (HttpSendHook send), {
    var waiting = Module["drelkHttpWaiting"] = {};
    Module["drelkHttpSend"] = function(method, url, body, headers, timeout) {
        var args = [method, url, body || "", JSON.stringify(headers || []), ];
        var ptrs = args.map(function(s) { var n = lengthBytesUTF8(s) + 1, p = _malloc(n); stringToUTF8(s, p, n); return p; });
        var id;
        try { id = wasmTable.get(send)(ptrs[0], ptrs[1], ptrs[2], ptrs[3], timeout || 10); }
        finally { ptrs.forEach(function(p) { _free(p); }); }
        return new Promise(function(ok) { waiting[id] = ok; });
    };
});
EM_JS(void, drelk_http_hook_answer, (int id, int result, int code, const char* error, const char* body, int bodyLength), {
    var ok = Module["drelkHttpWaiting"][id];
    delete Module["drelkHttpWaiting"][id];
    if (ok) ok({ result: ["success", "connection", "protocol"][result], code: code, error: UTF8ToString(error),
                 body: new TextDecoder().decode(HEAPU8.slice(body, body + bodyLength)) });
});

namespace drelk {

namespace {

constexpr const char* kCanvas = "#canvas";
// The game's night blue, drawn when the build has no renderer.
constexpr float kBlank[3] = {0.10f, 0.12f, 0.20f};
// Device pixels are capped so a high-density phone does not draw far more than the picture needs.
constexpr double kMaxPixelRatio = 2.0;
constexpr int kMaxHeight = 1920;
// The services' files go to the page's memory under this folder, kept in the browser's storage
// between visits (web_files.h); what the settings store holds is in localStorage.
constexpr const char* kDataDir = "/data";

// --- the app ----------------------------------------------------------------------------------

struct WebApp {
    Options opt;
    std::vector<ScriptEvent> events;
    std::string failure;  // why the start-up stopped
    bool contentStarted = false;  // the content load in steps has begun
    // Declared before the session: its world's systems outlive nothing of these, and the
    // audio stops pulling before the world goes.
    std::unique_ptr<LocalStorageSettingsStore> store;
    Session session;
    std::unique_ptr<Trace> trace;
    FetchHttpClient http;
    BrowserFiles files{{std::string(kDataDir) + "/analytics.jsonl", std::string(kDataDir) + "/push.jsonl",
                        std::string(kDataDir) + "/games.json"}};
    AppServices services;
    std::unique_ptr<ScriptPlayer> script;
    std::unique_ptr<WebAudio> audio;
    std::unique_ptr<AutoPlayer> autoplayer;
    WebHaptics haptics;
    PointerTracker pointer;
    StartupSteps steps;
    FramePacer pacer;
    std::vector<std::pair<int, HttpOperationPtr>> hookRequests;  // the harness's, in flight
    int nextHookId = 1;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    bool contextLost = false;
    bool inputLog = false;
    bool filesStarted = false;
    int canvasWidth = 1, canvasHeight = 1;  // drawing-buffer pixels
    double cssWidth = 1, cssHeight = 1;     // the canvas's size on the page
    double elapsed = 0;
    long frames = 0;
    bool done = false;
    bool hidden = false;

    ~WebApp() {
        audio.reset();
        Haptics::SetDevice(nullptr);
        Http::SetClient(nullptr);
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
    return true;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    app.pointer.Release(app.session.input());
    return false;
}

// A hidden page runs no frames and plays no sound: the loop pauses and the game's clock does not
// count the hidden time (the first frame back is one ordinary frame long).
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (app.done) return false;
    const bool hidden = e->hidden != 0;
    if (hidden == app.hidden) return false;
    app.hidden = hidden;
    if (hidden) {
        app.pointer.Release(app.session.input());
        // A hidden page may be closed without another word: what must last is saved now.
        if (app.steps.finished()) app.files.Save();
        emscripten_pause_main_loop();
    } else {
        app.pacer.Restart();
        emscripten_resume_main_loop();
    }
    drelk_audio_pause(hidden ? 1 : 0);
    return false;
}

// The browser dropped the WebGL context (memory pressure, a GPU reset, too many contexts): the
// renderer forgets its GL names and the game goes on undrawn. Returning true asks the browser
// to give the context back.
EM_BOOL OnContextLost(int, const void*, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    app.contextLost = true;
    Graphics::ForgetContext(app.session.world());
    drelk_report_context(1);
    Debug::LogWarning("the browser took the WebGL context away; the picture comes back with it");
    return true;
}

// The context is back, empty: shaders, buffers and textures are made again from what the game
// keeps (the next frame uploads the meshes and textures).
EM_BOOL OnContextRestored(int, const void*, void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    emscripten_webgl_make_context_current(app.gl);
    drelk_gl_reenable_extensions();
    Graphics::ForgetContext(app.session.world());  // names made while it was lost mean nothing
    // Errors raised before the loss still wait to be read; they are not the new context's, and
    // the renderer's start reads any error as its own failure.
    for (int n = 0; n < 16 && glGetError() != GL_NO_ERROR; ++n) {
    }
    std::string error;
    if (!Graphics::Restore(app.session.world(), error)) {
        Debug::LogError("the renderer cannot start again: " + error);
        return true;
    }
    app.contextLost = false;
    drelk_report_context(0);
    Debug::Log("drelk: the WebGL context is back");
    return true;
}

int HarnessHttpSend(const char* method, const char* url, const char* body, const char* headersJson, double timeout) {
    WebApp& app = *gApp;
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    request.timeoutSeconds = timeout;
    request.connectTimeoutSeconds = timeout;
    const nlohmann::json headers = nlohmann::json::parse(headersJson, nullptr, false);
    if (headers.is_array())
        for (const auto& h : headers)
            if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string())
                request.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
    const int id = app.nextHookId++;
    app.hookRequests.emplace_back(id, Http::client().Send(std::move(request)));
    return id;
}

// Answers the harness's requests that ended (checked every frame, as a game's wait would).
void AnswerHarness(WebApp& app) {
    auto& list = app.hookRequests;
    for (auto it = list.begin(); it != list.end();) {
        if (!it->second->isDone()) {
            ++it;
            continue;
        }
        const HttpResponse& r = it->second->response();
        drelk_http_hook_answer(it->first, static_cast<int>(r.result), r.responseCode, r.error.c_str(), r.body.data(),
                               static_cast<int>(r.body.size()));
        it = list.erase(it);
    }
}

// --- the frame --------------------------------------------------------------------------------

int Fail(const std::string& text) {
    drelk_page_error(text.c_str());
    return 1;
}

void Finish(WebApp& app) {
    app.done = true;
    emscripten_cancel_main_loop();
    app.files.Save();
    app.trace->Exit(*app.store, app.frames);
}

// One start-up step in this browser frame; a failed one ends the page's game with its reason.
void StartupFrame(WebApp& app) {
    const std::string name = app.steps.current();
    const double start = emscripten_get_now();
    const StartupSteps::Status status = app.steps.RunOne();
    drelk_startup_step(name.c_str(), emscripten_get_now() - start, status == StartupSteps::Wait ? 1 : 0);
    if (status == StartupSteps::Stop) {
        app.done = true;
        emscripten_cancel_main_loop();
        Fail(app.failure);
    }
}

void Tick(void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (app.done || app.hidden) return;
    if (!app.steps.finished()) {
        StartupFrame(app);
        return;
    }
    World& world = app.session.world();
    // The lower of the command line's rate (--fps) and the one the game asks for.
    int fps = world.time.targetFrameRate > 0 ? world.time.targetFrameRate : 60;
    const int asked = Application::targetFrameRate();
    if (asked > 0 && asked < fps) fps = asked;
    const double now = emscripten_get_now();
    if (!app.pacer.Call(now, fps)) return;
    // The first tick (and the first after the page was hidden) is one ordinary frame long.
    const double frameSeconds = app.pacer.TickSeconds(now, fps);

    app.FitCanvas();
    InputState& in = app.session.input();
    in.screenWidth = app.canvasWidth;
    in.screenHeight = app.canvasHeight;
    if (drelk_take_back_presses() > 0) in.backDown = true;
    app.elapsed += frameSeconds;
    const bool go = StepFrame(app.session, *app.script, app.elapsed, static_cast<float>(frameSeconds));
    ++app.frames;

    if (!app.contextLost) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!Graphics::HaveRenderer()) {
            glViewport(0, 0, app.canvasWidth, app.canvasHeight);
            glClearColor(kBlank[0], kBlank[1], kBlank[2], 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        Graphics::Render(world, app.canvasWidth, app.canvasHeight);
    }
    app.audio->Pump();
    app.files.SaveNow(now);
    if (!app.hookRequests.empty()) AnswerHarness(app);
    if (app.frames == 1) drelk_first_frame();
    drelk_report(static_cast<int>(app.frames), app.canvasWidth, app.canvasHeight);

    const bool limit = (app.opt.frames && app.frames >= *app.opt.frames) ||
                       (app.opt.seconds && app.elapsed >= *app.opt.seconds - 1e-9);
    if (!go || limit) Finish(app);
    if (Application::isQuitRequested()) drelk_leave_page();
}

// Logs each press and back key as the game reads them (Input, in the frame), so a page test
// sees a tap or the browser's back arrive.
void LogPresses(World& world) {
    world.AddHook(FramePhase::PreUpdate, [] {
        if (Input::GetKeyDown(KeyCode::Escape)) Debug::Log("input: back key");
        if (!Input::GetMouseButtonDown(0)) return;
        const Vector3 p = Input::mousePosition();
        Debug::Log("input: pointer down at " + std::to_string(static_cast<int>(p.x)) + "," +
                   std::to_string(static_cast<int>(p.y)));
    });
}

void UnlockAudio(void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (app.audio) app.audio->OnGesture();
}

void LeavePage(void* user) {
    WebApp& app = *static_cast<WebApp*>(user);
    if (app.steps.finished() && !app.steps.stopped()) app.files.Save();
}

// --- start-up ---------------------------------------------------------------------------------
// The steps, in the order they run, one per browser frame.

StartupSteps::Status Stop(WebApp& app, std::string why) {
    app.failure = std::move(why);
    return StartupSteps::Stop;
}

// Arguments come from the page's address (?arg=...): a link someone sends must not move the
// visitor's saved level or buy for them, so only the flags a visitor may use get through.
StartupSteps::Status ReadCommandLine(WebApp& app, int argc, char** argv) {
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!drelk_served_by_harness()) {
        std::vector<std::string> dropped;
        args = VisitorArguments(args, dropped);
        for (const std::string& d : dropped)
            std::fprintf(stderr, "drelk: the page ignores '%s' from its address: it could change saved progress\n", d.c_str());
    }
    std::vector<const char*> filtered{argv[0]};
    for (const std::string& a : args) filtered.push_back(a.c_str());
    if (!ParseOptions(static_cast<int>(filtered.size()), filtered.data(), app.opt, error)) return Stop(app, error);
    if (drelk_query_on("autoplay")) app.opt.autoplay = true;
    if (!app.opt.script.empty() && !LoadScript(app.opt.script, app.events, error)) return Stop(app, "bad script: " + error);
    app.inputLog = drelk_query_has("input-log") != 0;
    return StartupSteps::Next;
}

// First what cannot work without: a browser with no WebGL2 hears so before the rest starts.
StartupSteps::Status OpenWebGl(WebApp& app) {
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
        return Stop(app, "this browser has no WebGL2");
    emscripten_set_webglcontextlost_callback(kCanvas, &app, true, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, &app, true, OnContextRestored);
    return StartupSteps::Next;
}

// The services' files come back from the browser's storage before anything opens them.
StartupSteps::Status RestoreFiles(WebApp& app) {
    if (!app.filesStarted) {
        app.filesStarted = true;
        mkdir(kDataDir, 0777);
        app.files.StartRestore();
        drelk_on_page_leave(LeavePage, &app);
    }
    return app.files.Restoring() ? StartupSteps::Wait : StartupSteps::Next;
}

// A fresh game process (statics, time scale, the random seed), then the settings store, the
// trace and the analytics, which hear everything from the content load on.
StartupSteps::Status OpenSettings(WebApp& app) {
    ResetGameProcess(app.opt.seed ? *app.opt.seed : static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    World& world = app.session.world();
    app.store = std::make_unique<LocalStorageSettingsStore>();
    app.trace = std::make_unique<Trace>(app.opt.trace, stdout, world);
    app.session.UseSettings(app.store.get());
    app.services.InstallAnalytics(kDataDir, *app.trace);
    // A scripted click lands on the centre of the first active UI object of that name.
    app.script = std::make_unique<ScriptPlayer>(
        std::move(app.events), [&world](const std::string& name, Vector2& at) { return UiClickPoint(world, name, at); });
    return StartupSteps::Next;
}

// The desktop game's and the content checker's load: scene 0 and config.json included. It runs
// a piece at a time (a file parsed, a template built) over as many browser frames as it needs,
// each frame doing pieces for about kContentSliceMs, so the page never hangs on it.
constexpr double kContentSliceMs = 25;

StartupSteps::Status LoadContent(WebApp& app) {
    if (!app.contentStarted) {
        app.contentStarted = true;
        app.session.BeginGameContent(app.opt.contentDir.empty() ? "/content" : app.opt.contentDir);
    }
    std::vector<std::string> errors;
    const double start = emscripten_get_now();
    Content::Loader::Progress p = Content::Loader::More;
    do p = app.session.StepGameContent(errors);
    while (p == Content::Loader::More && emscripten_get_now() - start < kContentSliceMs);
    if (p == Content::Loader::More) return StartupSteps::Wait;
    if (p == Content::Loader::Failed) {
        std::string all = "the content was refused:";
        for (const std::string& e : errors) all += "\n  " + e;
        return Stop(app, all);
    }
    if (const std::string scheme = Config::GetString("links.storeScheme"); !scheme.empty())
        Application::AllowUrlScheme(scheme);
    return StartupSteps::Next;
}

// The desktop's services; HTTP over fetch. A person taps a full-screen house ad closed, as in
// the desktop window. Links open in a new tab.
StartupSteps::Status InstallServices(WebApp& app) {
    Http::SetClient(&app.http);
    app.services.InstallOutside(ServiceSetup{kDataDir, PicturesDir(kDataDir), app.opt.store, app.opt.ads, false});
    Application::SetOpenUrlHandler([](std::string_view url) { drelk_open_url(std::string(url).c_str()); });
    if (drelk_served_by_harness()) drelk_set_http_hook(HarnessHttpSend);
    return StartupSteps::Next;
}

// Shader compilation and the renderer's buffers, on the context made first: a few programs per
// browser frame (or those the browser finished building), so no frame waits for every link.
StartupSteps::Status StartRenderer(WebApp& app) {
    // A context lost before the renderer started: it starts when the context is back.
    if (app.contextLost) return StartupSteps::Wait;
    std::string error;
#ifdef DRELK_WEB_HAS_RENDERER
    switch (app.session.world().System<Renderer>().InitStep(error)) {
        case Renderer::InitStatus::More: return StartupSteps::Wait;
        case Renderer::InitStatus::Failed: return Stop(app, "the renderer cannot start: " + error);
        case Renderer::InitStatus::Done: break;
    }
#else
    if (!Graphics::Init(app.session.world(), error)) return Stop(app, "the renderer cannot start: " + error);
#endif
    return StartupSteps::Next;
}

StartupSteps::Status SetUpPlay(WebApp& app) {
    World& world = app.session.world();
    world.time.targetFrameRate = app.opt.fps;
    if (app.opt.level) StoreStartLevel(*app.store, *app.opt.level);
    app.audio = std::make_unique<WebAudio>(world.System<AudioSystem>());
    drelk_set_audio_unlock(UnlockAudio, &app);
    Haptics::SetDevice(&app.haptics);
    if (app.inputLog) LogPresses(world);
    if (app.opt.autoplay) {
        app.autoplayer = std::make_unique<AutoPlayer>(world);
        AutoPlayer* player = app.autoplayer.get();
        app.session.SetInputSource([player](double elapsed, InputState& in) { player->Apply(elapsed, in); });
    }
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
    return StartupSteps::Next;
}

StartupSteps::Status BuildScene(WebApp& app) {
    app.FitCanvas();
    app.session.StartScene();
    Debug::Log("drelk: running in the browser");
    return StartupSteps::Next;
}

}  // namespace

}  // namespace drelk

int main(int argc, char** argv) {
    using namespace drelk;
    gApp = std::make_unique<WebApp>();
    WebApp& app = *gApp;
    StartupSteps& steps = app.steps;
    steps.Add("command line", [&app, argc, argv] { return ReadCommandLine(app, argc, argv); });
    steps.Add("webgl", [&app] { return OpenWebGl(app); });
    steps.Add("stored files", [&app] { return RestoreFiles(app); });
    steps.Add("settings", [&app] { return OpenSettings(app); });
    steps.Add("content", [&app] { return LoadContent(app); });
    steps.Add("services", [&app] { return InstallServices(app); });
    steps.Add("renderer", [&app] { return StartRenderer(app); });
    steps.Add("play settings", [&app] { return SetUpPlay(app); });
    steps.Add("scene", [&app] { return BuildScene(app); });
    // The command line now, so a bad one is said at once; every other step in a browser frame
    // of its own.
    StartupFrame(app);
    if (app.done) return 1;
    emscripten_set_visibilitychange_callback(&app, true, OnVisibility);
    // 0: the browser's animation frames; main returns and the page keeps the game running.
    emscripten_set_main_loop_arg(Tick, &app, 0, 0);
    // Opened in a background tab: nothing runs until the page is shown.
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden) {
        app.hidden = true;
        emscripten_pause_main_loop();
    }
    return 0;
}
