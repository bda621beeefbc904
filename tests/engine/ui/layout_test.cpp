// Rectangles: the scaler at phone sizes, anchors, corner offsets, nesting, and screen points to
// a rectangle's own space.
#include "engine/ui/ui_fixture.h"

namespace drelk::test {
namespace {

struct ScreenCase {
    int width, height;
    float match;
    float scale;     // pixels per canvas unit
    Vector2 centre;  // of the corner button, pixels
};

// A 200 × 100 button pinned 40 units in from the upper-right corner. The scale blends the width
// and height ratios logarithmically: sqrt(wr × hr) at match 0.5.
const ScreenCase kScreens[] = {
    {1080, 1920, 0.5f, 1.0f, {940.0f, 1830.0f}},
    {1080, 2400, 0.5f, 1.118034f, {923.475f, 2299.377f}},
    {1536, 2048, 0.5f, 1.231681f, {1363.565f, 1937.149f}},
    {1080, 2400, 0.0f, 1.0f, {940.0f, 2310.0f}},    // width only
    {1080, 2400, 1.0f, 1.25f, {905.0f, 2287.5f}},   // height only
};

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, ScalerPlacesACornerButtonOnEachScreen) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " match " + std::to_string(c.match));
        Screen(c.width, c.height);
        GameObject* canvas = MakeCanvas();
        canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = c.match;
        GameObject* button = MakeRect("Corner", canvas, {1, 1}, {-40, -40}, {200, 100});
        const RectTransform* rt = button->GetComponent<RectTransform>();
        EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-4f);
        EXPECT_TRUE(Near2(rt->screenCenter(), c.centre, 0.01f));
        const Rect r = rt->screenRect();
        EXPECT_NEAR(r.width, 200 * c.scale, 0.01f);
        EXPECT_NEAR(r.height, 100 * c.scale, 0.01f);
        // The canvas covers the screen whatever the scale.
        const Rect whole = canvas->GetComponent<Canvas>()->rect();
        EXPECT_NEAR(whole.width * c.scale, static_cast<float>(c.width), 0.01f);
        EXPECT_NEAR(whole.height * c.scale, static_cast<float>(c.height), 0.01f);
        DestroyImmediate(canvas);
    }
}

TEST_F(LayoutTest, StretchedRectanglesFollowTheirCornerOffsetsAndNest) {
    Screen(1080, 1920);
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect("Panel", canvas, {0.5f, 0.5f}, {}, {});
    auto* p = panel->GetComponent<RectTransform>();
    p->StretchToParent({20, 30}, {-40, -50});
    EXPECT_TRUE(Near2(p->screenRect().min(), {20, 30}));
    EXPECT_TRUE(Near2(p->screenRect().max(), {1040, 1870}));
    EXPECT_TRUE(Near2(p->offsetMin(), {20, 30}));
    EXPECT_TRUE(Near2(p->offsetMax(), {-40, -50}));

    // Moving one corner leaves the other where it was.
    p->SetOffsetMin({100, 100});
    EXPECT_TRUE(Near2(p->screenRect().min(), {100, 100}));
    EXPECT_TRUE(Near2(p->screenRect().max(), {1040, 1870}));
    p->SetOffsetMax({-100, -100});
    EXPECT_TRUE(Near2(p->screenRect().min(), {100, 100}));
    EXPECT_TRUE(Near2(p->screenRect().max(), {980, 1820}));

    // A child stretched over the right half of the panel, then a child pinned to its centre.
    GameObject* half = MakeRect("Half", panel, {}, {}, {});
    auto* h = half->GetComponent<RectTransform>();
    h->anchorMin = {0.5f, 0};
    h->anchorMax = {1, 1};
    h->sizeDelta = {};
    EXPECT_TRUE(Near2(h->screenRect().min(), {540, 100}));
    EXPECT_TRUE(Near2(h->screenRect().max(), {980, 1820}));
    GameObject* dot = MakeRect("Dot", half, {0.5f, 0.5f}, {10, -20}, {40, 40});
    EXPECT_TRUE(Near2(dot->GetComponent<RectTransform>()->screenCenter(), {770, 940}));
}

TEST_F(LayoutTest, ScreenPointsMapIntoScaledAndTurnedRectangles) {
    Screen(1080, 2400);  // scale sqrt(1.25)
    GameObject* canvas = MakeCanvas();
    const float s = canvas->GetComponent<Canvas>()->scaleFactor();
    GameObject* box = MakeRect("Box", canvas, {0.5f, 0.5f}, {}, {200, 100});
    auto* rt = box->GetComponent<RectTransform>();
    const Vector2 centre{540, 1200};
    Vector2 local;
    ASSERT_TRUE(rt->ScreenPointToLocalPoint({centre.x + 50 * s, centre.y - 20 * s}, local));
    EXPECT_TRUE(Near2(local, {50, -20}, 1e-3f));

    // Turned a quarter (counter-clockwise) and doubled: its +x now points up the screen.
    box->transform()->SetLocalEulerAngles({0, 0, 90});
    box->transform()->SetLocalScale({2, 2, 1});
    ASSERT_TRUE(rt->ScreenPointToLocalPoint({centre.x, centre.y + 60 * s}, local));
    EXPECT_TRUE(Near2(local, {30, 0}, 1e-3f));
    EXPECT_TRUE(rt->ContainsScreenPoint({centre.x - 90 * s, centre.y}));  // local y 45 of 50
    EXPECT_FALSE(rt->ContainsScreenPoint({centre.x + 150 * s, centre.y}));  // local y -75
    // Outside any canvas there is no rectangle to map into.
    GameObject* loose = world.NewObject("Loose");
    loose->AddComponent<RectTransform>();
    world.Activate(*loose);
    EXPECT_FALSE(loose->GetComponent<RectTransform>()->ScreenPointToLocalPoint(centre, local));
}

TEST_F(LayoutTest, GridPlacesCellsAndTheFitterSizesTheContent) {
    Screen(1080, 1920);
    GameObject* canvas = MakeCanvas();
    GameObject* content = MakeRect("Content", canvas, {0, 1}, {0, 0}, {460, 0});
    auto* grid = content->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 80};
    grid->spacing = {20, 10};
    grid->paddingLeft = grid->paddingTop = 10;
    content->AddComponent<ContentSizeFitter>();  // vertical: preferred
    for (int i = 0; i < 7; ++i) MakeRect("Cell", content, {0.5f, 0.5f}, {}, {1, 1});
    world.Frame(1.0f / 60);

    // 460 wide: (460 - 10 + 20) / 120 = 3 columns (3.9), so 3 rows for 7 cells.
    EXPECT_TRUE(Near2(grid->gridSize(), {3, 3}));
    const RectTransform* rt = content->GetComponent<RectTransform>();
    EXPECT_NEAR(rt->rect().height, 10 + 3 * 80 + 2 * 10, 1e-3f);
    // The fifth cell: row 1, column 1, from the upper-left inside the padding.
    const Rect cell = content->transform()->GetChild(4)->gameObject()->GetComponent<RectTransform>()->screenRect();
    EXPECT_TRUE(Near2(cell.min(), {10 + 120, 1920 - 10 - 90 - 80}));
    EXPECT_TRUE(Near2(cell.size(), {100, 80}));
}

}  // namespace
}  // namespace drelk::test
