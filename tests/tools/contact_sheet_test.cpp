// The contact sheet: box-filtered thumbnails (means of the covered area, partial pixels by their
// share) and the grid they are tiled into, names under the tiles.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tools/contact_sheet.h"

namespace drelk {
namespace {

using Px = std::array<int, 3>;

// A grey image from one value per pixel, rows top first.
RgbaImage Grey(int w, int h, const std::vector<int>& values) {
    // Filled already sets alpha to 255, so only the three colour channels are written below.
    // `values` must hold at least w * h entries.
    RgbaImage img = RgbaImage::Filled(w, h, 0, 0, 0);
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 3; ++k) img.pixels[i * 4 + k] = static_cast<std::uint8_t>(values[i]);
    return img;
}

// The colour without its alpha. x and y must lie inside the image, with y counted down from the
// top row.
Px At(const RgbaImage& img, int x, int y) {
    const std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

TEST(BoxShrink, EachPixelIsTheMeanOfTheAreaItCovers) {
    struct Case {
        const char* what;
        int srcW, srcH;
        std::vector<int> src;
        int w, h;
        // One grey value per output pixel. Three pixels into two gives cells 1.5 wide, so {0, 90,
        // 180} becomes (0 + 45) / 1.5 = 30 and (45 + 180) / 1.5 = 150.
        std::vector<int> want;
    } const cases[] = {
        {"whole 2x2 blocks", 4, 2, {0, 40, 200, 200, 80, 120, 100, 100}, 2, 1, {60, 150}},
        {"a thin line fades instead of vanishing", 4, 1, {0, 0, 255, 0}, 1, 1, {64}},
        {"a source pixel split between two cells weighs half in each", 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
        {"the same size copies", 2, 1, {7, 9}, 2, 1, {7, 9}},
        {"three rows into two", 1, 3, {30, 60, 120}, 1, 2, {40, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbaImage out = BoxShrink(Grey(c.srcW, c.srcH, c.src), c.w, c.h);
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        for (int i = 0; i < c.w * c.h; ++i) {
            // Red stands for the other colours, because Grey writes one value to all three. The
            // tolerance of 1 leaves room for rounding: 255 / 4 is 63.75 and the table says 64.
            EXPECT_NEAR(out.pixels[i * 4], c.want[i], 1) << "pixel " << i;
            EXPECT_EQ(out.pixels[i * 4 + 3], 255) << "pixel " << i;
        }
    }
    // An empty source or a zero target size gives an empty image.
    EXPECT_TRUE(BoxShrink(RgbaImage{}, 4, 4).empty());
    EXPECT_TRUE(BoxShrink(Grey(2, 2, {1, 2, 3, 4}), 0, 4).empty());
}

TEST(ContactSheet, TilesLeftToRightThenDownWithGapsAndAShortLastRow) {
    SheetLayout layout;
    layout.columns = 2;
    layout.tileWidth = 4;
    layout.tileHeight = 6;
    layout.gap = 2;
    // With no label strip Compose draws no names, so a row is just 6 + 2 = 8 pixels high and the
    // label "no picture" leaves no mark.
    layout.labelHeight = 0;
    ContactSheet sheet(layout);
    // The frames are flat colours at exactly twice the tile size, so shrinking leaves the colours
    // unchanged and the probes can compare for equality.
    const Px colours[] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    for (const Px& c : colours)
        sheet.Add(RgbaImage::Filled(8, 12, static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                    static_cast<std::uint8_t>(c[2])),
                  "");
    // An empty frame still takes its place in the order, here the second cell of the second row.
    sheet.Add(RgbaImage{}, "no picture");
    sheet.Add(RgbaImage::Filled(8, 12, 255, 255, 255), "");
    const RgbaImage out = sheet.Compose();
    // 5 tiles in 2 columns: 3 rows; each cell is a tile plus a gap, with a gap around the sheet.
    ASSERT_EQ(out.width, 2 + 2 * (4 + 2));
    ASSERT_EQ(out.height, 2 + 3 * (6 + 2));

    // Columns start at x = 2 and 2 + 6 = 8, rows at y = 2, 10 and 18. The gaps are therefore x =
    // 6..7 between the columns and y = 8..9 between the first two rows.
    struct Probe {
        const char* what;
        int x, y;
        Px want;
    } const probes[] = {
        {"tile 0, top left", 2, 2, {200, 0, 0}},
        {"tile 1, right of it", 8 + 3, 2 + 5, {0, 200, 0}},
        {"tile 2 starts the second row", 2, 10, {0, 0, 200}},
        {"a missing picture is a grey tile", 8 + 1, 10 + 1, {60, 60, 64}},
        {"tile 4 alone in the last row", 2 + 3, 18 + 5, {255, 255, 255}},
        {"the gap between columns", 6, 4, {16, 16, 20}},
        {"the gap between rows", 3, 8, {16, 16, 20}},
        {"the empty place after the last tile", 9, 20, {16, 16, 20}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(At(out, p.x, p.y), p.want);
    }
}

TEST(ContactSheet, WritesEachNameUnderItsTile) {
    // TextImage gives an empty image when the atlas has no usable font. 20 is the height Compose
    // asks for below, 24 less 4.
    if (TextImage("Level1", 20).empty()) GTEST_SKIP() << "no font on this machine";
    SheetLayout layout;
    layout.columns = 2;
    layout.tileWidth = 120;
    layout.tileHeight = 40;
    layout.labelHeight = 24;
    ContactSheet sheet(layout);
    sheet.Add(RgbaImage::Filled(120, 40, 0, 0, 0), "Level1");
    sheet.Add(RgbaImage::Filled(120, 40, 0, 0, 0), "");
    const RgbaImage out = sheet.Compose();
    // Bright pixels in the strip under a tile: where a name was written and only there.
    auto brightUnder = [&](int tile) {
        int n = 0;
        // The left edge of the tile's column. Both tiles share the first row, so the strip starts
        // one gap and one tile height down; its ground has a red value of 16, well below the 128
        // that counts as bright.
        const int x0 = layout.gap + tile * (layout.tileWidth + layout.gap);
        for (int y = layout.gap + layout.tileHeight; y < layout.gap + layout.tileHeight + layout.labelHeight; ++y)
            for (int x = x0; x < x0 + layout.tileWidth; ++x) n += At(out, x, y)[0] > 128;
        return n;
    };
    // A low bar, so that the test does not depend on the shapes of one particular font.
    EXPECT_GT(brightUnder(0), 20);
    // The unnamed neighbour also shows that the first name does not run into the next column.
    EXPECT_EQ(brightUnder(1), 0);
}

}  // namespace
}  // namespace drelk
