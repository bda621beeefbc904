// Light beyond the flat model: the directional light's shadow map (a lit opaque box darkens the
// lit ground it hides from the light by the light's shadow strength, ambient light stays; blob
// shadows stand aside while it casts), the ambient light that follows the way a face looks, and
// the sky gradient behind everything.
#include "engine/render/render_fixture.h"

namespace drelk::test {
namespace {

class Lighting : public RenderTest {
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

TEST_F(Lighting, AnOpaqueCasterDarkensOnlyTheGroundItHidesFromTheLight) {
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
    // A detail that does not cast: the ground under it stays lit (also when small meshes are
    // merged into one buffer for drawing); it still takes the light itself.
    sun->shadows = true;
    sun->shadowStrength = 1.0f;
    caster->castShadows = false;
    Draw();
    EXPECT_TRUE(Near(GroundAt(2.5f, 0), Grey(kGround * (kAmbient + kDirect)))) << "no shadow from a non-caster";
    caster->castShadows = true;
    // A caster that is gone casts nothing.
    DestroyImmediate(caster->gameObject());
    Draw();
    EXPECT_TRUE(Near(GroundAt(2.5f, 0), Grey(kGround * (kAmbient + kDirect))));
    EXPECT_TRUE(LogRing::Lines().empty()) << LogRing::Lines().front().text;
}

TEST_F(Lighting, SmallPartsOfSeveralPeopleDrawInOneCallPerLookAndCastAsOne) {
    // Three people, each with a part that casts (in the person's own colour) and a detail that
    // does not, high and off to the sides so the camera sees the ground under them. Few and small,
    // they go into the frame's merged buffer with the ground: one call for what casts, one for
    // what does not, and one shadow-map call for every caster.
    sun->shadows = true;
    sun->shadowStrength = 1.0f;
    const Color colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const float rows[3] = {-2, 0, 2};
    for (int i = 0; i < 3; ++i) {
        MakeBox({2.0f, 3, rows[i]}, {0.8f, 0.8f, 0.8f}, Colored(colours[i]));
        MakeBox({-2.0f, 3, rows[i]}, {0.8f, 0.8f, 0.8f}, Colored({1, 1, 0, 1}))->castShadows = false;
    }
    Draw();
    EXPECT_EQ(renderer().stats().drawCalls, 3);
    const Color lit = Grey(kGround * (kAmbient + kDirect)), shaded = Grey(kGround * kAmbient);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("person " + std::to_string(i));
        EXPECT_TRUE(Near(GroundAt(2.0f, rows[i]), shaded, 3.0f / 255.0f)) << "under the caster";
        EXPECT_TRUE(Near(GroundAt(-2.0f, rows[i]), lit)) << "under the detail that casts none";
        const Vector3 top = camera->WorldToScreenPoint({2.0f, 3.4f, rows[i]});
        EXPECT_TRUE(Near(Pixel(static_cast<int>(top.x), static_cast<int>(top.y)), colours[i])) << "its own colour";
    }
    EXPECT_TRUE(Near(GroundAt(0, 1), lit)) << "open ground";
}

TEST_F(Lighting, BlobShadowsStandAsideWhileTheLightCastsShadows) {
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

TEST_F(Lighting, AmbientFollowsTheWayAFaceLooks) {
    // No direct light: what a face shows is its ambient share alone.
    sun->intensity = 0;
    RenderSettings::SetAmbientHemisphere(0.4f);
    camera->transform()->SetPositionAndRotation({0, 8, -8}, Quaternion::Euler(45, 0, 0));
    MeshRenderer* box = MakeBox({0, 1, 0}, {2, 2, 2}, Colored({1, 1, 1, 1}));
    Draw();
    const Vector3 top = camera->WorldToScreenPoint({0, 2, 0.3f});
    const Vector3 side = camera->WorldToScreenPoint({0, 1.2f, -1});
    EXPECT_TRUE(Near(Pixel(static_cast<int>(top.x), static_cast<int>(top.y)), Grey(kAmbient * 1.4f))) << "looking up";
    EXPECT_TRUE(Near(Pixel(static_cast<int>(side.x), static_cast<int>(side.y)), Grey(kAmbient))) << "looking sideways";
    RenderSettings::SetAmbientHemisphere(0);
    Draw();
    EXPECT_TRUE(Near(Pixel(static_cast<int>(top.x), static_cast<int>(top.y)), Grey(kAmbient))) << "flat ambient";
    DestroyImmediate(box->gameObject());
}

TEST_F(Lighting, TheSkyDeepensAboveTheHorizonOnlyWithAGradient) {
    const Color horizon{0.6f, 0.8f, 1.0f, 1};
    camera->backgroundColor = horizon;
    camera->transform()->SetPositionAndRotation({0, 50, 0}, Quaternion::Euler(-30, 0, 0));  // above the ground, looking up
    Draw();
    EXPECT_TRUE(Near(Pixel(width / 2, height - 1), horizon)) << "no gradient: one colour";
    camera->skyGradient = 1;
    Draw();
    const Color high = Pixel(width / 2, height - 1), low = Pixel(width / 2, 0);
    EXPECT_LT(high.r, low.r - 0.05f) << "darker toward the zenith";
    EXPECT_LT(high.g, low.g - 0.05f);
    EXPECT_GT(high.b, high.r) << "and still the sky's hue";
}

}  // namespace
}  // namespace drelk::test
