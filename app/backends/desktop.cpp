// The desktop backend. Sections: GL calls · window and context · audio · the frame loop.
#include "app/backends/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "app/backends/backend.h"
#include "app/backends/desktop_input.h"
#include "app/backends/graphics.h"
#include "app/backends/rumble_haptics.h"
#include "app/script.h"
#include "app/session.h"
#include "engine/audio/audio_system.h"
#include "platform/application.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {

// --- GL calls ---------------------------------------------------------------------------------
// The few calls the backend makes itself (letterbox framebuffer, blit, clear), loaded through
// SDL so the backend needs no GL loader of its own. The values are the GL / GLES 3 constants.
using GLuint = unsigned int;
using GLenum = unsigned int;
using GLint = int;
using GLsizei = int;
using GLbitfield = unsigned int;
using GLfloat = float;
constexpr GLenum kFramebuffer = 0x8D40, kReadFramebuffer = 0x8CA8, kDrawFramebuffer = 0x8CA9, kRenderbuffer = 0x8D41;
constexpr GLenum kRgba8 = 0x8058, kDepth24Stencil8 = 0x88F0, kColorAttachment0 = 0x8CE0,
                 kDepthStencilAttachment = 0x821A, kFramebufferComplete = 0x8CD5, kNearest = 0x2600,
                 kScissorTest = 0x0C11;
constexpr GLbitfield kColorBufferBit = 0x4000, kDepthBufferBit = 0x0100, kStencilBufferBit = 0x0400;

// Holds null pointers until Load runs, and Load needs a current context. State's destructor may
// still run after a failed Load, because it makes a GL call only for an object name that
// BindPicture has generated.
struct GlCalls {
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;
    void (*Disable)(GLenum) = nullptr;
    void (*GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindFramebuffer)(GLenum, GLuint) = nullptr;
    GLenum (*CheckFramebufferStatus)(GLenum) = nullptr;
    void (*GenRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    void (*BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) = nullptr;

    bool Load() {
        bool ok = true;
        auto get = [&ok](auto& fn, const char* name) {
            // The pointer type is taken from the member being filled, so a call's signature is
            // written once, in its declaration above.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
            // A miss is remembered while the remaining lookups go on, so one absent call makes
            // Load return false.
            ok = ok && fn != nullptr;
        };
        get(Viewport, "glViewport");
        get(ClearColor, "glClearColor");
        get(Clear, "glClear");
        get(Disable, "glDisable");
        get(GenFramebuffers, "glGenFramebuffers");
        get(DeleteFramebuffers, "glDeleteFramebuffers");
        get(BindFramebuffer, "glBindFramebuffer");
        get(CheckFramebufferStatus, "glCheckFramebufferStatus");
        get(GenRenderbuffers, "glGenRenderbuffers");
        get(DeleteRenderbuffers, "glDeleteRenderbuffers");
        get(BindRenderbuffer, "glBindRenderbuffer");
        get(RenderbufferStorage, "glRenderbufferStorage");
        get(FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        get(BlitFramebuffer, "glBlitFramebuffer");
        return ok;
    }
};

// The picture drawn when the build has no renderer: the game's night blue.
constexpr float kBlank[3] = {0.10f, 0.12f, 0.20f};

}  // namespace

// --- window and context -----------------------------------------------------------------------

struct DesktopBackend::State {
    World* world = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GlCalls calls;
    // True while the swap itself paces frames; Run then skips its own sleep.
    bool vsync = false;
    // The picture is drawn into a framebuffer of its own (the renderer draws from the origin of
    // whatever is bound), then copied into the window beside the bars. Its fixed format (RGBA8,
    // 24-bit depth, stencil) makes the window's picture the same pixels as the headless one,
    // whatever the window system's visual.
    GLuint fbo = 0, color = 0, depth = 0;
    // Size of the storage now behind `color` and `depth`. It starts at 0 x 0, so the first bind of
    // a non-empty picture allocates.
    int fboWidth = 0, fboHeight = 0;
    WindowGeometry geometry;
    DesktopInput input;
    // Audio: SDL's audio thread pulls the world's mixer while Run runs (the device is opened
    // and closed there, so it never outlives the world).
    SDL_AudioDeviceID audio = 0;
    // Belongs to the world, not to this struct. It is set while the device is open and null
    // otherwise.
    AudioSystem* mixer = nullptr;
    std::unique_ptr<RumbleHaptics> haptics;

    // Also cleans up after an Open that failed half way, so each handle is tested first. The order
    // matters: the audio thread stops before anything else goes, the rumble device lets go of its
    // controller while SDL is still up, GL objects are deleted with their context current, and the
    // context goes before its window.
    ~State() {
        CloseAudio();
        haptics.reset();
        if (gl) {
            SDL_GL_MakeCurrent(window, gl);
            if (fbo) calls.DeleteFramebuffers(1, &fbo);
            if (color) calls.DeleteRenderbuffers(1, &color);
            if (depth) calls.DeleteRenderbuffers(1, &depth);
            SDL_GL_DeleteContext(gl);
        }
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Mouse events use window units while GL uses pixels, and the two differ on a high-DPI
    // display: at scale 2 a 540 x 960 window has a 1080 x 1920 drawable. Both are kept, and the
    // viewport is derived from the pixels.
    void RefreshGeometry() {
        SDL_GetWindowSize(window, &geometry.windowWidth, &geometry.windowHeight);
        SDL_GL_GetDrawableSize(window, &geometry.drawableWidth, &geometry.drawableHeight);
        geometry.viewport = PortraitViewport(geometry.drawableWidth, geometry.drawableHeight);
    }

    bool letterboxed() const {
        return geometry.viewport.width != geometry.drawableWidth || geometry.viewport.height != geometry.drawableHeight;
    }

    // Binds the framebuffer the game's picture is drawn into (made or resized as needed).
    bool BindPicture() {
        const int w = geometry.viewport.width, h = geometry.viewport.height;
        // The names are generated once and kept; a resize gives the same renderbuffers new
        // storage.
        if (!fbo) {
            calls.GenFramebuffers(1, &fbo);
            calls.GenRenderbuffers(1, &color);
            calls.GenRenderbuffers(1, &depth);
        }
        // The framebuffer stays bound on return. Graphics::Render and Graphics::ReadPixels work on
        // whatever is bound, so Draw, Screenshot and ReadPicture depend on this.
        calls.BindFramebuffer(kFramebuffer, fbo);
        // New storage loses the old pixels. Run changes the geometry only while polling events,
        // before Draw, so a screenshot taken after Draw still finds the drawn frame.
        if (w != fboWidth || h != fboHeight) {
            calls.BindRenderbuffer(kRenderbuffer, color);
            calls.RenderbufferStorage(kRenderbuffer, kRgba8, w, h);
            calls.BindRenderbuffer(kRenderbuffer, depth);
            calls.RenderbufferStorage(kRenderbuffer, kDepth24Stencil8, w, h);
            calls.BindRenderbuffer(kRenderbuffer, 0);
            calls.FramebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, color);
            calls.FramebufferRenderbuffer(kFramebuffer, kDepthStencilAttachment, kRenderbuffer, depth);
            fboWidth = w;
            fboHeight = h;
            if (calls.CheckFramebufferStatus(kFramebuffer) != kFramebufferComplete) {
                Debug::LogError("the window's picture framebuffer is incomplete");
                return false;
            }
        }
        return true;
    }

    // Copies the picture into the window, between black bars when the window is wider.
    void Present() {
        const Viewport& v = geometry.viewport;
        calls.BindFramebuffer(kFramebuffer, 0);
        if (letterboxed()) {
            // glClear honours the scissor test, so a rectangle left over from the renderer would
            // leave part of the bars uncleared.
            calls.Disable(kScissorTest);
            calls.Viewport(0, 0, geometry.drawableWidth, geometry.drawableHeight);
            calls.ClearColor(0, 0, 0, 1);
            calls.Clear(kColorBufferBit);
        }
        // Rebinds the read side alone; the draw side stays on the window, bound above.
        calls.BindFramebuffer(kReadFramebuffer, fbo);
        // GL's origin is bottom-left; the viewport is measured from the top.
        const int y0 = geometry.drawableHeight - v.y - v.height;
        // Source and target have the same size, so nearest filtering copies pixel for pixel. For
        // the flip, take a drawable 1000 high with a viewport at y 100 and height 700: y0 is 1000
        // - 100 - 700 = 200, measured from the bottom.
        calls.BlitFramebuffer(0, 0, v.width, v.height, v.x, y0, v.x + v.width, y0 + v.height, kColorBufferBit, kNearest);
        calls.BindFramebuffer(kFramebuffer, 0);
    }

    void Draw() {
        if (!BindPicture()) return;
        const Viewport& v = geometry.viewport;
        // In a build without the renderer, Graphics::Render below does nothing, so this clear is
        // the whole picture.
        if (!Graphics::HaveRenderer()) {
            calls.Disable(kScissorTest);
            calls.Viewport(0, 0, v.width, v.height);
            calls.ClearColor(kBlank[0], kBlank[1], kBlank[2], 1);
            calls.Clear(kColorBufferBit | kDepthBufferBit | kStencilBufferBit);
        }
        Graphics::Render(*world, v.width, v.height);
    }

    // Reads the picture's own framebuffer rather than the window, so the bars are not in the file.
    // Call it after Draw, which fills that framebuffer.
    bool Screenshot(const std::string& path) {
        if (!BindPicture()) return false;
        std::vector<std::uint8_t> rgba;
        const Viewport& v = geometry.viewport;
        // ReadPixels gives no reason when it fails, so this text stands in for one; WritePng
        // replaces it with its own.
        std::string error = "the frame cannot be read back";
        if (!Graphics::ReadPixels(*world, v.width, v.height, rgba) ||
            !Graphics::WritePng(path, v.width, v.height, rgba, error)) {
            Debug::LogError("--screenshot: " + error);
            return false;
        }
        return true;
    }

    // --- audio --------------------------------------------------------------------------------

    static void Pull(void* user, Uint8* stream, int bytes) {
        // Runs on SDL's audio thread. SDL counts bytes and the mixer counts frames of one float
        // per channel: with 2 channels a frame is 8 bytes, so 4096 bytes would be 512 frames.
        static_cast<AudioSystem*>(user)->Mix(reinterpret_cast<float*>(stream),
                                             bytes / static_cast<int>(sizeof(float) * AudioSystem::kChannels));
    }

    // Failure here is not an error for the caller: both early returns leave `audio` at 0 and
    // `mixer` null, which CloseAudio takes as nothing to close.
    void OpenAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Debug::Log(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
            return;
        }
        mixer = &world->System<AudioSystem>();
        SDL_AudioSpec want{};
        want.freq = AudioSystem::kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = AudioSystem::kChannels;
        want.samples = 512;  // about 11 ms a pull
        want.callback = &State::Pull;
        want.userdata = mixer;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device wants.
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!audio) {
            Debug::Log(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
            mixer = nullptr;
            return;
        }
        // SDL opens a device paused, so the mixer is told about it before the first Pull can
        // happen.
        mixer->SetDeviceAttached(true);
        SDL_PauseAudioDevice(audio, 0);
    }

    // May be called twice: Run closes the device when its loop ends, and the destructor calls this
    // again and finds `audio` at 0.
    void CloseAudio() {
        if (!audio) return;
        SDL_CloseAudioDevice(audio);  // returns once the audio thread has stopped pulling
        audio = 0;
        mixer->SetDeviceAttached(false);
        mixer = nullptr;
    }
};

// Until `s` exists, a failing step must call SDL_Quit itself; from then on, returning null
// destroys State, which closes whatever was opened. Each null return fills `why` first.
std::unique_ptr<DesktopBackend> DesktopBackend::Open(World& world, int width, int height, std::string& why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    if (!(x11 && *x11) && !(wayland && *wayland)) {
        why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    // Touches come as finger events only; the backend maps them itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The reverse direction is off too, otherwise a mouse press would also arrive as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = std::string("the display cannot be used (") + SDL_GetError() + ")";
        SDL_Quit();
        return nullptr;
    }
    // When the display named cannot be reached, SDL settles for a driver that shows nothing.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        why = "the display cannot be reached (SDL fell back to its " + driver + " driver)";
        SDL_Quit();
        return nullptr;
    }
    auto s = std::make_unique<State>();
    s->world = &world;
    // Links (rate, like, more) go to the desktop's browser.
    Application::SetOpenUrlHandler([](std::string_view url) {
        // The view need not end in a null character, and SDL_OpenURL takes a C string, hence the
        // copy.
        if (SDL_OpenURL(std::string(url).c_str()) != 0) Debug::LogWarning(std::string("cannot open ") + std::string(url) + ": " + SDL_GetError());
    });

    // GL 3.3 core first, GLES 3.0 where the desktop has no such GL.
    struct Profile {
        int mask, major, minor;
        const char* name;
    };
    const Profile profiles[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "GL 3.3 core"}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "GLES 3.0"}};
    std::string glError;
    for (const Profile& p : profiles) {
        // Drops what the previous attempt asked for, so the GLES try starts from SDL's defaults.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        // SDL wants the GL attributes set before the window is created. The window is made on the
        // first pass, and a second pass tries its context on that same window.
        if (!s->window) {
            s->window = SDL_CreateWindow("Drelk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!s->window) {
                why = std::string("the window cannot be opened (") + SDL_GetError() + ")";
                return nullptr;
            }
            SDL_SetWindowMinimumSize(s->window, 90, 160);
        }
        s->gl = SDL_GL_CreateContext(s->window);
        if (s->gl) break;
        // Gathers the reason of each failed profile, so `why` can read "GL 3.3 core: ...; GLES
        // 3.0: ...".
        glError += std::string(glError.empty() ? "" : "; ") + p.name + ": " + SDL_GetError();
    }
    if (!s->gl) {
        why = "no GL context (" + glError + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(s->window, s->gl);
    if (!s->calls.Load()) {
        why = "the GL context lacks framebuffer calls";
        return nullptr;
    }
    std::string error;
    if (!Graphics::Init(world, error)) {
        why = "the renderer cannot start (" + error + ")";
        return nullptr;
    }
    // Replaces the 1 x 1 default geometry, so ReadPicture works even before Run.
    s->RefreshGeometry();
    return std::unique_ptr<DesktopBackend>(new DesktopBackend(std::move(s)));
}

DesktopBackend::DesktopBackend(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because the header only declares State, and unique_ptr needs the complete type to
// delete it.
DesktopBackend::~DesktopBackend() = default;

// Draw reports no failure, so the picture is bound again to learn whether it can be, and to have
// it bound for the read. Nothing is presented, so the window keeps showing its last frame.
bool DesktopBackend::ReadPicture(int& width, int& height, std::vector<std::uint8_t>& rgbaTopDown) {
    State& s = *state_;
    s.Draw();
    if (!s.BindPicture()) return false;
    width = s.geometry.viewport.width;
    height = s.geometry.viewport.height;
    return Graphics::ReadPixels(*s.world, width, height, rgbaTopDown);
}

// --- the frame loop ---------------------------------------------------------------------------

long DesktopBackend::Run(Session& session, ScriptPlayer& script, const RunPlan& plan) {
    State& s = *state_;
    World& world = session.world();
    InputState& in = session.input();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    // Kept as a double because a frame is rarely a whole number of ticks; rounding each period
    // would make the pace drift.
    double deadline = static_cast<double>(last);  // when the next frame may start, in counter ticks
    // Matches no valid rate, so the first pass chooses the swap interval.
    int pacedRate = -1;
    s.OpenAudio();
    s.haptics = std::make_unique<RumbleHaptics>();
    HapticsDevice* const previousHaptics = Haptics::SetDevice(s.haptics.get());
    double elapsed = 0;
    long frames = 0;
    bool go = true;

    // The 1e-9 absorbs rounding in the summed frame times, which could otherwise cost one extra
    // frame. A plan of 0 frames or 0 seconds runs none.
    while (go && !(plan.frames && frames >= *plan.frames) && !(plan.seconds && elapsed >= *plan.seconds - 1e-9)) {
        // Read again on each pass, so the game can change its rate while running; zero or less
        // means 60.
        const int fps = world.time.targetFrameRate > 0 ? world.time.targetFrameRate : 60;
        if (fps != pacedRate) {
            // The display's own refresh paces a matching target without sleeping; otherwise
            // frames sleep to the target and the swap does not wait.
            SDL_DisplayMode mode{};
            // One hertz of slack accepts displays that report 59 for a target of 60. A 144 Hz
            // display with that target does not match, so frames sleep instead.
            const bool matches = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(s.window), &mode) == 0 &&
                                 mode.refresh_rate > 0 && std::abs(mode.refresh_rate - fps) <= 1;
            s.vsync = matches && SDL_GL_SetSwapInterval(1) == 0;
            if (!s.vsync) SDL_GL_SetSwapInterval(0);
            pacedRate = fps;
        }

        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                go = false;
            } else if (e.type == SDL_WINDOWEVENT) {
                // Refreshed at once, so pointer events later in the same queue are mapped with the
                // new shape.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) s.RefreshGeometry();
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.input.Release(in);
            } else if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED) {
                s.haptics->DevicesChanged();
            } else {
                s.input.Handle(e, s.geometry, in);
            }
        }
        if (!go) break;  // the window was closed: no further frame
        // The game is told the picture's size, without the bars.
        in.screenWidth = s.geometry.viewport.width;
        in.screenHeight = s.geometry.viewport.height;

        const Uint64 now = SDL_GetPerformanceCounter();
        // The first frame has no previous one to measure: it lasts one target frame.
        const double frameSeconds = frames == 0 ? 1.0 / fps : static_cast<double>(now - last) / freq;
        last = now;
        // Advanced before the step, because StepFrame expects the time at this frame's end.
        elapsed += frameSeconds;
        go = StepFrame(session, script, elapsed, static_cast<float>(frameSeconds));
        ++frames;

        s.Draw();
        // Repeats the loop's own end conditions, so the last frame is known while its picture can
        // still be saved. Closing the window leaves the loop earlier, without a screenshot.
        const bool lastFrame =
            !go || (plan.frames && frames >= *plan.frames) || (plan.seconds && elapsed >= *plan.seconds - 1e-9);
        if (lastFrame && !plan.screenshot.empty()) {
            const bool written = s.Screenshot(plan.screenshot);
            if (plan.screenshotWritten) *plan.screenshotWritten = written;
        }
        s.Present();
        SDL_GL_SwapWindow(s.window);
        s.haptics->Update();

        if (!s.vsync) {
            const double period = freq / fps;
            // Counts from the previous deadline rather than from now, so a late wake-up shortens
            // the next wait instead of slowing the average rate.
            deadline += period;
            double t = static_cast<double>(SDL_GetPerformanceCounter());
            // At 60 fps, a frame 5 ms late is caught up, while one more than about 16.7 ms late
            // resets the schedule. The reset also handles a deadline left standing while vsync did
            // the pacing.
            if (t > deadline + period) deadline = t;  // fell behind: start over instead of rushing
            while (t < deadline) {
                const double ms = (deadline - t) * 1000.0 / freq;
                // SDL_Delay can oversleep, so it gets about a millisecond less than what remains:
                // 10.4 ms left sleeps 9. The last 2 ms only yield and check the clock again.
                SDL_Delay(ms > 2.0 ? static_cast<Uint32>(ms - 1.0) : 0);
                t = static_cast<double>(SDL_GetPerformanceCounter());
            }
        }
    }
    // The previous device goes back in before ours is destroyed, so Haptics is not left pointing
    // at a dead object.
    Haptics::SetDevice(previousHaptics);
    s.haptics.reset();
    // The mixer belongs to the world, which may be destroyed before this backend, so the audio
    // thread must stop here.
    s.CloseAudio();
    return frames;
}

}  // namespace drelk
