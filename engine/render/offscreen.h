#pragma once
// An off-screen GL context with a framebuffer of a fixed size, for headless screenshots, render
// tests and benchmarks. Desktop only (EGL).
//
//   std::string error;
//   auto ctx = OffscreenContext::Create(1080, 1920, error);   // current, framebuffer bound
//   if (!ctx) ...                                             // no EGL / GL here: `error` says why
//   renderer.Init(error); renderer.Render(1080, 1920); renderer.ReadPixels(1080, 1920, rgba);
//
// EGL comes up surfaceless (EGL_MESA_platform_surfaceless) or, failing that, on the default
// display with a 1×1 pbuffer; drawing always goes to the context's own framebuffer object
// (RGBA8 colour, 24-bit depth with stencil). The API is GL 3.3 core, else GLES 3; setting
// DRELK_GL=gles (or asking for Api::GLES) picks GLES. Destroy the renderer (its world) before
// the context.
#include <memory>
#include <string>

namespace drelk {

class OffscreenContext {
public:
    enum class Api { Auto, DesktopGL, GLES };

    /// A context of that framebuffer size, made current with its framebuffer bound; nullptr
    /// and a reason when EGL or a suitable GL is not available.
    [[nodiscard]] static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string& error,
                                                                   Api api = Api::Auto);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool isGLES() const { return gles_; }
    /// Makes the context current again and binds its framebuffer (after other code switched).
    bool MakeCurrent();
    /// The framebuffer object drawing goes to.
    unsigned framebuffer() const { return fbo_; }

private:
    OffscreenContext() = default;
    bool Start(int width, int height, Api api, std::string& error);

    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool gles_ = false;
};

}  // namespace drelk
