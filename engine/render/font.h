#pragma once
// The glyph atlas: a face of DejaVu Sans rasterised (FreeType; stb_truetype on the web) on first
// use of each character into one RGBA texture (white, coverage in alpha), so all text of a face
// draws with one texture. Engine-internal.
//
// Two faces: Regular (DejaVu Sans, every label) and Display (DejaVu Sans Bold: the title and the
// big texts). A glyph is kept at kPixelsPerEm for metrics and small text, and rasterised again at
// the size it is drawn for large text (GetSized, in steps), so big texts stay crisp on a
// 1080-wide screen instead of being stretched up from 48 pixels.
//
// The font file comes from, in order: bytes handed to SetFontData (Regular; a build that embeds
// the file), the file named by DRELK_FONT (Regular), "fonts/<file>" in the content folder (the
// game ships its fonts; see SetTextureFolder), /usr/share/fonts/truetype/dejavu/<file>. A Display
// atlas without its file uses the Regular one.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render_assets.h"

namespace drelk {

class GlyphAtlas {
public:
    enum class Face { Regular, Display };
    static constexpr int kPixelsPerEm = 48;
    static constexpr int kAtlasSize = 2048;
    /// The largest size a glyph is rasterised at (ems in pixels); larger texts scale this one.
    static constexpr int kLargestSize = 320;

    /// Metrics in ems (one em = the font size); the quad of a glyph spans
    /// [pen + offset, pen + offset + size] with y up from the baseline.
    struct Glyph {
        Vector2 offset{}, size{};
        Vector2 uvMin{}, uvMax{};
        float advance = 0;
        bool drawn = false;  ///< has pixels (a space has none)
    };

    explicit GlyphAtlas(Face face = Face::Regular);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// Process-wide font bytes used by atlases made afterwards (empty: back to the files).
    static void SetFontData(std::vector<std::uint8_t> bytes);

    bool ok() const { return ok_; }
    /// The glyph of a character at kPixelsPerEm (rasterised now if new; a missing one reads as
    /// "?"). Its advance is the one text is laid out with.
    const Glyph& Get(char32_t c);
    /// The same glyph rasterised for text drawn `pixelsPerEm` pixels to the em: at the first
    /// size step at or above it (from kPixelsPerEm up to kLargestSize); metrics in ems as for Get.
    /// Falls back to Get's glyph when the atlas is full.
    const Glyph& GetSized(char32_t c, float pixelsPerEm);
    /// The size step GetSized uses for `pixelsPerEm`.
    static int SizeStep(float pixelsPerEm);
    /// Distance between baselines and from the baseline up to the top of a line, in ems.
    float lineHeight() const { return lineHeight_; }
    float ascender() const { return ascender_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
    bool Rasterise(char32_t c, int pixelsPerEm, Glyph& out);

    struct Rasteriser;  // FreeType, or stb_truetype on the web
    std::unique_ptr<Rasteriser> face_;
    bool ok_ = false;
    std::vector<std::uint8_t> bytes_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<std::uint64_t, Glyph> sized_;  // (size step << 32) | character
    std::shared_ptr<Texture> texture_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    float lineHeight_ = 1.17f, ascender_ = 0.93f;
};

/// Decodes one UTF-8 character at `i` (advancing it); invalid bytes read as U+FFFD.
char32_t NextUtf8(const std::string& s, std::size_t& i);

}  // namespace drelk
