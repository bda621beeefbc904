// The seam between the backends and the engine's renderer (engine/render/). Builds without the
// renderer still run: the window then shows a cleared frame and --screenshot says why it has no
// picture.
#include "app/backends/graphics.h"

#include "engine/core/world.h"

#if __has_include("engine/render/renderer.h")
#include "engine/render/renderer.h"
#define DRELK_HAS_RENDERER 1
#endif
#if __has_include("engine/render/png.h")
#include "engine/render/png.h"
#define DRELK_HAS_PNG 1
#endif

namespace drelk::Graphics {

#ifdef DRELK_HAS_RENDERER
bool HaveRenderer() { return true; }
bool Init(World& world, std::string& error) { return world.System<Renderer>().Init(error); }
void ForgetContext(World& world) { world.System<Renderer>().ForgetGpuObjects(); }
bool Restore(World& world, std::string& error) { return world.System<Renderer>().Init(error); }
void Render(World& world, int width, int height) { world.System<Renderer>().Render(width, height); }
bool ReadPixels(World& world, int width, int height, std::vector<std::uint8_t>& rgbaTopDown) {
    return world.System<Renderer>().ReadPixels(width, height, rgbaTopDown);
}
#else
bool HaveRenderer() { return false; }
bool Init(World&, std::string&) { return true; }
void ForgetContext(World&) {}
bool Restore(World&, std::string&) { return true; }
void Render(World&, int, int) {}
bool ReadPixels(World&, int, int, std::vector<std::uint8_t>&) { return false; }
#endif

#ifdef DRELK_HAS_PNG
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error) {
    return drelk::WritePng(path, width, height, rgba, &error);
}
#else
bool WritePng(const std::string&, int, int, const std::vector<std::uint8_t>&, std::string& error) {
    error = "this build cannot write PNG files";
    return false;
}
#endif

}  // namespace drelk::Graphics
