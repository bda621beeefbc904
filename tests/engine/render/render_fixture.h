#pragma once
// What the render tests share: one off-screen GL context for the whole test binary (made once,
// destroyed after every world), a fresh world per test with its renderer, helpers that build
// small scenes, and pixel reads in screen coordinates (origin bottom-left).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/offscreen.h"
#include "engine/render/renderer.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk::test {

/// The binary's context, as large as the largest picture a test draws.
inline OffscreenContext* SharedContext(std::string* whyNot = nullptr) {
    static std::string error;
    static std::unique_ptr<OffscreenContext> ctx = OffscreenContext::Create(1080, 1920, error);
    if (whyNot) *whyNot = error;
    if (ctx) ctx->MakeCurrent();
    return ctx.get();
}

/// Where tests leave pictures for people to look at.
inline std::string OutputPath(const std::string& file) {
    const char* dir = std::getenv("DRELK_RENDER_OUT");
    std::string path = dir && *dir ? std::string(dir) : ::testing::TempDir();
    if (path.empty() || path.back() != '/') path += '/';
    return path + file;
}

inline int Channel(float v) { return static_cast<int>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 60, kHeight = 100;

    void SetUp() override {
        std::string error;
        ASSERT_NE(SharedContext(&error), nullptr) << "no off-screen GL: " << error;
        world.MakeCurrent();
        Resize(kWidth, kHeight);
        ASSERT_TRUE(renderer().Init(error)) << error;
        LogRing::Clear();
    }

    void Resize(int w, int h) {
        width = w;
        height = h;
        world.input.screenWidth = w;
        world.input.screenHeight = h;
    }

    Renderer& renderer() { return world.System<Renderer>(); }

    /// An active object with components added by `build` before it wakes.
    template <class Build>
    GameObject* Make(const char* name, Vector3 position, Build build) {
        GameObject* g = world.NewObject(name);
        g->transform()->SetPosition(position);
        build(*g);
        world.Activate(*g);
        return g;
    }

    /// A camera at `position` looking at `target`.
    Camera* MakeCamera(Vector3 position, Vector3 target, Color background = {0.2f, 0.4f, 0.8f, 1}) {
        GameObject* g = Make("Camera", position, [&](GameObject& o) {
            o.SetTag("MainCamera");
            o.transform()->LookAt(target);
            o.AddComponent<Camera>()->backgroundColor = background;
        });
        return g->GetComponent<Camera>();
    }

    /// A box of one colour (vertex colour white, the material carries the colour).
    MeshRenderer* MakeBox(Vector3 position, Vector3 size, std::shared_ptr<Material> material) {
        return MakeMesh(position, Meshes::Box(size), std::move(material));
    }
    MeshRenderer* MakeMesh(Vector3 position, std::shared_ptr<const Mesh> mesh, std::shared_ptr<Material> material) {
        GameObject* g = Make("Mesh", position, [&](GameObject& o) {
            o.AddComponent<MeshFilter>()->mesh = std::move(mesh);
            o.AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
        });
        return g->GetComponent<MeshRenderer>();
    }

    static std::shared_ptr<Material> Colored(Color c, const char* shader = "Standard") {
        auto m = std::make_shared<Material>(Shader::Find(shader));
        m->color = c;
        return m;
    }

    /// Runs a frame (particles and trails move) and draws it; the pixels land in `pixels`.
    void Draw(float seconds = 1.0f / 60) {
        world.Frame(seconds);
        renderer().Render(width, height);
        ASSERT_TRUE(renderer().ReadPixels(width, height, pixels));
    }

    /// A pixel of the last drawing, screen coordinates (origin bottom-left).
    Color Pixel(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    Color Centre() const { return Pixel(width / 2, height / 2); }

    World world;
    int width = kWidth, height = kHeight;
    std::vector<std::uint8_t> pixels;
};

/// Colours equal within `tolerance` per channel (alpha ignored: the framebuffer is opaque).
inline ::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 2.5f / 255.0f) {
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance &&
        std::fabs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << Channel(actual.r) << ", " << Channel(actual.g) << ", "
                                         << Channel(actual.b) << ") expected (" << Channel(expected.r) << ", "
                                         << Channel(expected.g) << ", " << Channel(expected.b) << ")";
}

}  // namespace drelk::test
