#pragma once
// Image files into textures (PNG and JPEG through stb_image). Engine-internal.
#include <memory>
#include <string>

#include "platform/render.h"

namespace drelk {

/// Reads an image file into a texture with the bottom row first; nullptr and an error line
/// when it cannot be read. Not cached (Texture::Load caches per world).
std::shared_ptr<Texture> LoadTextureFile(const std::string& path);

/// The folder that relative paths given to Texture::Load (material, environment and sprite
/// images named in content) are read from: the content folder, set by the app once the content
/// is loaded. Empty (the default) reads them from the working directory. Process-wide.
void SetTextureFolder(std::string folder);
/// `path` as Texture::Load reads it: joined to the texture folder when relative and a folder is
/// set, unchanged otherwise.
std::string TexturePath(const std::string& path);

}  // namespace drelk
