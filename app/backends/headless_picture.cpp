// The off-screen picture behind --screenshot (native builds only: EGL without a display).
#include <memory>

#include "app/backends/graphics.h"
#include "engine/core/world.h"

#if __has_include("engine/render/offscreen.h")
#include "engine/render/offscreen.h"
#define DRELK_HAS_OFFSCREEN 1
#endif

namespace drelk {

#ifdef DRELK_HAS_OFFSCREEN
struct HeadlessPicture::State {
    std::unique_ptr<OffscreenContext> context;
    World* world = nullptr;
    int width = 0, height = 0;
};

std::unique_ptr<HeadlessPicture> HeadlessPicture::Create(World& world, int width, int height, std::string& error) {
    auto state = std::make_unique<State>();
    state->context = OffscreenContext::Create(width, height, error);
    if (!state->context) return nullptr;
    if (!Graphics::Init(world, error)) return nullptr;
    state->world = &world;
    state->width = width;
    state->height = height;
    return std::unique_ptr<HeadlessPicture>(new HeadlessPicture(std::move(state)));
}

bool HeadlessPicture::RenderAndWrite(const std::string& path, std::string& error) {
    State& s = *state_;
    if (!s.context->MakeCurrent()) {
        error = "the off-screen context was lost";
        return false;
    }
    Graphics::Render(*s.world, s.width, s.height);
    std::vector<std::uint8_t> rgba;
    if (!Graphics::ReadPixels(*s.world, s.width, s.height, rgba)) {
        error = "the frame cannot be read back";
        return false;
    }
    return Graphics::WritePng(path, s.width, s.height, rgba, error);
}
#else
struct HeadlessPicture::State {};

std::unique_ptr<HeadlessPicture> HeadlessPicture::Create(World&, int, int, std::string& error) {
    error = "this build has no renderer";
    return nullptr;
}

bool HeadlessPicture::RenderAndWrite(const std::string&, std::string& error) {
    error = "this build has no renderer";
    return false;
}
#endif

HeadlessPicture::HeadlessPicture(std::unique_ptr<State> state) : state_(std::move(state)) {}
HeadlessPicture::~HeadlessPicture() = default;

}  // namespace drelk
