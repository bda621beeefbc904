// PNG writing through stb_image_write, compiled here with private linkage so it cannot clash
// with another copy of the library in the program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "engine/render/png.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace drelk {

bool WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgbaTopDown) {
    if (w <= 0 || h <= 0 || rgbaTopDown.size() != static_cast<std::size_t>(w) * h * 4) return false;
    return stbi_write_png(path.c_str(), w, h, 4, rgbaTopDown.data(), w * 4) != 0;
}

}  // namespace drelk
