#pragma once
// Image files into textures (PNG and JPEG through stb_image). Engine-internal.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/render_assets.h"

namespace drelk {

/// Limits on image files: larger files or pictures are refused by name (a 16000x16000 PNG
/// would take a gigabyte once decoded).
constexpr std::size_t kMaxImageFileBytes = 16u << 20;
constexpr int kMaxTextureSize = 4096;

/// Reads an image file into a texture with the bottom row first; nullptr and an error line
/// when it cannot be read. Only regular files within the limits above are read. Not cached
/// (Texture::Load caches per world).
std::shared_ptr<Texture> LoadTextureFile(const std::string& path);

/// "" when the image file at `path` is readable, decodable and within the limits; else the
/// problem in a few words ("is 16000x16000 pixels; ..."). The content loader checks every image
/// a field names with this when the content loads.
std::string ImageFileProblem(const std::string& path);

/// The folder that relative paths given to Texture::Load (material, environment and sprite
/// images named in content) are read from: the content folder, set by the app once the content
/// is loaded. Empty (the default) reads them from the working directory. Process-wide.
void SetTextureFolder(std::string folder);
/// `path` as Texture::Load reads it: joined to the texture folder when relative and a folder is
/// set, unchanged otherwise.
std::string TexturePath(const std::string& path);

}  // namespace drelk
