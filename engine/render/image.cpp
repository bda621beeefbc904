// Image loading and the Texture and Sprite helpers.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include "engine/render/image.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/core/file_read.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {
// Clamping first keeps the cast in range, and adding 0.5 rounds to nearest: 0.5 becomes 128, 1
// becomes 255.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }

// A function-local static is built on first use, so the folder can be set or read during static
// initialisation too.
std::string& TextureFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

// Trailing slashes are cut because TexturePath adds its own: "content//" is kept as "content". A
// lone "/" stays.
void SetTextureFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    TextureFolder() = std::move(folder);
}

std::string TexturePath(const std::string& path) {
    const std::string& folder = TextureFolder();
    // Only a leading '/' marks a path as absolute. With the folder "content", "a.png" becomes
    // "content/a.png".
    if (folder.empty() || path.empty() || path.front() == '/') return path;
    return folder + "/" + path;
}

namespace {
// Decodes an image file within the limits; "" or the problem.
std::string DecodeImage(const std::string& path, int& w, int& h, stbi_uc*& data) {
    // Null from the start, so that after any early return the caller may still pass it to
    // stbi_image_free.
    data = nullptr;
    std::string bytes, problem;
    if (ReadRegularFile(path, kMaxImageFileBytes, bytes, problem) != FileReadResult::Ok) return problem;
    // stb_image takes the length as an int, so the size must fit before it is narrowed below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return "is too large";
    const auto* in = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int n = static_cast<int>(bytes.size());
    int channels = 0;
    // The header first: a picture too large for a texture is refused before any pixel is decoded.
    if (!stbi_info_from_memory(in, n, &w, &h, &channels))
        return std::string("cannot be decoded: ") + (stbi_failure_reason() ? stbi_failure_reason() : "not a PNG or JPEG");
    if (w <= 0 || h <= 0 || w > kMaxTextureSize || h > kMaxTextureSize)
        return "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; textures are at most " +
               std::to_string(kMaxTextureSize) + "x" + std::to_string(kMaxTextureSize);
    // The 4 asks for RGBA whatever the file holds, so the result is w * h * 4 bytes, at most 64
    // MiB at 4096x4096; `channels` only receives the file's own count.
    data = stbi_load_from_memory(in, n, &w, &h, &channels, 4);
    if (!data) return std::string("cannot be decoded: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return "";
}
}  // namespace

std::string ImageFileProblem(const std::string& path) {
    int w = 0, h = 0;
    stbi_uc* data = nullptr;
    // The pixels are decoded in full and thrown away, so damage beyond the header can be found
    // too.
    std::string problem = DecodeImage(path, w, h, data);
    stbi_image_free(data);
    return problem;
}

std::shared_ptr<Texture> LoadTextureFile(const std::string& path) {
    int w = 0, h = 0;
    stbi_uc* data = nullptr;
    // A problem always comes with null data, so there is nothing to free on this path.
    if (const std::string problem = DecodeImage(path, w, h, data); !problem.empty()) {
        Debug::LogError("Texture: '" + path + "' " + problem);
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->pixels.resize(static_cast<std::size_t>(w) * h * 4);
    // Files list the top row first; textures keep the bottom row first (uv 0,0 bottom-left).
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // Rows are copied in reverse: with h = 3, file row 0 lands in row 2 and row 1 stays in place.
    for (int y = 0; y < h; ++y) std::memcpy(&t->pixels[(h - 1 - y) * row], data + y * row, row);
    stbi_image_free(data);
    return t;
}

std::shared_ptr<Texture> Texture::Create(int width, int height, Color fill) {
    auto t = std::make_shared<Texture>();
    // Negative sizes become 0, giving a texture without pixels, which TextureFor draws as white.
    t->width = std::max(width, 0);
    t->height = std::max(height, 0);
    t->pixels.resize(static_cast<std::size_t>(t->width) * t->height * 4);
    const std::uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (std::size_t i = 0; i < t->pixels.size(); i += 4) std::memcpy(&t->pixels[i], px, 4);
    return t;
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // Rows follow each other from the bottom: in a texture 4 wide, pixel (1, 2) is number 9 and
    // starts at byte 36.
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
    // TextureFor uploads again only when the version differs, so an edit without this would stay
    // off the screen. For many pixels, SetPixels marks the change just once.
    MarkChanged();
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixels(std::vector<std::uint8_t> rgba) {
    pixels = std::move(rgba);
    // Extra bytes are cut and missing ones become 0, transparent black, since SetPixel and
    // GetPixel index by width and height without checking the array's length.
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    MarkChanged();
}

void Texture::MarkChanged(int x, int y, int w, int h) {
    ++version_;
    // Kept for the last few hundred changes (a glyph atlas adds one per character); older
    // readers send everything.
    constexpr std::size_t kRemembered = 512;
    // With 512 rectangles stored, the next change empties the list and is not stored itself.
    // Raising wholeVersion_ to its version makes ChangesSince send every earlier reader to a full
    // upload.
    if (changes_.size() >= kRemembered) {
        wholeVersion_ = version_;
        changes_.clear();
        return;
    }
    changes_.push_back({version_, {x, y, w, h}});
}

bool Texture::ChangesSince(std::uint32_t since, std::vector<PixelRect>& out) const {
    // False means the list cannot answer and the whole texture is needed. With wholeVersion_ 5 and
    // version_ 8, a reader at 6 gets the rectangles of 7 and 8, and one at 4 gets false.
    // Rectangles are appended to `out`, which is not cleared; a reader already at 8 gets true and
    // nothing added.
    if (since < wholeVersion_ || since > version_) return false;
    for (const Change& c : changes_)
        if (c.version > since) out.push_back(c.rect);
    return true;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    // The size is read before the pointer is moved away on the next line.
    if (texture) s->rectSize = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
    s->texture = std::move(texture);
    // Zero, negative and NaN values fall back to 100.
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    return s;
}

}  // namespace drelk
