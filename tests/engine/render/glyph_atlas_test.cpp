// The glyph atlas: big text is rasterised again at the size it is drawn (in steps), with the
// layout's advances unchanged; the display face is the bold one; the shipped content carries both
// font files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/render/font.h"

namespace drelk {
namespace {

// Coverage of a glyph's cell in the atlas (sum of alpha / 255) and its width in atlas pixels.
struct Ink {
    double coverage = 0;
    int width = 0;
};
Ink InkOf(const GlyphAtlas& atlas, const GlyphAtlas::Glyph& g) {
    const Texture& t = *atlas.texture();
    const int x0 = static_cast<int>(std::lround(g.uvMin.x * t.width)), x1 = static_cast<int>(std::lround(g.uvMax.x * t.width));
    const int y0 = static_cast<int>(std::lround(g.uvMin.y * t.height)), y1 = static_cast<int>(std::lround(g.uvMax.y * t.height));
    Ink ink;
    ink.width = x1 - x0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ink.coverage += t.pixels[(static_cast<std::size_t>(y) * t.width + x) * 4 + 3] / 255.0;
    return ink;
}

TEST(GlyphAtlas, BigTextIsRasterisedAtTheSizeItIsDrawn) {
    struct Step {
        float pixels;
        int step;
    } const steps[] = {{10, 48}, {48, 48}, {49, 60}, {150, 152}, {200, 224}, {320, 320}, {1000, 320}};
    for (const Step& s : steps) EXPECT_EQ(GlyphAtlas::SizeStep(s.pixels), s.step) << s.pixels;

    GlyphAtlas atlas;
    if (!atlas.ok()) GTEST_SKIP() << "no font on this machine";
    const GlyphAtlas::Glyph small = atlas.Get(U'E');
    const GlyphAtlas::Glyph& big = atlas.GetSized(U'E', 200);
    // The same glyph in ems (a text keeps its layout)...
    EXPECT_NEAR(big.advance, small.advance, 0.02f);
    EXPECT_NEAR(big.size.x, small.size.x, 0.05f);
    EXPECT_NEAR(big.size.y, small.size.y, 0.05f);
    // ...made with as many pixels as it is drawn with: 224 to the em against 48.
    const Ink bigInk = InkOf(atlas, big), smallInk = InkOf(atlas, small);
    EXPECT_NEAR(bigInk.width, big.size.x * 224, 2.0);
    EXPECT_GT(bigInk.width, 4 * smallInk.width);
    // Small text reads the kept glyph; asking again makes nothing new.
    EXPECT_EQ(atlas.GetSized(U'E', 30).uvMin.x, small.uvMin.x);
    EXPECT_EQ(atlas.GetSized(U'E', 210).uvMin.x, big.uvMin.x);
}

TEST(GlyphAtlas, TheDisplayFaceIsTheBoldOne) {
    GlyphAtlas regular(GlyphAtlas::Face::Regular), display(GlyphAtlas::Face::Display);
    if (!regular.ok() || !display.ok()) GTEST_SKIP() << "no font on this machine";
    const double thin = InkOf(regular, regular.Get(U'I')).coverage, heavy = InkOf(display, display.Get(U'I')).coverage;
    EXPECT_GT(heavy, 1.3 * thin) << "the display face draws heavier strokes";
    EXPECT_GT(display.Get(U'W').advance, regular.Get(U'W').advance);
}

TEST(GlyphAtlas, TheGameShipsBothFaces) {
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "LICENSE.txt"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(DRELK_SOURCE_DIR) + "/content/fonts/" + file)) << file;
}

}  // namespace
}  // namespace drelk
