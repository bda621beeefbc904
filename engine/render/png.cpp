// PNG writing through stb_image_write, compiled here with private linkage so it cannot clash
// with another copy of the library in the program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "engine/render/png.h"

#include <utility>

#include "engine/core/data_files.h"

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

// Checks the picture's size, has the library encode the pixels into a string through a callback,
// and passes the finished bytes to DataFiles::WriteWhole. Each failing step returns through one
// helper, which touches `why` only when the caller gave it.
bool WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgbaTopDown, std::string* why) {
    std::string reason;
    const auto fail = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    if (w <= 0 || h <= 0 || rgbaTopDown.size() != static_cast<std::size_t>(w) * h * 4)
        return fail("the picture's size does not match its pixels");
    std::string bytes;
    // The library takes a plain function pointer, so this lambda captures nothing; the string to
    // fill comes back as `context`.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(append, &bytes, w, h, 4, rgbaTopDown.data(), w * 4) == 0 || bytes.empty())
        return fail("cannot encode " + path);
    if (!DataFiles::WriteWhole(path, bytes, reason)) return fail(reason);
    return true;
}

}  // namespace drelk
