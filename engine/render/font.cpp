// Glyph atlas and the text layout of TextMesh. Glyphs are rasterised by FreeType on desktop
// and by stb_truetype on the web (whose toolchain has no FreeType); both fill the same atlas.
#include "engine/render/font.h"

#if defined(__EMSCRIPTEN__) || defined(DRELK_FONT_STB_TRUETYPE)
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#else
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/render/image.h"
#include "engine/render/render_world.h"
#include "engine/core/file_read.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {
// Bytes handed to SetFontData, created on first use so they can be set before any atlas exists.
std::vector<std::uint8_t>& FontData() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

std::vector<std::uint8_t> ReadFile(const char* path) {
    // Through the one reader of outside files: a font is a regular file of a few megabytes.
    std::string text, problem;
    // At most 64 MiB (64 << 20 bytes). Every failure becomes an empty vector, which the atlas
    // constructor takes as "try the next source"; the problem text is dropped.
    if (ReadRegularFile(path, 64u << 20, text, problem) != FileReadResult::Ok) return {};
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// One rasterised glyph: coverage rows top down, placed `left` pixels right of the pen and
// `top` pixels above the baseline.
struct Bitmap {
    // pitch is the step in bytes from one row to the next and can differ from width, so rows are
    // addressed by y * pitch.
    int width = 0, height = 0, pitch = 0, left = 0, top = 0;
    // Borrowed from the rasteriser and overwritten by its next Render, so the pixels must be
    // copied out before another glyph is made.
    const unsigned char* rows = nullptr;
    float advance = 0;  // pixels
};
}  // namespace

#if defined(__EMSCRIPTEN__) || defined(DRELK_FONT_STB_TRUETYPE)
// Both versions of this type offer the same Open and Render, so the atlas code does not depend on
// the library. The font bytes are not copied: stb_truetype and FreeType read from the buffer
// passed to Open on later glyph requests, so it has to stay alive and unmoved while glyphs are
// rendered.
struct GlyphAtlas::Rasteriser {
    stbtt_fontinfo font{};
    float scale = 0;  // font units to pixels
    std::vector<unsigned char> pixels;

    bool Open(const std::vector<std::uint8_t>& bytes, float& lineHeight, float& ascender) {
        if (bytes.empty() || !stbtt_InitFont(&font, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) return false;
        scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(kPixelsPerEm));
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
        // scale is pixels per font unit at kPixelsPerEm; dividing by kPixelsPerEm leaves ems per
        // font unit. For a font of 2048 units per em that is (48 / 2048) / 48 = 1 / 2048.
        const float em = scale / static_cast<float>(kPixelsPerEm);
        // descent is negative below the baseline, so subtracting it adds to the height.
        lineHeight = static_cast<float>(ascent - descent + gap) * em;
        ascender = static_cast<float>(ascent) * em;
        return true;
    }
    bool Render(char32_t c, int pixelsPerEm, Bitmap& out) {
        const int index = stbtt_FindGlyphIndex(&font, static_cast<int>(c));
        // Index 0 is the font's "missing glyph" box. Returning false lets Get substitute "?"; a
        // space is let through because its advance is still wanted.
        if (index == 0 && c != U' ') return false;
        scale = stbtt_ScaleForMappingEmToPixels(&font, static_cast<float>(pixelsPerEm));
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
        stbtt_GetGlyphBitmapBox(&font, index, scale, scale, &x0, &y0, &x1, &y1);
        out.advance = static_cast<float>(advance) * scale;
        out.width = x1 - x0;
        out.height = y1 - y0;
        out.pitch = out.width;
        out.left = x0;
        // The box has y pointing down, so the top edge above the baseline is a negative y0; `top`
        // counts upwards.
        out.top = -y0;
        // A glyph without ink has an empty box; it still succeeds, with its advance set and no
        // pixels.
        pixels.assign(static_cast<std::size_t>(std::max(0, out.width * out.height)), 0);
        if (out.width > 0 && out.height > 0)
            stbtt_MakeGlyphBitmap(&font, pixels.data(), out.width, out.height, out.pitch, scale, scale, index);
        out.rows = pixels.data();
        return true;
    }
};
#else
struct GlyphAtlas::Rasteriser {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int size = kPixelsPerEm;  // the pixel size set on `face`
    // The face belongs to the library and has to be released first. The null tests cover an Open
    // that stopped halfway.
    ~Rasteriser() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    bool Open(const std::vector<std::uint8_t>& bytes, float& lineHeight, float& ascender) {
        if (bytes.empty() || FT_Init_FreeType(&library) != 0 ||
            FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
            return false;
        FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm);
        const float em = static_cast<float>(face->units_per_EM);
        // A face without an em size, as bitmap-only fonts have, leaves the caller's default
        // metrics untouched.
        if (em > 0) {
            lineHeight = static_cast<float>(face->height) / em;
            ascender = static_cast<float>(face->ascender) / em;
        }
        return true;
    }
    bool Render(char32_t c, int pixelsPerEm, Bitmap& out) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 && c != U' ') return false;
        // The size stays set on the face between calls, so it is changed only when a different
        // step is asked for, and remembered only if FreeType accepted it.
        if (pixelsPerEm != size && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsPerEm)) == 0) size = pixelsPerEm;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return false;
        const FT_GlyphSlot slot = face->glyph;
        // FreeType gives the advance in 1/64 pixel: 1856 is 29 pixels.
        out.advance = static_cast<float>(slot->advance.x) / 64.0f;
        out.width = static_cast<int>(slot->bitmap.width);
        out.height = static_cast<int>(slot->bitmap.rows);
        out.pitch = slot->bitmap.pitch;
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        out.rows = slot->bitmap.buffer;
        return true;
    }
};
#endif

void GlyphAtlas::SetFontData(std::vector<std::uint8_t> bytes) { FontData() = std::move(bytes); }

GlyphAtlas::GlyphAtlas(Face face) : face_(std::make_unique<Rasteriser>()) {
    // White with zero alpha: Rasterise writes only the alpha byte, so filtered glyph edges blend
    // towards transparent white rather than a dark fringe.
    texture_ = Texture::Create(kAtlasSize, kAtlasSize, Color(1, 1, 1, 0));
    texture_->wrap = Texture::Wrap::Clamp;
    // Does nothing once bytes_ is filled, so the calls below form a chain in which the first
    // source that yields bytes wins.
    const auto fromFiles = [this](const std::string& file) {
        if (bytes_.empty()) bytes_ = ReadFile(TexturePath("fonts/" + file).c_str());
        if (bytes_.empty()) bytes_ = ReadFile(("/usr/share/fonts/truetype/dejavu/" + file).c_str());
    };
    // The bold file has to be tried before FontData and DRELK_FONT, which supply the Regular face
    // and would otherwise take its place.
    if (face == Face::Display) fromFiles("DejaVuSans-Bold.ttf");
    if (bytes_.empty()) bytes_ = FontData();
    if (bytes_.empty()) {
        const char* env = std::getenv("DRELK_FONT");
        if (env && *env) bytes_ = ReadFile(env);
    }
    fromFiles("DejaVuSans.ttf");
    // On failure ok_ stays false: Rasterise then refuses every glyph and Layout returns no quads,
    // so missing fonts cost the text and not the run.
    if (!face_->Open(bytes_, lineHeight_, ascender_)) {
        Debug::LogError("TextMesh: no font (DejaVu Sans not found); text is not drawn");
        return;
    }
    ok_ = true;
}

GlyphAtlas::~GlyphAtlas() = default;

const GlyphAtlas::Glyph& GlyphAtlas::Get(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    // "?" is excluded so that a font lacking it, or a full atlas, ends in a cached blank glyph
    // instead of endless recursion.
    if (!Rasterise(c, kPixelsPerEm, g) && c != U'?') {
        const Glyph q = Get(U'?');
        // Cached under the missing character too, so the font is not searched for it again.
        return glyphs_.emplace(c, q).first->second;
    }
    return glyphs_.emplace(c, g).first->second;
}

// Returns the first step not below the request: 48 stays 48, 50 becomes 60, and 400 is capped at
// 320.
int GlyphAtlas::SizeStep(float pixelsPerEm) {
    // Steps about a quarter apart: a glyph is drawn at most that much smaller than it was made
    // (never larger below kLargestSize), and one text zooming in makes a handful of sizes.
    static constexpr int kSteps[] = {kPixelsPerEm, 60, 72, 88, 104, 128, 152, 184, 224, 272, kLargestSize};
    for (const int step : kSteps)
        if (pixelsPerEm <= static_cast<float>(step)) return step;
    return kLargestSize;
}

const GlyphAtlas::Glyph& GlyphAtlas::GetSized(char32_t c, float pixelsPerEm) {
    const int step = SizeStep(pixelsPerEm);
    // The smallest step shares Get's cache, so small text does not take a second place in the
    // atlas.
    if (step == kPixelsPerEm) return Get(c);
    const std::uint64_t key = (static_cast<std::uint64_t>(step) << 32) | static_cast<std::uint32_t>(c);
    auto it = sized_.find(key);
    if (it != sized_.end()) return it->second;
    Glyph g;
    if (!Rasterise(c, step, g)) g = Get(c);  // unknown character or a full atlas: the small one
    return sized_.emplace(key, g).first->second;
}

// Renders one glyph, copies its coverage into the next free spot and converts its pixel measures
// to ems, so glyphs made at different sizes are interchangeable in layout. Returns false if there
// is no font, no such character or no room; `out` may then be partly filled, and only `drawn` says
// that it has pixels.
bool GlyphAtlas::Rasterise(char32_t c, int pixelsPerEm, Glyph& out) {
    if (!ok_) return false;
    Bitmap bm;
    if (!face_->Render(c, pixelsPerEm, bm)) return false;
    const float px = static_cast<float>(pixelsPerEm);
    out.advance = bm.advance / px;
    const int w = bm.width, h = bm.height;
    if (w <= 0 || h <= 0) return true;
    // Shelf packing with a pixel of air around each glyph so bilinear sampling stays inside.
    if (penX_ + w + 1 > kAtlasSize) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (penY_ + h + 1 > kAtlasSize) {
        Debug::LogWarning("TextMesh: glyph atlas full");
        return false;
    }
    Texture& t = *texture_;
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = bm.rows + y * bm.pitch;
        // Bitmap rows go top down; the atlas keeps the bottom row first.
        const int ty = penY_ + (h - 1 - y);
        // Four bytes per pixel, with alpha at offset 3; the colour bytes stay white.
        for (int x = 0; x < w; ++x) t.pixels[(static_cast<std::size_t>(ty) * kAtlasSize + penX_ + x) * 4 + 3] = src[x];
    }
    t.MarkChanged(penX_, penY_, w, h);
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    out.uvMin = {penX_ * inv, penY_ * inv};
    out.uvMax = {(penX_ + w) * inv, (penY_ + h) * inv};
    // Lower left corner of the quad from the pen. A glyph 36 rows high whose top is 35 above the
    // baseline gets y = -1 / px, reaching one pixel below it.
    out.offset = {static_cast<float>(bm.left) / px, static_cast<float>(bm.top - h) / px};
    out.size = {w / px, h / px};
    out.drawn = true;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    return true;
}

// Needs i < s.size(), and always moves i forward, so a loop over damaged text ends.
char32_t NextUtf8(const std::string& s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) { ++i; return c; }
    // The lead byte's high bits give the number of continuation bytes, and each of those adds six
    // bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else { ++i; return 0xFFFD; }
    // Too few bytes left for the sequence: the rest of the string is consumed as one U+FFFD.
    if (i + extra >= s.size()) { i = s.size(); return 0xFFFD; }
    for (int k = 1; k <= extra; ++k) {
        // Stops at the byte that broke the sequence without consuming it, so it is decoded as the
        // start of the next character.
        if ((b(i + k) & 0xC0) != 0x80) { i += k; return 0xFFFD; }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// ---------------------------------------------------------------------------------------------
// TextMesh layout
// ---------------------------------------------------------------------------------------------

const std::vector<TextMesh::Glyph>& RenderAccess::Layout(TextMesh& t) {
    RenderWorld* rw = RenderWorld::Current();
    RenderRecord& r = Record(t);
    if (!rw) return r.glyphs;
    GlyphAtlas& atlas = rw->glyphs();
    // These five fields are the whole cache key. A new TextMesh field that affects positions must
    // be compared here and stored below, or the old quads stay in use.
    if (r.laidOutText == t.text && r.laidOutSize == t.characterSize && r.laidOutSpacing == t.lineSpacing &&
        r.laidOutAnchor == t.anchor && r.laidOutAlignment == t.alignment)
        return r.glyphs;
    r.laidOutText = t.text;
    r.laidOutSize = t.characterSize;
    r.laidOutSpacing = t.lineSpacing;
    r.laidOutAnchor = t.anchor;
    r.laidOutAlignment = t.alignment;
    r.glyphs.clear();
    if (!atlas.ok()) {
        r.laidOutExtent = {};
        return r.glyphs;
    }
    // Lay out in ems with the first baseline at y = 0, then scale and anchor.
    const float line = atlas.lineHeight() * t.lineSpacing;
    std::vector<float> lineWidths;
    std::vector<std::size_t> lineStarts{0};
    float pen = 0, y = 0, widest = 0;
    std::size_t i = 0;
    while (i < t.text.size()) {
        const char32_t c = NextUtf8(t.text, i);
        if (c == U'\n') {
            lineWidths.push_back(pen);
            widest = std::max(widest, pen);
            pen = 0;
            y -= line;
            // Counts quads, not characters: spaces and other undrawn glyphs add none, so a line's
            // quads run from its start to the next line's start.
            lineStarts.push_back(r.glyphs.size());
            continue;
        }
        const GlyphAtlas::Glyph& g = atlas.Get(c);
        if (g.drawn) {
            const Vector2 lo{pen + g.offset.x, y + g.offset.y};
            r.glyphs.push_back({lo, lo + g.size, g.uvMin, g.uvMax});
        }
        pen += g.advance;
    }
    // The last line has no newline to close it. Empty text therefore counts as one line of width
    // 0, and a trailing newline adds an empty line.
    lineWidths.push_back(pen);
    widest = std::max(widest, pen);
    const int lines = static_cast<int>(lineWidths.size());
    // Horizontal alignment within the widest line.
    for (int l = 0; l < lines; ++l) {
        // For line widths 4 and 2.5 the second has 1.5 to spare: centred it shifts by 0.75,
        // right-aligned by 1.5.
        const float slack = widest - lineWidths[l];
        const float shift = t.alignment == TextAlignment::Left ? 0 : (t.alignment == TextAlignment::Center ? slack * 0.5f : slack);
        const std::size_t end = l + 1 < lines ? lineStarts[l + 1] : r.glyphs.size();
        for (std::size_t k = lineStarts[l]; k < end; ++k) {
            r.glyphs[k].min.x += shift;
            r.glyphs[k].max.x += shift;
        }
    }
    // The block spans x 0..widest and y from the first line's top down to the last line's bottom.
    const float top = atlas.ascender();
    // lineSpacing affects only the gaps between baselines: two lines at height 1.17 and spacing
    // 1.5 make 1.755 + 1.17 = 2.925 ems.
    const float height = line * static_cast<float>(lines - 1) + atlas.lineHeight();
    // The anchor's number is read as a 3 by 3 grid, row by row from the top left: 5 has column 2
    // and row 1, the middle of the right edge. This relies on the enum's order.
    const int a = static_cast<int>(t.anchor);
    const float ax = (a % 3 == 0) ? 0 : (a % 3 == 1 ? widest * 0.5f : widest);
    const float ay = (a / 3 == 0) ? top : (a / 3 == 1 ? top - height * 0.5f : top - height);
    // One line is characterSize metres high.
    const float scale = t.characterSize / atlas.lineHeight();
    for (TextMesh::Glyph& g : r.glyphs) {
        g.min = Vector2{(g.min.x - ax) * scale, (g.min.y - ay) * scale};
        g.max = Vector2{(g.max.x - ax) * scale, (g.max.y - ay) * scale};
    }
    r.laidOutExtent = {widest * scale, height * scale};
    return r.glyphs;
}

Vector2 TextMesh::textSize() {
    // Refreshes the cached extent first, so a change to the text is measured at once and not only
    // after the next draw.
    RenderAccess::Layout(*this);
    const RenderRecord* r = RenderAccess::FindRecord(*this);
    return r ? r->laidOutExtent : Vector2{};
}

}  // namespace drelk
