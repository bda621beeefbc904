#pragma once
/// Render assets: textures, sprites, the built-in shaders and materials, and MaterialAsset (how
/// content defines a shared material). Nothing here touches the GPU; the renderer uploads a
/// texture when something that draws with it joins, and again when its `version()` moves.
///
/// Units: texture pixels (row 0 at the bottom); sprite sizes in metres via `pixelsPerUnit`;
/// colours linear 0..1 RGBA.
///
/// Ownership: textures, sprites and materials are shared assets (`std::shared_ptr`). A material
/// named in content (`Material::Shared("World")`) is one object per world: every renderer that
/// names it draws with it, so changing its colour changes them all. A texture loaded by path is
/// one object per world as well.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Assets
// ---------------------------------------------------------------------------------------------

/// RGBA8 pixels. Row 0 is the bottom row, so uv (0, 0) is the bottom-left pixel. Change pixels
/// through `SetPixels` (or call `MarkChanged` after editing `pixels`) so the GPU copy follows.
class Texture {
public:
    enum class Filter { Point, Bilinear };
    enum class Wrap { Clamp, Repeat };

    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  ///< width × height × 4 bytes, bottom row first
    Filter filter = Filter::Bilinear;
    Wrap wrap = Wrap::Repeat;

    /// A texture of the given size filled with `fill`.
    static std::shared_ptr<Texture> Create(int width, int height, Color fill = Color::white());
    /// Loads a PNG or JPEG file (cached per world by path: loading twice gives the same texture).
    /// A relative path is read from the content folder (content names its images that way).
    /// Returns nullptr (and logs an error line) when the file is missing or not an image.
    static std::shared_ptr<Texture> Load(const std::string& path);

    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    void SetPixels(std::vector<std::uint8_t> rgba);
    /// Every pixel may have changed.
    void MarkChanged() {
        ++version_;
        wholeVersion_ = version_;
        changes_.clear();
    }
    /// Only the pixels of this rectangle changed (x, y from the bottom-left, in pixels): the
    /// renderer may send just that part again.
    void MarkChanged(int x, int y, int w, int h);
    /// Bumped by every change; the renderer re-uploads when it moves.
    std::uint32_t version() const { return version_; }

    struct PixelRect {
        int x, y, w, h;
    };
    /// The rectangles changed after version `since` (appended to `out`); false when a change
    /// since then covered every pixel, or is no longer remembered.
    bool ChangesSince(std::uint32_t since, std::vector<PixelRect>& out) const;

private:
    struct Change {
        std::uint32_t version;
        PixelRect rect;
    };
    std::uint32_t version_ = 1;
    std::uint32_t wholeVersion_ = 1;  // the last change of every pixel
    std::vector<Change> changes_;     // the rectangles changed since, oldest first
};

/// A rectangle of a texture drawn as a quad: `rectMin`/`rectSize` in texture pixels, `pivot` in
/// 0..1 of the rectangle (0.5, 0.5 is the centre), `pixelsPerUnit` texture pixels per metre.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Vector2 rectMin{};
    Vector2 rectSize{};
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;

    /// The whole texture as a sprite.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100.0f);
    /// Size in metres.
    Vector2 size() const { return rectSize / pixelsPerUnit; }
};

/// A built-in shader, named:
///  - "Standard": lit, vertex colour × material colour × main texture; opaque unless the
///    material's blend properties say otherwise ("_SrcBlend", "_DstBlend", "_ZWrite").
///  - "Transparent": "Standard" alpha-blended, no depth writes, queue 3000 (the see-through swap).
///  - "Unlit": colour × texture, no lighting.
///  - "Fill": unlit; where the mesh's u is above the float "_Fill" (0..1) the colour
///    "_EmptyColor" is drawn instead (alpha 0 draws nothing): gauges.
///  - "Particles": unlit soft round billboards, alpha-blended (additive with "_DstBlend" = 1).
///  - "Sprite": unlit textured, alpha-blended, queue 3000.
/// A value type: copy it freely; the default is "Standard".
class Shader {
public:
    Shader() = default;
    /// The shader of that name, or an invalid one (`valid()` false, draws as "Standard").
    static Shader Find(std::string_view name);
    /// A process-wide id for a property name ("_Fill"), the same for every call.
    static int PropertyToID(std::string_view name);

    bool valid() const { return id_ >= 0; }
    const char* name() const;
    int id() const { return id_ < 0 ? 0 : id_; }
    bool operator==(const Shader& o) const { return id() == o.id(); }
    bool operator!=(const Shader& o) const { return !(*this == o); }

private:
    explicit Shader(int id) : id_(id) {}
    int id_ = 0;
};

/// Blend factors for the "_SrcBlend" / "_DstBlend" material properties (set as ints).
enum class BlendFactor {
    Zero = 0, One = 1, DstColor = 2, SrcColor = 3, OneMinusDstColor = 4, SrcAlpha = 5,
    OneMinusSrcColor = 6, DstAlpha = 7, OneMinusDstAlpha = 8, SrcAlphaSaturate = 9, OneMinusSrcAlpha = 10
};

/// Surface description shared by every renderer that uses it. Named properties hold floats and
/// colours; "_Color" is `color`, "_MainTex" is `mainTexture`. The renderer reads "_SrcBlend",
/// "_DstBlend" (BlendFactor values), "_ZWrite" (0/1) and "_Fill", "_EmptyColor" (the "Fill"
/// shader); other names are kept for the game to read back. Keywords are kept as names.
class Material {
public:
    explicit Material(Shader shader = Shader());

    std::string name;
    Color color = Color::white();
    std::shared_ptr<Texture> mainTexture;
    Vector2 mainTextureScale{1, 1};
    Vector2 mainTextureOffset{0, 0};

    Shader shader() const { return shader_; }
    /// Switches the shader; the blend properties set on the material stay (they win over the
    /// shader's own blending).
    void SetShader(Shader s) { shader_ = s; }

    /// Render queue: -1 (default) takes the shader's (2000 opaque, 3000 for the blended ones).
    int renderQueue = -1;
    int effectiveRenderQueue() const;

    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    void SetFloat(int id, float v);
    /// 0 when absent.
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    float GetFloat(int id) const;
    void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetColor(std::string_view name, Color c) { SetColor(Shader::PropertyToID(name), c); }
    void SetColor(int id, Color c);
    /// White when absent ("_Color" reads `color`).
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(int id) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;

    /// A copy that shares nothing with this one but the texture.
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }
    /// The shared material of that name in the current world, made (white, "Standard") on first
    /// use. Content and code that name the same material get the same object.
    static std::shared_ptr<Material> Shared(std::string_view name);

    // Read by the renderer.
    struct FloatProperty { int id; float value; };
    struct ColorProperty { int id; Color value; };
    const std::vector<FloatProperty>& floats() const { return floats_; }
    const std::vector<ColorProperty>& colors() const { return colors_; }
    /// True when something drawn with this is blended (transparent pass).
    bool isTransparent() const { return effectiveRenderQueue() >= 2500; }
    BlendFactor srcBlend() const;
    BlendFactor dstBlend() const;
    bool zWrite() const;

private:
    Shader shader_;
    std::vector<FloatProperty> floats_;
    std::vector<ColorProperty> colors_;
    std::vector<std::string> keywords_;
};

// ---------------------------------------------------------------------------------------------
// Content helper
// ---------------------------------------------------------------------------------------------

/// Sets up the shared material `name` when its object first wakes (content defines materials
/// this way): shader by name, colour, optional texture file (relative to the content folder) and
/// its scale, render queue (-1: the shader's).
class MaterialAsset : public Component {
    DRELK_COMPONENT(MaterialAsset, Component)
public:
    std::string name;
    std::string shader = "Standard";
    Color color = Color::white();
    std::string texture;
    /// Texture repeats per UV unit (procedural boxes run one UV unit per metre), also for a
    /// texture set on the material later.
    Vector2 mainTextureScale{1, 1};
    int renderQueue = -1;

    void Awake() override;

    static void Describe(TypeBuilder<MaterialAsset>& t) {
        t.Field("name", &MaterialAsset::name)
            .Field("shader", &MaterialAsset::shader)
            .Field("color", &MaterialAsset::color)
            .Field("texture", &MaterialAsset::texture)
            .NamesImage()
            .Field("mainTextureScale", &MaterialAsset::mainTextureScale)
            .Field("renderQueue", &MaterialAsset::renderQueue);
    }
};

}  // namespace drelk
