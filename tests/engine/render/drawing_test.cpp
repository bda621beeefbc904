// What the renderer draws: surface colours against the background, lighting, fog, blending and
// its order, the gauge fill, batching into few draw calls, and the same bytes on GL and GLES.
#include <cstdio>

#include "engine/render/image.h"
#include "engine/render/png.h"
#include "engine/render/render_fixture.h"
#include "platform/camera.h"
#include "platform/particles.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk::test {
namespace {

const Color kBackground{0.2f, 0.4f, 0.8f, 1};

// A camera at the origin looking along +Z, and everything lit by ambient only unless a case
// says otherwise, so colours come out exactly as given.
class Drawing : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RenderSettings::SetAmbientLight(Color::white());
        MakeCamera({0, 0, 0}, {0, 0, 1}, kBackground);
    }
};

struct SurfaceCase {
    const char* name;
    const char* shader;
    Color material, vertex;
    Color ambient;
    float light;  // intensity of a light shining straight at the face (0: none)
    Color expected;
};

TEST_F(Drawing, SurfaceColourInFrontOfTheBackground) {
    const SurfaceCase cases[] = {
        {"lit by ambient only", "Standard", {1, 0, 0, 1}, Color::white(), Color::white(), 0, {1, 0, 0, 1}},
        {"unlit ignores the light", "Unlit", {0.2f, 0.6f, 0.4f, 1}, Color::white(), {0.1f, 0.1f, 0.1f, 1}, 1, {0.2f, 0.6f, 0.4f, 1}},
        {"vertex colour times material colour", "Standard", {1, 0.5f, 1, 1}, {0.5f, 1, 1, 1}, Color::white(), 0, {0.5f, 0.5f, 1, 1}},
        {"ambient plus a facing light", "Standard", {0.8f, 0.8f, 0.4f, 1}, Color::white(), {0.25f, 0.25f, 0.25f, 1}, 0.5f, {0.6f, 0.6f, 0.3f, 1}},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSettings::SetAmbientLight(c.ambient);
        GameObject* light = nullptr;
        if (c.light > 0) {
            // Shining along +Z onto the face that looks back at the camera.
            light = Make("Light", {}, [&](GameObject& o) { o.AddComponent<Light>()->intensity = c.light; });
        }
        GameObject* box = Make("Box", {0, 0, 5}, [&](GameObject& o) {
            o.AddComponent<MeshFilter>()->mesh = Meshes::Box({2, 2, 2}, c.vertex);
            o.AddComponent<MeshRenderer>()->SetSharedMaterial(Colored(c.material, c.shader));
        });
        Draw();
        EXPECT_TRUE(Near(Centre(), c.expected));
        EXPECT_TRUE(Near(Pixel(0, 0), kBackground));
        EXPECT_TRUE(Near(Pixel(width - 1, height - 1), kBackground));
        DestroyImmediate(box);
        if (light) DestroyImmediate(light);
    }
}

TEST_F(Drawing, FogTurnsFarSurfacesTowardTheFogColour) {
    const Color fog{0.2f, 0.4f, 0.6f, 1};
    struct Case {
        const char* name;
        FogMode mode;
        float distance;
        float surfaceShare;  // how much of the surface colour is left
    };
    const Case cases[] = {
        {"linear, nearer than the start", FogMode::Linear, 5, 1},
        {"linear, half way", FogMode::Linear, 20, 0.5f},
        {"linear, beyond the end", FogMode::Linear, 40, 0},
        {"exponential", FogMode::Exponential, 20, std::exp(-1.0f)},
        {"exponential squared", FogMode::ExponentialSquared, 20, std::exp(-1.0f)},
    };
    RenderSettings::SetFog(true);
    RenderSettings::SetFogColor(fog);
    RenderSettings::SetFogStartDistance(10);
    RenderSettings::SetFogEndDistance(30);
    RenderSettings::SetFogDensity(0.05f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderSettings::SetFogMode(c.mode);
        // A thin white slab facing the camera at exactly that depth.
        MeshRenderer* r = MakeBox({0, 0, c.distance}, {c.distance, c.distance, 0.001f}, Colored(Color::white(), "Unlit"));
        Draw();
        EXPECT_TRUE(Near(Centre(), Color::Lerp(fog, Color::white(), c.surfaceShare), 3.0f / 255));
        DestroyImmediate(r->gameObject());
    }
    // Fog off: the far slab keeps its colour.
    RenderSettings::SetFog(false);
    MakeBox({0, 0, 40}, {40, 40, 0.001f}, Colored(Color::white(), "Unlit"));
    Draw();
    EXPECT_TRUE(Near(Centre(), Color::white()));
}

TEST_F(Drawing, HalfTransparentSurfaceBlendsOverWhatIsBehind) {
    // Two ways the game makes a surface see-through: the shader swap, and the fade-mode
    // properties on the standard shader.
    struct Case {
        const char* name;
        void (*makeSeeThrough)(Material&);
    };
    const Case cases[] = {
        {"see-through shader", [](Material& m) { m.SetShader(Shader::Find("Transparent")); }},
        {"fade mode properties",
         [](Material& m) {
             m.SetFloat("_Mode", 2);
             m.SetInt("_SrcBlend", static_cast<int>(BlendFactor::SrcAlpha));
             m.SetInt("_DstBlend", static_cast<int>(BlendFactor::OneMinusSrcAlpha));
             m.SetInt("_ZWrite", 0);
             m.EnableKeyword("_ALPHABLEND_ON");
             m.renderQueue = 3000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The see-through one is made first: the opaque one behind must still be drawn before it.
        auto glass = Colored({0, 0, 1, 0.5f});
        c.makeSeeThrough(*glass);
        EXPECT_TRUE(glass->isTransparent());
        MeshRenderer* front = MakeBox({0, 0, 5}, {2, 2, 0.1f}, glass);
        MeshRenderer* back = MakeBox({0, 0, 10}, {20, 20, 0.1f}, Colored({1, 0, 0, 1}));
        Draw();
        EXPECT_TRUE(Near(Centre(), {0.5f, 0, 0.5f, 1}));
        EXPECT_TRUE(Near(Pixel(2, 2), {1, 0, 0, 1}));  // only the back one there
        DestroyImmediate(front->gameObject());
        DestroyImmediate(back->gameObject());
    }
}

TEST_F(Drawing, TransparentSurfacesDrawFarthestFirst) {
    // Made nearest first: drawn in creation order the far one would end on top.
    MakeBox({0, 0, 4}, {2, 2, 0.1f}, Colored({0, 1, 0, 0.5f}, "Transparent"));
    MakeBox({0, 0, 6}, {2, 2, 0.1f}, Colored({0, 0, 1, 0.5f}, "Transparent"));
    MakeBox({0, 0, 10}, {20, 20, 0.1f}, Colored({1, 0, 0, 1}));
    Draw();
    // Blue over red, then green over that.
    EXPECT_TRUE(Near(Centre(), {0.25f, 0.5f, 0.25f, 1}));
}

// See-through sprites (a quarter-metre square) and sparks (half a metre) a few metres ahead.
class SeeThrough : public Drawing {
protected:
    SpriteRenderer* MakeSprite(Vector3 at, const std::shared_ptr<Texture>& texture, Color tint) {
        return Make("Sprite", at, [&](GameObject& o) {
                   auto* s = o.AddComponent<SpriteRenderer>();
                   s->sprite = Sprite::Create(texture, 16);
                   s->color = tint;
               })->GetComponent<SpriteRenderer>();
    }
    void MakeSpark(Vector3 at, Color c) {
        Make("Spark", at, [&](GameObject& o) {
            auto* ps = o.AddComponent<ParticleSystem>();
            ps->playOnAwake = false, ps->rateOverTime = 0, ps->startSpeed = 0, ps->startLifetime = 100;
            ps->startSize = 0.5f, ps->startColor = c, ps->shape = ParticleShape::Point;
            ps->Emit(1);
        });
    }
    Color At(Vector3 world) const {
        const Vector3 p = Camera::main()->WorldToScreenPoint(world);
        return Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

TEST_F(SeeThrough, DrawablesApartOnScreenShareOneDrawWhateverTheirKind) {
    // Coins along a track: a ring sprite and a spark each, one behind the other in depth, so back
    // to front they alternate; apart on screen, they draw as one.
    const auto ring = Texture::Create(4, 4, Color::white());
    const Color ringColour{1, 1, 0, 1}, sparkColour{1, 0, 0, 1};
    std::vector<Vector3> coins;
    for (int i = 0; i < 4; ++i) coins.push_back({-0.9f + 0.6f * static_cast<float>(i), 0, 5.0f + 0.5f * static_cast<float>(i)});
    for (const Vector3& c : coins) {
        MakeSprite(c, ring, ringColour);
        MakeSpark(c + Vector3{0, 0.6f, 0}, sparkColour);
    }
    Draw();
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    for (const Vector3& c : coins) {
        EXPECT_TRUE(Near(At(c), ringColour));
        EXPECT_TRUE(Near(At(c + Vector3{0, 0.6f, 0}), sparkColour));
    }
}

TEST_F(SeeThrough, WhatOverlapsKeepsItsOrderBackToFront) {
    // Two half-transparent red sprites of one texture and a blue one of another between them in
    // depth. The near red one may join the far one's draw only where it does not cover the blue.
    const auto redTexture = Texture::Create(4, 4, Color::white()), blueTexture = Texture::Create(4, 4, Color::white());
    const Color red{1, 0, 0, 0.5f}, blue{0, 0, 1, 0.5f};
    const auto over = [](Color top, Color under) {
        return Color{top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
                     top.b * top.a + under.b * (1 - top.a), 1};
    };
    struct Case {
        const char* name;
        float nearX;  // where the near red sprite is
        int drawCalls;
        Color atNear;  // the colour where the near red sprite is
    };
    const Color middle = over(blue, over(red, kBackground));
    const Case cases[] = {
        {"apart: it joins the far one", 1.2f, 2, over(red, kBackground)},
        {"over the blue: it stays on top, in a draw of its own", 0.0f, 3, over(red, middle)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpriteRenderer* made[3] = {MakeSprite({0, 0, 7}, redTexture, red), MakeSprite({0, 0, 6}, blueTexture, blue),
                                         MakeSprite({c.nearX, 0, 5}, redTexture, red)};
        Draw();
        EXPECT_EQ(renderer().stats().drawCalls, c.drawCalls);
        EXPECT_TRUE(Near(At({c.nearX, 0, 5}), c.atNear));
        EXPECT_TRUE(Near(At({0, 0.05f, 6}), c.nearX != 0 ? middle : c.atNear));
        for (const SpriteRenderer* m : made) DestroyImmediate(m->gameObject());
    }
}

TEST_F(Drawing, FillShaderShowsTheGaugeUpToItsValue) {
    auto gauge = Colored({0, 1, 0, 1}, "Fill");
    gauge->SetFloat("_Fill", 0.25f);
    gauge->SetColor("_EmptyColor", {0.3f, 0.3f, 0.3f, 1});
    // Box faces run one u per metre: a quarter scale makes the 4 m face read 0 at its left
    // edge and 1 at its right edge, the way a gauge is set up in content.
    gauge->mainTextureScale = {0.25f, 1};
    MakeBox({0, 0, 5}, {4, 1, 0.1f}, gauge);
    const auto at = [&](float u) {
        const Vector3 s = Camera::main()->WorldToScreenPoint({-2 + 4 * u, 0, 4.95f});
        return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    Draw();
    EXPECT_TRUE(Near(at(0.1f), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(at(0.6f), {0.3f, 0.3f, 0.3f, 1}));
    // Changing the shared material's value moves the fill; a clear empty colour shows what is behind.
    gauge->SetFloat("_Fill", 0.75f);
    gauge->SetColor("_EmptyColor", Color::clear());
    Draw();
    EXPECT_TRUE(Near(at(0.6f), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(at(0.9f), kBackground));
}

TEST_F(Drawing, MainTextureIsSampledAcrossTheFace) {
    // Two texels side by side: red on the left, yellow on the right.
    auto tex = Texture::Create(2, 1);
    tex->filter = Texture::Filter::Point;
    tex->SetPixel(0, 0, {1, 0, 0, 1});
    tex->SetPixel(1, 0, {1, 1, 0, 1});
    for (const char* shader : {"Standard", "Unlit"}) {
        SCOPED_TRACE(shader);
        auto m = Colored({1, 1, 1, 1}, shader);
        m->mainTexture = tex;
        m->mainTextureScale = {0.5f, 0.5f};  // the 2 m face shows the texture once
        MeshRenderer* r = MakeBox({0, 0, 5}, {2, 2, 0.1f}, m);
        const Camera* cam = Camera::main();
        const auto at = [&](float x) {
            const Vector3 s = cam->WorldToScreenPoint({x, 0, 4.95f});
            return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
        };
        Draw();
        EXPECT_TRUE(Near(at(-0.5f), {1, 0, 0, 1}));
        EXPECT_TRUE(Near(at(0.5f), {1, 1, 0, 1}));
        // Offset by half: the texture slides one texel along the face, and the material
        // colour tints it.
        m->mainTextureOffset = {0.5f, 0};
        m->color = {0.5f, 0.5f, 0.5f, 1};
        Draw();
        EXPECT_TRUE(Near(at(-0.5f), {0.5f, 0.5f, 0, 1}));
        DestroyImmediate(r->gameObject());
    }
}

TEST_F(Drawing, ObjectsShareDrawCallsByMaterialState) {
    // A 10 × 10 wall of balls, all in view, each too big to be merged on the CPU: one instanced draw.
    std::vector<MeshRenderer*> boxes;
    auto red = Colored({1, 0, 0, 1}), blue = Colored({0, 0, 1, 1});
    const std::shared_ptr<const Mesh> ball = Meshes::Sphere(0.25f, 24, 12);
    const int ballTriangles = static_cast<int>(ball->triangleCount());
    ASSERT_GT(ballTriangles, 300);
    for (int i = 0; i < 100; ++i) boxes.push_back(MakeMesh({(i % 10 - 4.5f) * 0.6f, (i / 10 - 4.5f) * 0.6f, 12}, ball, red));
    Draw();
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    EXPECT_EQ(renderer().stats().triangles, 100 * ballTriangles);

    // Colour is per instance: renderers with their own copies of different colours still batch.
    for (int i = 0; i < 100; i += 2) boxes[i]->material()->color = {0, 1, 0, 1};
    Draw();
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    const auto colourOf = [&](const MeshRenderer* r) {
        const Vector3 s = Camera::main()->WorldToScreenPoint(r->transform()->position());
        return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    EXPECT_TRUE(Near(colourOf(boxes[0]), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(colourOf(boxes[1]), {1, 0, 0, 1}));

    // A different blend state is another batch; another material that differs only in colour is
    // not. A mirrored pose (its faces wind the other way) is a batch of its own; a small mesh
    // drawn once goes into the frame's merged buffer: balls, the see-through ball, the mirrored
    // one, the merged small one.
    boxes[1]->SetSharedMaterial(Colored({0, 0, 1, 0.5f}, "Transparent"));
    boxes[5]->GetComponent<MeshFilter>()->mesh = Meshes::Sphere(0.25f, 8, 4);
    boxes[7]->transform()->SetLocalScale({-1, 1, 1});
    boxes[9]->SetSharedMaterial(blue);
    Draw();
    EXPECT_EQ(renderer().stats().drawCalls, 4);
    EXPECT_TRUE(Near(colourOf(boxes[5]), {1, 0, 0, 1}));  // the merged sphere, in its material's colour
    EXPECT_TRUE(Near(colourOf(boxes[9]), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(colourOf(boxes[7]), {1, 0, 0, 1}));  // mirrored, still facing out

    // A disabled renderer is not drawn (and costs no instance).
    boxes[0]->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(colourOf(boxes[0]), kBackground));
    EXPECT_FALSE(boxes[0]->isVisible());
    EXPECT_TRUE(boxes[2]->isVisible());

    // Out of view costs nothing.
    for (MeshRenderer* b : boxes) b->transform()->Translate({0, 0, -20});
    Draw();
    EXPECT_EQ(renderer().stats().drawCalls, 0);
    EXPECT_FALSE(boxes[0]->isVisible());
}

// The same small scene with every kind of drawable, built into any world.
void BuildProbeScene(World& w) {
    w.MakeCurrent();
    RenderSettings::SetAmbientLight({0.5f, 0.5f, 0.55f, 1});
    RenderSettings::SetFog(true);
    RenderSettings::SetFogColor({0.7f, 0.8f, 0.9f, 1});
    RenderSettings::SetFogEndDistance(25);
    const auto add = [&](const char* name, Vector3 at, auto build) {
        GameObject* g = w.NewObject(name);
        g->transform()->SetPosition(at);
        build(*g);
        w.Activate(*g);
        return g;
    };
    add("Camera", {0, 4, -6}, [](GameObject& o) {
        o.transform()->LookAt({0, 0, 3});
        o.AddComponent<Camera>()->backgroundColor = {0.7f, 0.8f, 0.9f, 1};
    });
    add("Sun", {}, [](GameObject& o) {
        o.transform()->SetEulerAngles({45, 30, 0});
        o.AddComponent<Light>()->intensity = 0.7f;
    });
    const auto model = [&](const char* kind, Vector3 at, Vector3 size, Color c) {
        return add(kind, at, [&](GameObject& o) {
            auto* r = o.AddComponent<MeshRenderer>();
            r->model = kind, r->size = size, r->color = c, r->segments = 8;
        });
    };
    model("box", {0, -0.5f, 5}, {10, 1, 20}, {0.4f, 0.8f, 0.3f, 1});
    model("sphere", {-1.5f, 0.7f, 2}, {1.4f, 1.4f, 1.4f}, {0.9f, 0.3f, 0.3f, 1})->AddComponent<BlobShadow>()->offset = {0, -0.68f, 0};
    model("cone", {1.5f, 0.8f, 4}, {1.2f, 1.6f, 1.2f}, {1.0f, 0.7f, 0.2f, 1});
    model("capsule", {0, 1, 9}, {1, 2, 1}, {0.4f, 0.4f, 1.0f, 1});
    add("Sparks", {0, 1.5f, 1}, [](GameObject& o) {
        auto* ps = o.AddComponent<ParticleSystem>();
        ps->looping = false, ps->rateOverTime = 0, ps->startSpeed = 2, ps->startSize = 0.3f, ps->startLifetime = 2;
        ps->startColor = {1, 1, 0.3f, 0.9f};
        ps->randomSeed = 7;
        ps->AddBurst(0, 30);
    });
    add("Label", {0, 2.5f, 6}, [](GameObject& o) {
        auto* t = o.AddComponent<TextMesh>();
        t->text = "GO";
        t->color = {0.1f, 0.1f, 0.1f, 1};
    });
}

std::vector<std::uint8_t> DrawProbeScene(World& w, int width, int height) {
    w.input.screenWidth = width;
    w.input.screenHeight = height;
    BuildProbeScene(w);
    std::string error;
    Renderer& r = w.System<Renderer>();
    EXPECT_TRUE(r.Init(error)) << error;
    w.Frame(0.1f);
    r.Render(width, height);
    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(r.ReadPixels(width, height, pixels));
    return pixels;
}

TEST(RenderPaths, DesktopGlAndGlesDrawTheSameBytes) {
    std::string error;
    ASSERT_NE(SharedContext(&error), nullptr) << error;
    constexpr int w = 90, h = 160;
    std::vector<std::uint8_t> desktop, gles;
    {
        auto ctx = OffscreenContext::Create(w, h, error, OffscreenContext::Api::DesktopGL);
        ASSERT_NE(ctx, nullptr) << error;
        World world;
        desktop = DrawProbeScene(world, w, h);
        EXPECT_FALSE(world.System<Renderer>().isGLES());
    }
    {
        auto ctx = OffscreenContext::Create(w, h, error, OffscreenContext::Api::GLES);
        ASSERT_NE(ctx, nullptr) << error;
        ASSERT_TRUE(ctx->isGLES());
        {
            World world;
            gles = DrawProbeScene(world, w, h);
            EXPECT_TRUE(world.System<Renderer>().isGLES());
        }
    }
    SharedContext();  // current again for the other tests
    EXPECT_TRUE(desktop == gles);
    // And the picture is the one we keep (regenerate with DRELK_UPDATE_GOLDEN=1 after a change
    // that is meant to alter it, and look at it first).
    const std::string golden = std::string(DRELK_SOURCE_DIR) + "/tests/engine/render/golden/probe_scene.png";
    if (const char* update = std::getenv("DRELK_UPDATE_GOLDEN"); update && *update == '1') {
        ASSERT_TRUE(WritePng(golden, w, h, desktop));
    }
    const std::shared_ptr<Texture> expected = LoadTextureFile(golden);
    ASSERT_NE(expected, nullptr) << golden;
    ASSERT_EQ(expected->width, w);
    ASSERT_EQ(expected->height, h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
            differing += expected->pixels[(static_cast<std::size_t>(h - 1 - y) * w * 4) + x] != desktop[static_cast<std::size_t>(y) * w * 4 + x];
    EXPECT_EQ(differing, 0) << "the probe scene no longer matches " << golden << "; now drawn: "
                            << (WritePng(OutputPath("probe_scene.png"), w, h, desktop) ? OutputPath("probe_scene.png") : "");
}

TEST(RenderPaths, RendererOutlivingItsContextShutsDownQuietly) {
    std::string error;
    ASSERT_NE(SharedContext(&error), nullptr) << error;
    auto world = std::make_unique<World>();
    {
        auto ctx = OffscreenContext::Create(32, 32, error);
        ASSERT_NE(ctx, nullptr) << error;
        DrawProbeScene(*world, 32, 32);
        ASSERT_TRUE(world->System<Renderer>().initialized());
        // The context goes first, as a backend may tear things down.
    }
    world.reset();  // no context is current: must not touch GL
    EXPECT_NE(SharedContext(), nullptr);
}

}  // namespace
}  // namespace drelk::test
