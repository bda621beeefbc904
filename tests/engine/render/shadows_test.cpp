// The directional light's shadow map: a lit opaque box darkens the lit ground it hides from the
// light by the light's shadow strength (ambient light stays), only when the light casts shadows;
// blob shadows stand aside while it does.
#include "engine/render/render_fixture.h"

namespace drelk::test {
namespace {

class Shadows : public RenderTest {
protected:
    static constexpr float kAmbient = 0.25f, kDirect = 0.75f, kGround = 0.8f;

    void SetUp() override {
        RenderTest::SetUp();
        RenderSettings::SetAmbientLight({kAmbient, kAmbient, kAmbient, 1});
        camera = MakeCamera({0, 10, 0}, {0, 0, 0.01f});  // looking straight down
        sun = Make("Sun", {}, [](GameObject& o) {
            o.transform()->SetRotation(Quaternion::Euler(90, 0, 0));  // shining straight down
            o.AddComponent<Light>()->intensity = kDirect;
        })->GetComponent<Light>();
        MakeBox({0, -0.5f, 0}, {20, 1, 20}, Colored({kGround, kGround, kGround, 1}));
    }

    /// The ground colour drawn at a point of the ground (y = 0).
    Color GroundAt(float x, float z) const {
        const Vector3 s = camera->WorldToScreenPoint({x, 0, z});
        return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    static Color Grey(float v) { return {v, v, v, 1}; }

    Camera* camera = nullptr;
    Light* sun = nullptr;
};

TEST_F(Shadows, AnOpaqueCasterDarkensOnlyTheGroundItHidesFromTheLight) {
    struct Case {
        const char* name;
        bool shadows;
        float strength;
        float under;  // the ground right under the caster
    };
    const Case cases[] = {
        {"no shadows: the ground is lit everywhere", false, 0.75f, kGround * (kAmbient + kDirect)},
        {"shadows take that share of the direct light", true, 0.75f, kGround * (kAmbient + kDirect * 0.25f)},
        {"full strength leaves the ambient light", true, 1.0f, kGround * kAmbient},
    };
    // Small and high, off to the side, so from the camera it never covers its own shadow.
    MeshRenderer* caster = MakeBox({2.5f, 3, 0}, {1.2f, 1.2f, 1.2f}, Colored({1, 0, 0, 1}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sun->shadows = c.shadows;
        sun->shadowStrength = c.strength;
        Draw();
        EXPECT_TRUE(Near(GroundAt(2.5f, 0), Grey(c.under), 3.0f / 255.0f));
        EXPECT_TRUE(Near(GroundAt(-2.5f, 0), Grey(kGround * (kAmbient + kDirect)))) << "open ground";
        EXPECT_TRUE(Near(GroundAt(2.5f, 2.0f), Grey(kGround * (kAmbient + kDirect)))) << "beside the shadow";
    }
    // A caster that is gone casts nothing.
    DestroyImmediate(caster->gameObject());
    Draw();
    EXPECT_TRUE(Near(GroundAt(2.5f, 0), Grey(kGround * (kAmbient + kDirect))));
    EXPECT_TRUE(LogRing::Lines().empty()) << LogRing::Lines().front().text;
}

TEST_F(Shadows, BlobShadowsStandAsideWhileTheLightCastsShadows) {
    Make("Hero", {2.5f, 0, 0}, [](GameObject& o) {
        auto* s = o.AddComponent<BlobShadow>();
        s->radius = 1.5f;
        s->opacity = 0.5f;
        s->snapToGround = true;
    });
    const float lit = kGround * (kAmbient + kDirect);
    sun->shadows = false;
    Draw();
    EXPECT_LT(GroundAt(2.5f, 0).r, lit - 0.1f) << "the blob darkens the ground";
    sun->shadows = true;
    Draw();
    EXPECT_TRUE(Near(GroundAt(2.5f, 0), Grey(lit))) << "no blob, and nothing casts";
}

}  // namespace
}  // namespace drelk::test
