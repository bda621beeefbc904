#pragma once
// Image files into textures (PNG and JPEG through stb_image). Engine-internal.
#include <memory>
#include <string>

#include "platform/render.h"

namespace drelk {

/// Reads an image file into a texture with the bottom row first; nullptr and an error line
/// when it cannot be read. Not cached (Texture::Load caches per world).
std::shared_ptr<Texture> LoadTextureFile(const std::string& path);

}  // namespace drelk
