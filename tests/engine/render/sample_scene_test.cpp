// The sample scene: a few low-poly objects on a ground plane with fog, a light and a blob
// shadow, drawn at phone size and written as a PNG for people to look at. The checks pin what
// makes the look: fog toward the sky colour far away, the shadow darker than the ground beside
// it, and the same bytes on every run.
#include "engine/render/render_fixture.h"

#include "engine/render/png.h"

namespace drelk::test {
namespace {

const Color kSky{0.62f, 0.84f, 0.96f, 1};
const Color kGround{0.45f, 0.78f, 0.36f, 1};

class SampleScene : public RenderTest {
protected:
    MeshRenderer* Model(const char* kind, Vector3 at, Vector3 size, Color color, Vector3 euler = {}) {
        GameObject* g = Make(kind, at, [&](GameObject& o) {
            o.transform()->SetEulerAngles(euler);
            auto* r = o.AddComponent<MeshRenderer>();
            r->model = kind;
            r->size = size;
            r->color = color;
            r->segments = 10;
        });
        return g->GetComponent<MeshRenderer>();
    }

    void Build() {
        RenderSettings::SetAmbientLight({0.55f, 0.55f, 0.6f, 1});
        RenderSettings::SetFog(true);
        RenderSettings::SetFogColor(kSky);
        RenderSettings::SetFogStartDistance(12);
        RenderSettings::SetFogEndDistance(60);
        Make("Sun", {}, [](GameObject& o) {
            o.transform()->SetEulerAngles({50, -30, 0});
            o.AddComponent<Light>()->intensity = 0.6f;
        });
        MakeCamera({0, 7, -8}, {0, 0, 8}, kSky)->fieldOfView = 60;
        Model("box", {0, -0.25f, 40}, {14, 0.5f, 100}, kGround);
        // The hero: a capsule with a blob shadow, and a few props around.
        GameObject* hero = Model("capsule", {0, 1.0f, 0}, {0.8f, 2, 0.8f}, {0.95f, 0.35f, 0.45f, 1})->gameObject();
        auto* shadow = hero->AddComponent<BlobShadow>();
        shadow->radius = 0.8f;
        shadow->snapToGround = true;
        shadow->offset = {0, -1.0f, 0};  // the capsule's feet
        Model("box", {-2.5f, 0.6f, 3}, {1.2f, 1.2f, 1.2f}, {0.98f, 0.75f, 0.2f, 1}, {0, 25, 0});
        Model("sphere", {2.4f, 0.8f, 4}, {1.6f, 1.6f, 1.6f}, {0.3f, 0.55f, 0.95f, 1});
        Model("cylinder", {-1.2f, 0.75f, 8}, {1.0f, 1.5f, 1.0f}, {0.6f, 0.35f, 0.85f, 1});
        Model("cone", {1.6f, 0.9f, 11}, {1.4f, 1.8f, 1.4f}, {1.0f, 0.5f, 0.15f, 1});
        // Trees down both sides, into the fog.
        for (int i = 0; i < 8; ++i) {
            const float z = 6.0f + 7.0f * i, x = (i % 2 ? 5.0f : -5.0f);
            Model("cylinder", {x, 0.6f, z}, {0.4f, 1.2f, 0.4f}, {0.55f, 0.35f, 0.2f, 1});
            Model("cone", {x, 2.1f, z}, {2.0f, 2.4f, 2.0f}, {0.2f, 0.6f, 0.3f, 1});
        }
    }
};

TEST_F(SampleScene, PhoneSizedPictureWithFogAndShadow) {
    Resize(1080, 1920);
    Build();
    Draw();
    const std::string path = OutputPath("sample_scene.png");
    ASSERT_TRUE(WritePng(path, width, height, pixels)) << path;
    std::printf("sample scene: %s\n", path.c_str());

    // The sky is the background; the far end of the ground has gone into the fog.
    EXPECT_TRUE(Near(Pixel(10, height - 10), kSky));
    const Camera* cam = Camera::main();
    const Vector3 farGround = cam->WorldToScreenPoint({0, 0, 75});
    EXPECT_TRUE(Near(Pixel(static_cast<int>(farGround.x), static_cast<int>(farGround.y) - 2), kSky, 0.02f));
    // Under the hero the ground is darker than a little way off to the side.
    const Vector3 under = cam->WorldToScreenPoint({0, 0, -0.5f});
    const Vector3 beside = cam->WorldToScreenPoint({2.0f, 0, -0.5f});
    const Color shaded = Pixel(static_cast<int>(under.x), static_cast<int>(under.y));
    const Color open = Pixel(static_cast<int>(beside.x), static_cast<int>(beside.y));
    EXPECT_LT(shaded.g, open.g - 0.1f);

    // The same scene draws the same bytes again.
    const std::vector<std::uint8_t> first = pixels;
    Draw();
    EXPECT_TRUE(first == pixels);
}

}  // namespace
}  // namespace drelk::test
