// The off-screen target indicator: an icon at the screen's edge toward each shown target that
// the main camera does not see, none for targets on screen or hidden.
#include "engine/render/ui_pass.h"
#include "engine/ui/ui_fixture.h"

namespace drelk::test {
namespace {

class IndicatorTest : public UiTest {
protected:
    void SetUp() override {
        UseRendererForUi();
        Screen(1080, 1920);
        GameObject* cam = world.NewObject("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        world.Activate(*cam);  // at the origin, looking along +Z
        canvas = MakeCanvas();
        GameObject* g = MakeRect("Indicators", canvas, {0.5f, 0.5f}, {}, {});
        g->GetComponent<RectTransform>()->StretchToParent();
        indicator = g->AddComponent<TargetIndicator>();
    }

    IndicatorTarget* Target(const char* name, Vector3 at, bool shown = true) {
        GameObject* g = world.NewObject(name);
        g->transform()->SetPosition(at);
        auto* t = g->AddComponent<IndicatorTarget>();
        t->showIndicator = shown;
        world.Activate(*g);
        return t;
    }

    std::vector<RectTransform*> Icons() const {
        std::vector<RectTransform*> out;
        const Transform* t = indicator->transform();
        for (int i = 0; i < t->childCount(); ++i)
            if (t->GetChild(i)->gameObject()->activeSelf()) out.push_back(t->GetChild(i)->gameObject()->GetComponent<RectTransform>());
        return out;
    }

    GameObject* canvas = nullptr;
    TargetIndicator* indicator = nullptr;
};

TEST_F(IndicatorTest, PointsFromTheEdgeAtTargetsOffTheScreenOnly) {
    Target("Ahead", {0, 0, 10});                  // on screen: no icon
    Target("FarRight", {100, 0, 10});             // off to the right
    Target("HiddenLeft", {-100, 0, 10}, false);   // off screen but hidden
    world.Frame(1.0f / 60);
    ASSERT_EQ(indicator->visibleCount(), 1);
    std::vector<RectTransform*> icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_TRUE(Near2(icons[0]->screenCenter(), {1080 - 60, 960}, 0.5f));
    const Vector3 up = icons[0]->transform()->localRotation() * Vector3::up();
    EXPECT_NEAR(up.x, 1, 1e-3f);  // turned to point right
    EXPECT_NEAR(up.y, 0, 1e-3f);

    // Behind the camera and up: the icon sits on the edge toward it (mirrored projection).
    Target("BehindAbove", {0, 50, -10});
    world.Frame(1.0f / 60);
    ASSERT_EQ(indicator->visibleCount(), 2);
    icons = Icons();
    EXPECT_NEAR(icons[1]->screenCenter().y, 1920 - 60, 0.5f);

    // Showing or hiding a target takes effect in the next frame; on-screen ones never show.
    FindGameObject("HiddenLeft")->GetComponent<IndicatorTarget>()->SetShowIndicator(true);
    FindGameObject("FarRight")->transform()->SetPosition({0, 0, 20});
    world.Frame(1.0f / 60);
    ASSERT_EQ(indicator->visibleCount(), 2);
    icons = Icons();
    EXPECT_TRUE(Near2(icons[0]->screenCenter(), {60, 960}, 0.5f));
    EXPECT_EQ(Icons().size(), 2u);
}

}  // namespace
}  // namespace drelk::test
