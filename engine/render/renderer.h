#pragma once
// The GL renderer of a world: draws what the render world lists (cameras, lights, meshes,
// shadows, particles, trails, sprites, text) with one code path for GL 3.3 core, GLES 3 and
// WebGL2 (one shader source; its #version line is chosen at run time).
//
// Stable API for the backends (window, headless screenshot, web, benchmarks):
//
//   Renderer& r = world.System<Renderer>();
//   std::string error;
//   if (!r.Init(error)) ...            // once, with the GL context current
//   // or, a part per frame:  while (r.InitStep(error) == Renderer::InitStatus::More) NextFrame();
//   world.Frame(dt);                   // simulates particles and trails (Render phase)
//   r.Render(width, height);           // into the bound framebuffer, every enabled camera
//   r.ReadPixels(width, height, rgba); // optional: the frame, top row first
//
// Threading and context: every call needs the context Init saw to be current. GL objects are
// released by Shutdown, which the destructor calls: destroy the world (or call Shutdown) while
// the context is still current.
//
// Cost: opaque meshes are grouped by material state and mesh into instanced draws (colour and
// pose per instance; procedural models of one kind share a unit mesh scaled per instance). Small
// meshes (up to 300 triangles) drawn a few times in a frame (up to 2,048 vertices in all: cut
// pieces, people's parts, a level's trims and tiles) are merged into one buffer per frame, one
// draw per material state, and every merged caster is one draw in the shadow pass. Particles,
// trails, sprites and text share one program (their shape per vertex) and merge into one draw
// per blend and texture when adjacent in depth order, or when nothing drawn between them covers
// their pixels; blob shadows are one draw. No allocation per object per frame once the buffers
// have grown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace drelk {

class Renderer : public World::SystemBase {
public:
    explicit Renderer(World& world);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Compiles the shaders and makes the buffers on the current context (GL >= 3.3 core, or
    /// GLES >= 3.0). False with a reason when the context is missing or too old, or a shader
    /// does not compile. Calling it again after success does nothing.
    [[nodiscard]] bool Init(std::string& error);
    /// Init in parts, for a start-up that must keep frames short (the web): each call compiles
    /// a few programs, or, where the driver builds programs in the background and says when one
    /// is done, only takes the ones it finished, so no call waits for a link. More until the
    /// last part; call it again next frame. Render draws nothing until Done. Init after some
    /// steps finishes the rest; a lost context (ForgetGpuObjects) starts it over.
    enum class InitStatus { Done, More, Failed };
    [[nodiscard]] InitStatus InitStep(std::string& error);
    /// Whether the next start may use the driver's background builds where it has them (on by
    /// default); off, each step waits for a few programs of its own.
    void AllowBackgroundCompile(bool allowed);
    bool initialized() const;
    /// True on GLES 3 / WebGL2, false on desktop GL.
    bool isGLES() const;

    /// Draws every enabled camera (lowest depth first) into the bound framebuffer, whose size
    /// is width × height pixels; projections use width / height as the aspect. Without Init it
    /// does nothing.
    void Render(int width, int height);

    /// Reads the bound framebuffer's width × height pixels as RGBA, top row first (what image
    /// files want). Waits for drawing to finish. False on a GL error.
    [[nodiscard]] bool ReadPixels(int width, int height, std::vector<std::uint8_t>& rgbaTopDown) const;

    /// Releases every GL object (the context must be current). Init may be called again.
    void Shutdown();
    /// The context was lost (a browser drops WebGL under memory pressure or a GPU reset): every
    /// GL name the renderer holds is forgotten without a GL call, and Render draws nothing until
    /// Init runs again on the restored context. Meshes and textures are kept on the CPU, so
    /// Init (shaders and buffers) and the next Render (meshes and textures, uploaded as new)
    /// rebuild everything.
    void ForgetGpuObjects();

    struct Stats {
        int drawCalls = 0;      ///< glDraw* calls in the last Render
        int triangles = 0;      ///< triangles submitted in the last Render
        int meshInstances = 0;  ///< mesh submeshes drawn (before instancing)
        int uploads = 0;        ///< meshes and textures sent to the GPU in the last Render
        int compiles = 0;       ///< shader variants compiled in the last Render (Init makes them all)
    };
    const Stats& stats() const;
    int drawCalls() const { return stats().drawCalls; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace drelk
