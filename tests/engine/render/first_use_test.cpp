// What a level costs the GPU: every mesh and texture goes up in the frame the level appears (in
// view or not) and no shader is compiled while a level draws, so nothing waits for the first
// time a prop turns into view or fog comes on; and a level of boxes, cylinders and one-off cut
// pieces in many sizes and colours draws in a handful of calls, each thing where and as it is.
#include "engine/render/gl.h"
#include "engine/render/render_fixture.h"

namespace drelk::test {
namespace {

class FirstUse : public RenderTest {
protected:
    static std::shared_ptr<Material> Textured(Color texel) {
        auto texture = Texture::Create(2, 2, texel);
        auto m = Colored(Color::white());
        m->mainTexture = texture;
        return m;
    }
};

TEST_F(FirstUse, WhatJoinsIsUploadedAtOnceInViewOrNot) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    Draw();
    // A prop behind the camera, with its own mesh and texture: both go up with it.
    MakeMesh({0, 0, -20}, Meshes::Sphere(0.5f, 12, 6, Color::white(), false), Textured({0.5f, 0.5f, 0.5f, 1}));
    Draw();
    EXPECT_EQ(renderer().stats().uploads, 2);
    EXPECT_EQ(renderer().stats().meshInstances, 0) << "not in view";
    // Turned into view later: drawn, nothing left to upload.
    FindGameObject("Camera")->transform()->LookAt({0, 0, -20});
    Draw();
    EXPECT_EQ(renderer().stats().meshInstances, 1);
    EXPECT_EQ(renderer().stats().uploads, 0);
}

TEST_F(FirstUse, NoShaderIsCompiledWhileDrawing) {
    struct Case {
        const char* name;
        bool fog;
        FogMode mode;
    };
    for (const Case c : {Case{"no fog", false, FogMode::Linear}, Case{"linear fog", true, FogMode::Linear},
                         Case{"exponential fog", true, FogMode::Exponential},
                         Case{"exponential squared fog", true, FogMode::ExponentialSquared}}) {
        SCOPED_TRACE(c.name);
        RenderSettings::SetFog(c.fog);
        RenderSettings::SetFogMode(c.mode);
        MakeCamera({0, 0, -5}, {0, 0, 0});
        MakeBox({-1, 0, 0}, {1, 1, 1}, Colored({0.8f, 0.2f, 0.2f, 1}));
        MakeBox({1, 0, 0}, {1, 1, 1}, Textured({0.9f, 0.9f, 0.9f, 1}));
        MakeBox({0, 1, 0}, {1, 1, 1}, Colored({0.2f, 0.8f, 0.2f, 1}, "Unlit"));
        Draw();
        EXPECT_EQ(renderer().stats().compiles, 0);
        EXPECT_GE(renderer().stats().meshInstances, 3);
        for (GameObject* root : std::vector<GameObject*>(world.roots())) DestroyImmediate(root);
    }
    RenderSettings::SetFog(false);
}

TEST_F(FirstUse, ModelsOfEverySizeAndColourShareOneBatch) {
    Resize(300, 500);
    MakeCamera({0, 0, -10}, {0, 0, 0}, {0, 0, 0, 1});
    struct Model {
        const char* kind;
        Vector3 at, size;
        Color color;
    };
    const Model models[] = {
        {"box", {-2.2f, 2, 0}, {1, 1, 1}, {1, 0, 0, 1}},     {"box", {0, 2, 0}, {1.6f, 0.6f, 1}, {0, 1, 0, 1}},
        {"box", {2.2f, 2, 0}, {0.5f, 1.5f, 1}, {0, 0, 1, 1}}, {"cylinder", {-1.5f, -1, 0}, {1, 2, 1}, {1, 1, 0, 1}},
        {"cylinder", {1.5f, -1, 0}, {0.6f, 1, 0.6f}, {0, 1, 1, 1}},
    };
    auto unlit = Colored(Color::white(), "Unlit");
    for (const Model& m : models)
        Make("Model", m.at, [&](GameObject& o) {
            auto* r = o.AddComponent<MeshRenderer>();
            r->model = m.kind;
            r->size = m.size;
            r->color = m.color;
            r->SetSharedMaterial(unlit);
        });
    Draw();
    // Two kinds of model, one mesh each on the GPU, whatever their sizes and colours; so few
    // small parts then merge into one call.
    EXPECT_EQ(renderer().stats().uploads, 2);
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    for (const Model& m : models) {
        SCOPED_TRACE(std::string(m.kind) + " at " + std::to_string(m.at.x) + ", " + std::to_string(m.at.y));
        const Vector3 c = Camera::main()->WorldToScreenPoint(m.at);
        EXPECT_TRUE(Near(Pixel(static_cast<int>(c.x), static_cast<int>(c.y)), m.color));
        // Its own size: colour just inside its outer edge (the side away from the view's centre,
        // where the front face is the outline), background just outside.
        const float side = m.at.x < 0 ? -1.0f : 1.0f;
        const float front = std::string(m.kind) == "box" ? -m.size.z * 0.5f : 0.0f;  // where the outline is
        const Vector3 inside =
            Camera::main()->WorldToScreenPoint(m.at + Vector3{side * (m.size.x * 0.5f - 0.1f), 0, front});
        const Vector3 outside =
            Camera::main()->WorldToScreenPoint(m.at + Vector3{side * (m.size.x * 0.5f + 0.1f), 0, front});
        EXPECT_TRUE(Near(Pixel(static_cast<int>(inside.x), static_cast<int>(inside.y)), m.color));
        EXPECT_TRUE(Near(Pixel(static_cast<int>(outside.x), static_cast<int>(outside.y)), {0, 0, 0, 1}));
    }
}

// The renderer keeps its look-up of each renderer's filter: a filter taken away or replaced is
// still drawn as it is now.
TEST_F(FirstUse, AReplacedMeshFilterIsDrawnAsItIsNow) {
    MakeCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    MeshRenderer* r = MakeBox({0, 0, 0}, {1, 1, 1}, Colored({1, 0, 0, 1}, "Unlit"));
    Draw();
    EXPECT_TRUE(Near(Centre(), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(Pixel(width / 2 + 6, height / 2), {1, 0, 0, 1})) << "the first box reaches here";
    DestroyImmediate(r->GetComponent<MeshFilter>());
    Draw();
    EXPECT_EQ(renderer().stats().meshInstances, 0);
    EXPECT_TRUE(Near(Centre(), {0, 0, 0, 1}));
    r->gameObject()->AddComponent<MeshFilter>()->mesh = Meshes::Box({0.2f, 0.2f, 0.2f});
    Draw();
    EXPECT_EQ(renderer().stats().meshInstances, 1);
    EXPECT_TRUE(Near(Centre(), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(Pixel(width / 2 + 6, height / 2), {0, 0, 0, 1})) << "the small box, not the first";
}

// A start in parts (a browser frame each) ends with the renderer Init makes: every variant ready
// before the first frame, the same picture; and a start cut short half way (shut down, the
// context lost, or finished at once) leaves nothing half made behind.
TEST_F(FirstUse, AStartInPartsDrawsWhatAStartAtOnceDraws) {
    RenderSettings::SetFog(true);
    RenderSettings::SetFogMode(FogMode::Exponential);
    MakeCamera({0, 0, -5}, {0, 0, 0}, {0.1f, 0.1f, 0.3f, 1});
    MakeBox({-1, 0, 0}, {1, 1, 1}, Colored({0.8f, 0.2f, 0.2f, 1}));
    MakeBox({1, 0, 0}, {1, 1, 1}, Textured({0.2f, 0.9f, 0.3f, 1}));
    MakeMesh({0, 1.2f, 0}, Meshes::Sphere(0.4f, 12, 6, Color::white(), false), Colored({0.9f, 0.9f, 0.2f, 1}, "Unlit"));
    Draw();
    const std::vector<std::uint8_t> before = pixels;

    enum class Cut { None, ShutDown, InitFinishes, ContextLost };
    struct Case {
        const char* name;
        Cut cut;
    };
    const Case cuts[] = {{"parts to the end", Cut::None},
                         {"shut down half way", Cut::ShutDown},
                         {"Init finishes the rest", Cut::InitFinishes},
                         {"context lost half way", Cut::ContextLost}};
    // The driver's background builds, and a few blocking programs per part.
    for (const bool background : {true, false})
        for (const Case& c : cuts) {
            SCOPED_TRACE(std::string(c.name) + (background ? ", background builds" : ", blocking builds"));
            renderer().Shutdown();
            renderer().AllowBackgroundCompile(background);
            std::string error;
            // The first part only sends work; blocking builds then finish a few per part.
            const int partsBeforeCut = background ? 1 : 3;
            for (int part = 0; part < partsBeforeCut; ++part) {
                ASSERT_EQ(renderer().InitStep(error), Renderer::InitStatus::More) << "not in parts: " << error;
                world.Frame(1.0f / 60);
                renderer().Render(width, height);
                EXPECT_EQ(renderer().stats().drawCalls, 0) << "drew before the start ended";
                EXPECT_FALSE(renderer().initialized());
            }
            switch (c.cut) {
                case Cut::None: break;
                case Cut::ShutDown: renderer().Shutdown(); break;
                case Cut::InitFinishes: ASSERT_TRUE(renderer().Init(error)) << error; break;
                case Cut::ContextLost: renderer().ForgetGpuObjects(); break;
            }
            Renderer::InitStatus status = Renderer::InitStatus::More;
            for (int guard = 0; guard < 200 && status == Renderer::InitStatus::More; ++guard)
                status = renderer().InitStep(error);
            ASSERT_EQ(status, Renderer::InitStatus::Done) << error;
            EXPECT_EQ(renderer().InitStep(error), Renderer::InitStatus::Done) << "a finished start does nothing more";
            Draw();
            EXPECT_EQ(renderer().stats().compiles, 0) << "a variant was left for the first frame";
            EXPECT_TRUE(pixels == before) << "the picture after a start in parts differs";
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    renderer().AllowBackgroundCompile(true);
    RenderSettings::SetFog(false);
}

}  // namespace
}  // namespace drelk::test
