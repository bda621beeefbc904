/*
 * Turns a series of frames into one labelled overview picture. Add shrinks each frame to the tile
 * size at once and keeps only the thumbnail and its label; Compose later lays these out row by row
 * on a dark ground and pastes the names beneath. BoxShrink serves both paths: it makes the
 * thumbnails, and it reduces the text that TextImage first draws large from a glyph atlas. Images
 * are RGBA, four bytes a pixel with the top row first, while the atlas texture has its bottom row
 * first and is flipped when read.
 */
#include "tools/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"

namespace drelk {

namespace {

// Shows wherever nothing is pasted: gaps, label strips and unused cells of the last row.
constexpr std::uint8_t kGround[3] = {16, 16, 20};
// Fills the tile of an empty frame, lighter than the ground so that the place remains visible.
constexpr std::uint8_t kMissing[3] = {60, 60, 64};

// The source span [lo, hi) of output cell `i` when `from` pixels shrink to `to`, and the share of
// source pixel `s` that lies inside it.
struct Span {
    double lo, hi;
    // The overlap of [lo, hi) with [s, s + 1), or 0 when they do not meet. For cell 0 of 3 pixels
    // shrunk to 2, the span is [0, 1.5): pixel 0 counts 1, pixel 1 counts 0.5 and pixel 2 counts
    // 0.
    double Cover(int s) const { return std::max(0.0, std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s))); }
};
// `to` must not be zero; BoxShrink turns away such sizes before it gets here.
Span CellSpan(int i, int from, int to) {
    const double scale = static_cast<double>(from) / to;
    return {i * scale, (i + 1) * scale};
}

// Pastes `src` at (x, y) of `dst`, clipped to `dst` and to `maxWidth` columns of `src`.
void Paste(RgbaImage& dst, const RgbaImage& src, int x, int y, int maxWidth) {
    const int w = std::min(src.width, maxWidth);
    for (int r = 0; r < src.height; ++r) {
        const int dy = y + r;
        // Skips rather than stops, since rows above the top edge may be followed by rows inside.
        if (dy < 0 || dy >= dst.height) continue;
        for (int c = 0; c < w; ++c) {
            const int dx = x + c;
            if (dx < 0 || dx >= dst.width) continue;
            const std::uint8_t* s = &src.pixels[(static_cast<std::size_t>(r) * src.width + c) * 4];
            std::uint8_t* d = &dst.pixels[(static_cast<std::size_t>(dy) * dst.width + dx) * 4];
            // Blend by the source's alpha over an opaque sheet.
            const int a = s[3];
            // Adding 127 rounds to the nearest value. Alpha 255 gives exactly the source and alpha
            // 0 leaves the sheet as it was; white at alpha 128 over 16 gives 34799 / 255, stored
            // as 136.
            for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[k] * a + d[k] * (255 - a) + 127) / 255);
            d[3] = 255;
        }
    }
}

}  // namespace

// A negative size counts as 0, which keeps the cast to size_t from wrapping into a huge
// allocation.
RgbaImage RgbaImage::Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbaImage img;
    img.width = std::max(0, width);
    img.height = std::max(0, height);
    img.pixels.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
        img.pixels[i + 3] = 255;
    }
    return img;
}

// Each channel is averaged on its own, and colour is not weighted by alpha. Callers with
// transparent pixels must therefore give those a fitting colour too, as TextImage does.
RgbaImage BoxShrink(const RgbaImage& src, int width, int height) {
    RgbaImage out;
    if (src.empty() || width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const Span sy = CellSpan(y, src.height, height);
        const int y0 = static_cast<int>(std::floor(sy.lo));
        // The upper bound takes in a partly covered last row; the min keeps a rounding error in
        // the span from reaching past the image.
        const int y1 = std::min(src.height, static_cast<int>(std::ceil(sy.hi)));
        for (int x = 0; x < width; ++x) {
            const Span sx = CellSpan(x, src.width, width);
            const int x0 = static_cast<int>(std::floor(sx.lo));
            const int x1 = std::min(src.width, static_cast<int>(std::ceil(sx.hi)));
            double sum[4] = {0, 0, 0, 0};
            double weight = 0;
            for (int j = y0; j < y1; ++j) {
                const double wy = sy.Cover(j);
                for (int i = x0; i < x1; ++i) {
                    // The covered area of this source pixel, as height share times width share: a
                    // pixel half covered both ways weighs 0.25.
                    const double w = wy * sx.Cover(i);
                    const std::uint8_t* p = &src.pixels[(static_cast<std::size_t>(j) * src.width + i) * 4];
                    for (int k = 0; k < 4; ++k) sum[k] += w * p[k];
                    weight += w;
                }
            }
            std::uint8_t* d = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int k = 0; k < 4; ++k)
                d[k] = static_cast<std::uint8_t>(std::lround(weight > 0 ? std::clamp(sum[k] / weight, 0.0, 255.0) : 0.0));
        }
    }
    return out;
}

// White text on a transparent ground, exactly pixelHeight high and as wide as the text needs. The
// result is empty for empty text, a height of 0 or less, or an atlas that is not ok. Each call
// builds its own atlas.
RgbaImage TextImage(const std::string& text, int pixelHeight) {
    RgbaImage out;
    if (text.empty() || pixelHeight <= 0) return out;
    GlyphAtlas atlas;
    if (!atlas.ok()) return out;
    // Drawn at the atlas's own size, then shrunk: the box filter keeps the glyph edges smooth.
    const float em = static_cast<float>(GlyphAtlas::kPixelsPerEm);
    struct Placed {
        GlyphAtlas::Glyph glyph;
        // Distance from the start of the line in ems, like the glyph's offset and size; it becomes
        // pixels only when multiplied by `em`.
        float pen;
    };
    std::vector<Placed> placed;
    float pen = 0;
    // NextUtf8 moves `i` past the character it reads, so the loop has no step of its own. This
    // pass only measures, because the image's width must be known before drawing.
    for (std::size_t i = 0; i < text.size();) {
        const GlyphAtlas::Glyph& g = atlas.Get(NextUtf8(text, i));
        placed.push_back({g, pen});
        pen += g.advance;
    }
    // Two spare columns; glyphs are drawn one pixel to the right, which leaves a margin on both
    // sides.
    const int lineW = std::max(1, static_cast<int>(std::ceil(pen * em)) + 2);
    const int lineH = std::max(1, static_cast<int>(std::ceil(atlas.lineHeight() * em)));
    const float baseline = atlas.ascender() * em;  // from the top, in pixels
    RgbaImage big;
    big.width = lineW;
    big.height = lineH;
    // White even where nothing is drawn: BoxShrink mixes in the colour of transparent pixels, and
    // black ones would leave dark edges on the letters.
    big.pixels.assign(static_cast<std::size_t>(lineW) * lineH * 4, 255);
    for (std::size_t i = 3; i < big.pixels.size(); i += 4) big.pixels[i] = 0;

    const Texture& tex = *atlas.texture();
    for (const Placed& p : placed) {
        const GlyphAtlas::Glyph& g = p.glyph;
        if (!g.drawn) continue;
        const int w = static_cast<int>(std::lround(g.size.x * em));
        const int h = static_cast<int>(std::lround(g.size.y * em));
        const int ax = static_cast<int>(std::lround(g.uvMin.x * tex.width));
        const int ay = static_cast<int>(std::lround(g.uvMin.y * tex.height));  // the glyph's bottom row
        const int left = static_cast<int>(std::lround((p.pen + g.offset.x) * em)) + 1;
        // Glyph offsets go up from the baseline and image rows go down, so the glyph's upper edge
        // is subtracted.
        const int top = static_cast<int>(std::lround(baseline - (g.offset.y + g.size.y) * em));
        for (int r = 0; r < h; ++r) {
            const int dy = top + r;
            // With ay = 40 and h = 10, the first row drawn reads atlas row 49 and the last reads
            // row 40.
            const int ty = ay + (h - 1 - r);  // the atlas keeps the bottom row first
            if (dy < 0 || dy >= lineH || ty < 0 || ty >= tex.height) continue;
            for (int c = 0; c < w; ++c) {
                const int dx = left + c;
                const int tx = ax + c;
                if (dx < 0 || dx >= lineW || tx < 0 || tx >= tex.width) continue;
                std::uint8_t& a = big.pixels[(static_cast<std::size_t>(dy) * lineW + dx) * 4 + 3];
                // Keeps the stronger alpha, so a glyph whose box overlaps its neighbour does not
                // erase it.
                a = std::max(a, tex.pixels[(static_cast<std::size_t>(ty) * tex.width + tx) * 4 + 3]);
            }
        }
    }
    const double scale = static_cast<double>(pixelHeight) / lineH;
    return BoxShrink(big, std::max(1, static_cast<int>(std::lround(lineW * scale))), pixelHeight);
}

// The frame is stretched to the tile's shape, whatever its own proportions. Tiles and labels grow
// together, so one index serves both in Compose.
void ContactSheet::Add(const RgbaImage& frame, const std::string& label) {
    RgbaImage tile = frame.empty() ? RgbaImage::Filled(layout_.tileWidth, layout_.tileHeight, kMissing[0], kMissing[1], kMissing[2])
                                   : BoxShrink(frame, layout_.tileWidth, layout_.tileHeight);
    // A frame read back from GL may carry any alpha; the thumbnail shows its colours as they are.
    for (std::size_t i = 3; i < tile.pixels.size(); i += 4) tile.pixels[i] = 255;
    tiles_.push_back(std::move(tile));
    labels_.push_back(label);
}

RgbaImage ContactSheet::Compose() const {
    if (tiles_.empty()) return {};
    const int n = static_cast<int>(tiles_.size());
    // Fewer tiles than columns make a narrower sheet, and a column count below 1 is raised to 1,
    // which keeps the divisions below valid.
    const int columns = std::max(1, std::min(layout_.columns, n));
    // Rounds up, so 5 tiles in 2 columns take 3 rows.
    const int rows = (n + columns - 1) / columns;
    const int cellW = layout_.tileWidth + layout_.gap;
    const int cellH = layout_.tileHeight + layout_.labelHeight + layout_.gap;
    // Each cell carries the gap on its right and below; the one extra gap supplies the left and
    // top border.
    RgbaImage sheet = RgbaImage::Filled(layout_.gap + columns * cellW, layout_.gap + rows * cellH, kGround[0], kGround[1], kGround[2]);
    for (int i = 0; i < n; ++i) {
        const int x = layout_.gap + (i % columns) * cellW;
        const int y = layout_.gap + (i / columns) * cellH;
        Paste(sheet, tiles_[i], x, y, layout_.tileWidth);
        if (layout_.labelHeight > 0) {
            // Two pixels stay free above and below the name. A strip of 4 or less leaves no height
            // for text, so TextImage returns an empty image and nothing is pasted.
            const RgbaImage name = TextImage(labels_[i], layout_.labelHeight - 4);
            // A name too long for its tile is cut off at the right, not shrunk.
            if (!name.empty()) Paste(sheet, name, x + 2, y + layout_.tileHeight + 2, layout_.tileWidth - 4);
        }
    }
    return sheet;
}

}  // namespace drelk
