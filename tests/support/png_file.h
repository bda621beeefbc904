#pragma once
// Reading a PNG the game wrote (a screenshot) back as RGBA, rows top first, for tests that look
// at pixels.
#include <filesystem>
#include <vector>

// A private copy of the reader in each test file that includes this (tests link no image library).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace drelk::test {

/// False when the file cannot be read as an image; else its size and 4 bytes a pixel.
inline bool ReadPngRgba(const std::filesystem::path& file, int& width, int& height, std::vector<unsigned char>& rgba) {
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!data) return false;
    rgba.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace drelk::test
