// What a level costs the GPU the first time it shows: every mesh and texture goes up in the
// frame the level appears (in view or not), and no shader is compiled while a level draws, so
// nothing waits for the first time a prop turns into view or fog comes on.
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

}  // namespace
}  // namespace drelk::test
