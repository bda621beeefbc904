// The off-screen picture behind --screenshot and the game's screen captures (native builds
// only: EGL without a display).
#include <cstdint>
#include <memory>
#include <vector>

#include "app/backends/graphics.h"
#include "engine/core/world.h"

#if __has_include("engine/render/offscreen.h")
#include "engine/render/offscreen.h"
// Selects the working implementation below; without it the stubs compile instead and Create always
// returns null with a reason.
#define DRELK_HAS_OFFSCREEN 1
#endif

namespace drelk {

#ifdef DRELK_HAS_OFFSCREEN
// The context is owned and dies with this State; the world is only borrowed.
struct HeadlessPicture::State {
    std::unique_ptr<OffscreenContext> context;
    World* world = nullptr;
    int width = 0, height = 0;
};

// The context has to exist before Graphics::Init, which readies the renderer for the current one.
// On either failure the local state is dropped, taking any context already made with it, and error
// holds the reason.
std::unique_ptr<HeadlessPicture> HeadlessPicture::Create(World& world, int width, int height, std::string& error) {
    auto state = std::make_unique<State>();
    state->context = OffscreenContext::Create(width, height, error);
    if (!state->context) return nullptr;
    if (!Graphics::Init(world, error)) return nullptr;
    state->world = &world;
    state->width = width;
    state->height = height;
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<HeadlessPicture>(new HeadlessPicture(std::move(state)));
}

bool HeadlessPicture::RenderAndRead(std::vector<std::uint8_t>& rgbaTopDown, std::string& error) {
    State& s = *state_;
    // Another context may have become current since the last call, so this one is bound again
    // before every draw.
    if (!s.context->MakeCurrent()) {
        error = "the off-screen context was lost";
        return false;
    }
    Graphics::Render(*s.world, s.width, s.height);
    if (!Graphics::ReadPixels(*s.world, s.width, s.height, rgbaTopDown)) {
        error = "the frame cannot be read back";
        return false;
    }
    return true;
}

bool HeadlessPicture::RenderAndWrite(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> rgba;
    // Both steps fill error themselves, so the caller gets the reason of whichever failed.
    if (!RenderAndRead(rgba, error)) return false;
    return Graphics::WritePng(path, state_->width, state_->height, rgba, error);
}

int HeadlessPicture::width() const { return state_->width; }
int HeadlessPicture::height() const { return state_->height; }
#else
// Empty but still needed: the destructor below must see a complete State to delete it.
struct HeadlessPicture::State {};

std::unique_ptr<HeadlessPicture> HeadlessPicture::Create(World&, int, int, std::string& error) {
    error = "this build has no renderer";
    return nullptr;
}

bool HeadlessPicture::RenderAndWrite(const std::string&, std::string& error) {
    error = "this build has no renderer";
    return false;
}

bool HeadlessPicture::RenderAndRead(std::vector<std::uint8_t>&, std::string& error) {
    error = "this build has no renderer";
    return false;
}

int HeadlessPicture::width() const { return 0; }
int HeadlessPicture::height() const { return 0; }
#endif

HeadlessPicture::HeadlessPicture(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here because State is incomplete in the header, where the unique_ptr could not delete
// it.
HeadlessPicture::~HeadlessPicture() = default;

}  // namespace drelk
