#pragma once
/// Reading the drawn screen into an image, and encoding an image as PNG.
///
/// `ReadScreen` is meant for the end of a frame (a sequence after `WaitForEndOfFrame`), when the
/// frame is completely drawn. The backend that owns the drawing surface installs the reader
/// (`SetReader`, e.g. the renderer's framebuffer read); with none installed (headless without
/// drawing, tests) the screen reads as black pixels of `Input::screenWidth()` ×
/// `screenHeight()`, so callers always get an image of the screen's size. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

namespace drelk {

/// 24-bit RGB pixels, 3 bytes each, top row first.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  ///< width × height × 3 bytes
};

namespace ScreenCapture {
/// The whole screen as last drawn. False (and `out` black, of the screen's size) when the
/// installed reader fails.
bool ReadScreen(RgbImage& out);
/// The PNG file bytes of `image` (8-bit RGB, no interlace); empty when the image has no pixels
/// or its buffer does not match its size.
std::vector<std::uint8_t> EncodePng(const RgbImage& image);

/// Backend side: reads the framebuffer as RGBA, top row first, and says its size.
using Reader = std::function<bool(int& width, int& height, std::vector<std::uint8_t>& rgbaTopDown)>;
/// Installs the reader (empty: none).
void SetReader(Reader reader);
}  // namespace ScreenCapture

}  // namespace drelk
