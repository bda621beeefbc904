#pragma once
// A contact sheet: full-size frames shrunk to thumbnails and tiled in a grid, left to right and
// top to bottom, each with its name under it, so many levels can be looked over at a glance.
#include <cstdint>
#include <string>
#include <vector>

namespace drelk {

/// RGBA pixels, rows top first.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  ///< width × height × 4 bytes

    static RgbaImage Filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    bool empty() const { return width <= 0 || height <= 0; }
};

/// `src` scaled to `width` × `height` by box filtering: each output pixel is the mean of the
/// source area it covers (partly covered source pixels weigh by the part covered), so thin
/// lines fade instead of flickering away. Empty when either image is empty.
RgbaImage BoxShrink(const RgbaImage& src, int width, int height);

struct SheetLayout {
    int columns = 6;
    int tileWidth = 270, tileHeight = 480;
    int gap = 6;          ///< between tiles and around the sheet
    int labelHeight = 24; ///< the strip under each tile holding its name (0: no names)
};

class ContactSheet {
public:
    explicit ContactSheet(SheetLayout layout = {}) : layout_(layout) {}

    /// Adds the next tile: `frame` shrunk to the tile size (an empty frame leaves the tile dark
    /// grey, for a level that could not be pictured) with `label` under it.
    void Add(const RgbaImage& frame, const std::string& label);
    std::size_t size() const { return tiles_.size(); }

    /// The sheet: rows of `columns` tiles (the last row may be short) on a near-black ground;
    /// names in white, cut to the tile width. Empty with no tiles.
    RgbaImage Compose() const;

private:
    SheetLayout layout_;
    std::vector<RgbaImage> tiles_;
    std::vector<std::string> labels_;
};

/// `text` drawn in the engine's font, `pixelHeight` pixels from the top of a line to the next,
/// white with coverage in alpha; empty when the font is not available or the text is empty.
RgbaImage TextImage(const std::string& text, int pixelHeight);

}  // namespace drelk
