// EGL off-screen context with a framebuffer object (desktop; the web build has none).
#include "engine/render/offscreen.h"

#if defined(__EMSCRIPTEN__)

namespace drelk {
std::unique_ptr<OffscreenContext> OffscreenContext::Create(int, int, std::string& error, Api) {
    error = "no off-screen contexts on the web";
    return nullptr;
}
OffscreenContext::~OffscreenContext() = default;
bool OffscreenContext::MakeCurrent() { return false; }
}  // namespace drelk

#else

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

namespace drelk {

namespace {
// Matches a whole name in a space-separated list. A plain substring test would find EGL_KHR_image
// inside EGL_KHR_image_base; here the character after the hit is '_', so the search goes on past
// it. A null list, which eglQueryString gives on failure, counts as having no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}
}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, std::string& error, Api api) {
    if (width <= 0 || height <= 0) {
        error = "off-screen size must be positive";
        return nullptr;
    }
    if (api == Api::Auto) {
        // The environment is read just for Api::Auto, so an explicit request by the caller wins. A
        // value other than gles or gl leaves Auto, which tries both APIs.
        const char* env = std::getenv("DRELK_GL");
        if (env && std::strcmp(env, "gles") == 0) api = Api::GLES;
        if (env && std::strcmp(env, "gl") == 0) api = Api::DesktopGL;
    }
    // The constructor is private, so std::make_unique cannot reach it. If Start fails half-way,
    // the destructor frees the handles it had already stored.
    std::unique_ptr<OffscreenContext> ctx(new OffscreenContext());
    if (!ctx->Start(width, height, api, error)) return nullptr;
    return ctx;
}

bool OffscreenContext::Start(int width, int height, Api api, std::string& error) {
    width_ = width;
    height_ = height;
    EGLDisplay display = EGL_NO_DISPLAY;
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    bool surfaceless = false;
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") && HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
        display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        surfaceless = display != EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    // A surfaceless display that does not initialise is dropped, and the default display gets its
    // turn below. The flag must fall with it, because it later decides whether a pbuffer is made.
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) {
        display = EGL_NO_DISPLAY;
        surfaceless = false;
    }
    if (display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            error = "EGL: no display (neither surfaceless nor default)";
            return false;
        }
    }
    display_ = display;

    // Desktop GL 3.3 core first (unless GLES was asked for), then GLES 3.
    const bool tryGl = api != Api::GLES;
    const bool tryGles = api != Api::DesktopGL;
    for (int attempt = 0; attempt < 2 && !context_; ++attempt) {
        const bool gles = attempt == 1;
        if ((gles && !tryGles) || (!gles && !tryGl)) continue;
        // eglCreateContext makes a context for the API bound last on this thread, so the bind has
        // to come before it in each attempt.
        if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) continue;
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                        gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                        EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // No matching config is not fatal yet: with EGL_KHR_no_config_context a context can be
        // made without one. In that case no pbuffer is made either, and the attempt rests on
        // eglMakeCurrent accepting no surface.
        if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) config = nullptr;
        const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        const EGLint glesAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        if (!config && !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) continue;
        EGLContext c = eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, gles ? glesAttribs : glAttribs);
        if (c == EGL_NO_CONTEXT) continue;
        EGLSurface surface = EGL_NO_SURFACE;
        if (!surfaceless || !HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
            const EGLint pbufferAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = config ? eglCreatePbufferSurface(display, config, pbufferAttribs) : EGL_NO_SURFACE;
        }
        // The members are filled in after this succeeds. A context that cannot be made current is
        // destroyed here together with its surface, so the next attempt starts with nothing left
        // over.
        if (!eglMakeCurrent(display, surface, surface, c)) {
            if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
            eglDestroyContext(display, c);
            continue;
        }
        // A non-null context_ also ends the loop, so GLES is not tried after desktop GL has
        // worked.
        context_ = c;
        surface_ = surface;
        gles_ = gles;
    }
    if (!context_) {
        error = "EGL: no GL 3.3 core or GLES 3 context";
        return false;
    }

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "off-screen framebuffer incomplete";
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

// False if there is no context or EGL refuses the switch. The framebuffer is bound after the
// switch, since the GL call acts on whichever context is current.
bool OffscreenContext::MakeCurrent() {
    if (!context_) return false;
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
}

OffscreenContext::~OffscreenContext() {
    if (context_) {
        // GL deletes act on the current context, so this one is made current first; otherwise the
        // same object numbers could be removed from another context.
        eglMakeCurrent(display_, surface_, surface_, context_);
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        // EGL puts off destroying a context while it is current, so it is released before the
        // destroy call.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    if (surface_) eglDestroySurface(display_, surface_);
    // The display is shared by every context of the process: leave it initialised.
}

}  // namespace drelk

#endif  // !__EMSCRIPTEN__
