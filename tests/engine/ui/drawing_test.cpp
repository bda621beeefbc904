// The UI drawn by the renderer off-screen: fill images, canvas order over the cameras, and the
// sample page over a small 3D scene, written as a PNG for people to look at.
#include <fstream>
#include <map>
#include <sstream>

#include "engine/content/loader.h"
#include "engine/render/font.h"
#include "engine/render/render_world.h"
#include "engine/render/png.h"
#include "engine/render/render_fixture.h"
#include "app/session.h"
#include "platform/ui.h"

namespace drelk::test {
namespace {

// Dark enough to be told from white by the red channel alone, and not black, so a pixel that was
// never painted differs from one painted black.
const Color kBackground{0.1f, 0.1f, 0.1f, 1};

// The tests build canvases and images in the fixture's world, call Draw, and then judge the
// picture by reading single pixels or counting them. Pixel rows count from the bottom, so a y near
// height is at the top.
class UiDrawing : public RenderTest {
protected:
    // The underscore matters: a member named Canvas would hide the component type Canvas that the
    // body uses.
    GameObject* Canvas_(int sortingOrder = 0) {
        return Make("Canvas", {}, [&](GameObject& o) {
            o.AddComponent<RectTransform>();
            o.AddComponent<Canvas>()->sortingOrder = sortingOrder;
        });
    }
    // The image is activated only once its components and colour are in place. The returned
    // pointer lets a test go on changing it between draws.
    Image* FullImage(GameObject* canvas, Color c) {
        GameObject* g = world.NewObject("Image", canvas->transform());
        g->AddComponent<RectTransform>()->StretchToParent();
        auto* img = g->AddComponent<Image>();
        img->color = c;
        world.Activate(*g);
        return img;
    }
    // Red alone is enough, since the tests that use this draw only white over the dark background.
    bool IsWhite(int x, int y) const { return Pixel(x, y).r > 0.9f; }
    float WhiteFraction() const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += IsWhite(x, y) ? 1 : 0;
        return static_cast<float>(n) / static_cast<float>(width * height);
    }
};

struct FillCase {
    const char* name;
    FillMethod method;
    // The side or edge where the fill starts, read according to the method: for Horizontal 0 is
    // left and 1 right, for Vertical 0 is the bottom, and for Radial360 0 is the bottom, 1 the
    // right and 2 the top.
    int origin;
    bool clockwise;
    Vector2 inside, outside;  // fractions of the screen
};

TEST_F(UiDrawing, AFillImageAtHalfCoversHalf) {
    // A clockwise sweep from the bottom climbs the left side first, so half of it covers the left
    // half. From the right it goes down first and covers the bottom half.
    const FillCase cases[] = {
        {"left", FillMethod::Horizontal, 0, true, {0.2f, 0.5f}, {0.8f, 0.5f}},
        {"right", FillMethod::Horizontal, 1, true, {0.8f, 0.5f}, {0.2f, 0.5f}},
        {"bottom", FillMethod::Vertical, 0, true, {0.5f, 0.2f}, {0.5f, 0.8f}},
        {"radial from the bottom, clockwise", FillMethod::Radial360, 0, true, {0.2f, 0.5f}, {0.8f, 0.5f}},
        {"radial from the top, counter-clockwise", FillMethod::Radial360, 2, false, {0.2f, 0.5f}, {0.8f, 0.5f}},
        {"radial from the right, clockwise", FillMethod::Radial360, 1, true, {0.5f, 0.2f}, {0.5f, 0.8f}},
    };
    MakeCamera({0, 0, -10}, {0, 0, 0}, kBackground);
    GameObject* canvas = Canvas_();
    Image* img = FullImage(canvas, Color::white());
    img->type = ImageType::Filled;
    img->fillAmount = 0.5f;
    // One image serves all rows, so each row sets method, origin and direction, and nothing is
    // left over from the row before.
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        Draw();
        // The tolerance leaves room for the pixels along the cut. The two probes after it check
        // that the correct half is filled.
        EXPECT_NEAR(WhiteFraction(), 0.5f, 0.02f);
        EXPECT_TRUE(IsWhite(static_cast<int>(c.inside.x * width), static_cast<int>(c.inside.y * height)));
        EXPECT_TRUE(Near(Pixel(static_cast<int>(c.outside.x * width), static_cast<int>(c.outside.y * height)), kBackground));
    }
    // Empty and full.
    img->fillMethod = FillMethod::Radial360;
    img->fillAmount = 0;
    Draw();
    // No tolerance at the ends: a fill of 0 must not leave a sliver, and a fill of 1 must not
    // leave a gap.
    EXPECT_EQ(WhiteFraction(), 0.0f);
    img->fillAmount = 1;
    Draw();
    EXPECT_EQ(WhiteFraction(), 1.0f);
}

TEST_F(UiDrawing, OverlaysDrawBySortingOrderOverCameraCanvases) {
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0}, kBackground);
    // Red is created first but has the higher order, so creation order alone would put blue on
    // top.
    GameObject* red = Canvas_(5);
    FullImage(red, {1, 0, 0, 1});
    GameObject* blue = Canvas_(0);
    Image* b = FullImage(blue, {0, 0, 1, 1});
    b->rectTransform()->StretchToParent({0, 0}, {0, -20});  // the top fifth of the picture shows red
    GameObject* onCamera = Canvas_(99);
    onCamera->GetComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceCamera;
    onCamera->GetComponent<Canvas>()->worldCamera = cam->gameObject();
    FullImage(onCamera, {0, 1, 0, 1});  // under both overlays despite its order
    Draw();
    EXPECT_TRUE(Near(Centre(), {1, 0, 0, 1}));
    // The camera canvas shows where the overlays leave gaps: a half-transparent overlay.
    red->GetComponent<Canvas>()->SetEnabled(false);
    b->color = {0, 0, 1, 0.5f};
    Draw();
    // Blue at alpha 0.5 over opaque green leaves half of each. The background adds nothing,
    // because the green image covers it completely.
    EXPECT_TRUE(Near(Centre(), {0, 0.5f, 0.5f, 1}, 0.01f));
    // Near the top edge the blue image is cut short, so the green shows unblended.
    EXPECT_TRUE(Near(Pixel(width / 2, height - 5), {0, 1, 0, 1}));
}

TEST_F(UiDrawing, ARoundedPanelKeepsItsCornersAndALabelDrawsInside) {
    Resize(400, 300);
    MakeCamera({0, 0, -10}, {0, 0, 0}, kBackground);
    GameObject* canvas = Canvas_();
    Image* panel = FullImage(canvas, Color::white());
    ASSERT_TRUE(panel->SetSprite("panel_rounded"));
    // Slicing keeps the corners at their own size while the middle stretches, so the probes below
    // can expect small corners on a large panel.
    panel->type = ImageType::Sliced;
    // Created after the panel under the same canvas, so it draws on top of it.
    GameObject* label = world.NewObject("Label", canvas->transform());
    label->AddComponent<RectTransform>()->StretchToParent();
    auto* text = label->AddComponent<Text>();
    text->text = "88";
    text->fontSize = 200;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = {0, 0, 0, 1};
    world.Activate(*label);
    Draw();
    EXPECT_TRUE(Near(Pixel(1, 1), kBackground));                    // outside the round corner
    EXPECT_TRUE(Near(Pixel(width - 2, height - 2), kBackground));
    EXPECT_TRUE(Near(Pixel(width / 2, 5), Color::white()));          // along the straight edge
    EXPECT_TRUE(Near(Pixel(20, height / 2), Color::white()));
    int dark = 0;
    // Scans the whole row, since where the strokes fall depends on the shape of the glyphs.
    for (int x = 0; x < width; ++x) dark += Pixel(x, height / 2).r < 0.2f ? 1 : 0;
    EXPECT_GT(dark, 20);  // the strokes of the digits cross the middle row
}

TEST_F(UiDrawing, SmallTextGainingGlyphsDrawsAsIfItsAtlasWereSentWhole) {
    // Text drawn smaller than its glyphs are made reads the atlas's mipmaps. New glyphs send only
    // the blocks they land in, with those blocks' mipmaps: the text must look the same as with
    // the whole atlas sent with the driver's own mipmaps.
    Resize(300, 80);
    MakeCamera({0, 0, -10}, {0, 0, 0}, kBackground);
    GameObject* canvas = Canvas_();
    GameObject* label = world.NewObject("Label", canvas->transform());
    label->AddComponent<RectTransform>()->StretchToParent();
    auto* text = label->AddComponent<Text>();
    text->text = "LEVEL";
    text->fontSize = 15;
    text->alignment = TextAnchor::MiddleCenter;
    world.Activate(*label);
    // The same frame again after the renderer started afresh with the atlas sent whole.
    const auto drawnWhole = [&] {
        renderer().Shutdown();
        std::string error;
        EXPECT_TRUE(renderer().Init(error)) << error;
        for (const bool display : {false, true}) world.System<RenderWorld>().glyphs(display).texture()->MarkChanged();
        Draw();
        return pixels;
    };
    Draw();
    int lit = 0;
    for (int x = 0; x < width; ++x) lit += Pixel(x, height / 2).r > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 10) << "the text is drawn";
    drawnWhole();
    text->text = "LEVEL 7 quiz jumps";
    Draw();  // the atlas was sent whole just now: this sends the new glyphs' blocks
    const std::vector<std::uint8_t> grown = pixels;
    EXPECT_TRUE(grown == drawnWhole()) << "the grown atlas";
}

// Every built-in sprite in a grid, tinted per row, written as a PNG; each must draw some of its
// cell and leave some of it clear (except the plain white one).
TEST_F(UiDrawing, TheBuiltinSpritesInAGrid) {
    Resize(720, 740);  // four rows of four cells
    MakeCamera({0, 0, -10}, {0, 0, 0}, kBackground);
    GameObject* canvas = Canvas_();
    GameObject* grid = world.NewObject("Grid", canvas->transform());
    grid->AddComponent<RectTransform>()->StretchToParent();
    auto* layout = grid->AddComponent<GridLayoutGroup>();
    layout->cellSize = {160, 160};
    layout->spacing = {20, 20};
    layout->paddingLeft = layout->paddingTop = 10;
    const std::vector<std::string>& names = Ui::BuiltinSpriteNames();
    for (const std::string& n : names) {
        GameObject* cell = world.NewObject(n, grid->transform());
        cell->AddComponent<RectTransform>();
        auto* img = cell->AddComponent<Image>();
        ASSERT_TRUE(img->SetSprite(n)) << n;
        if (n.rfind("panel", 0) == 0) img->type = ImageType::Sliced;
    }
    world.Activate(*grid);
    Draw();
    const std::string path = OutputPath("ui_sprites.png");
    ASSERT_TRUE(WritePng(path, width, height, pixels)) << path;
    std::printf("built-in sprites: %s\n", path.c_str());
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const Rect r = grid->transform()->GetChild(i)->gameObject()->GetComponent<RectTransform>()->screenRect();
        int drawn = 0, total = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x, ++total)
                drawn += Near(Pixel(x, y), kBackground, 0.05f) ? 0 : 1;
        const float cover = static_cast<float>(drawn) / static_cast<float>(total);
        SCOPED_TRACE(names[i]);
        EXPECT_GT(cover, 0.1f);
        if (names[i] != "white") {
            EXPECT_LT(cover, 0.97f);
        }
    }
    EXPECT_EQ(Ui::BuiltinSprite("no_such_icon"), nullptr);
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(UiDrawing, TheSamplePageOverASmallScene) {
    Resize(1080, 1920);
    RegisterAllTypes();
    Content content;
    const std::map<std::string, std::string> files = {
        {"templates/ui_sample.json", ReadFile(std::string(DRELK_SOURCE_DIR) + "/content/templates/ui_sample.json")},
        {"scenes/scene0.json", ReadFile(std::string(DRELK_SOURCE_DIR) + "/tests/engine/ui/content/scenes/scene0.json")},
    };
    // Files are loaded first, then the scene builder is installed, and only then does LoadNow
    // build scene 0 from them.
    ASSERT_TRUE(content.LoadFiles(world, files)) << (content.errors().empty() ? "" : content.errors()[0].Format());
    content.InstallSceneBuilder(world);
    world.LoadNow(0);
    Draw();
    const std::string path = OutputPath("ui_sample.png");
    ASSERT_TRUE(WritePng(path, width, height, pixels)) << path;
    std::printf("ui sample page: %s\n", path.c_str());

    // The bar is filled to 65%: green at a third of its length, the dark track at nine tenths.
    GameObject* back = FindGameObject("ProgressBack");
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(back, nullptr);
    const Rect bar = back->GetComponent<RectTransform>()->screenRect();
    // Both probes sit at mid height, well away from the 65% edge on either side.
    const Color filled = Pixel(static_cast<int>(bar.x + bar.width * 0.33f), static_cast<int>(bar.center().y));
    const Color track = Pixel(static_cast<int>(bar.x + bar.width * 0.9f), static_cast<int>(bar.center().y));
    EXPECT_GT(filled.g, 0.7f);
    EXPECT_LT(track.g, 0.3f);
    // The play button is orange beside its label.
    const Rect play = FindGameObject("PlayButton")->GetComponent<RectTransform>()->screenRect();
    const Color orange = Pixel(static_cast<int>(play.x + 30), static_cast<int>(play.center().y));
    EXPECT_GT(orange.r, 0.9f);
    // Low blue tells orange from the white of a label, which would pass the check on red.
    EXPECT_LT(orange.b, 0.3f);
}

}  // namespace
}  // namespace drelk::test
