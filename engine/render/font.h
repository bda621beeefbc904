#pragma once
// The glyph atlas: DejaVu Sans rasterised (FreeType; stb_truetype on the web) on first use of
// each character into one RGBA texture (white, coverage in alpha), so all text draws with one
// texture. Engine-internal.
//
// The font comes from, in order: bytes handed to SetFontData (a build that embeds the font
// file), the file named by DRELK_FONT, /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render.h"

namespace drelk {

class GlyphAtlas {
public:
    static constexpr int kPixelsPerEm = 48;
    static constexpr int kAtlasSize = 1024;

    /// Metrics in ems (one em = the font size); the quad of a glyph spans
    /// [pen + offset, pen + offset + size] with y up from the baseline.
    struct Glyph {
        Vector2 offset{}, size{};
        Vector2 uvMin{}, uvMax{};
        float advance = 0;
        bool drawn = false;  ///< has pixels (a space has none)
    };

    GlyphAtlas();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    /// Process-wide font bytes used by atlases made afterwards (empty: back to the files).
    static void SetFontData(std::vector<std::uint8_t> bytes);

    bool ok() const { return ok_; }
    /// The glyph of a character (rasterised now if new; a missing one reads as "?").
    const Glyph& Get(char32_t c);
    /// Distance between baselines and from the baseline up to the top of a line, in ems.
    float lineHeight() const { return lineHeight_; }
    float ascender() const { return ascender_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
    bool Rasterise(char32_t c, Glyph& out);

    struct Face;  // the rasteriser: FreeType, or stb_truetype on the web
    std::unique_ptr<Face> face_;
    bool ok_ = false;
    std::vector<std::uint8_t> bytes_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::shared_ptr<Texture> texture_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    float lineHeight_ = 1.17f, ascender_ = 0.93f;
};

/// Decodes one UTF-8 character at `i` (advancing it); invalid bytes read as U+FFFD.
char32_t NextUtf8(const std::string& s, std::size_t& i);

}  // namespace drelk
