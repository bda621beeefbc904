#pragma once
/// What draws: renderers of meshes, sprites and text (RendererBase and its kinds), blob shadows,
/// and MeshCombine (a group merged into one mesh for drawing).
///
/// Drawing (each enabled camera, lowest `depth` first): opaque items (render queue < 2500) grouped
/// by material and mesh, then blob shadows, then transparent items (queue >= 2500: alpha-blended
/// materials, particles, trails, sprites, text) back to front by distance along the view.
/// Shading: albedo × (ambient + light colour × max(0, n·−light direction)), lit per vertex (exact
/// for flat faces, whose corners share one normal), then fog by depth along the camera's forward
/// axis per pixel.
///
/// Units: metres; colours linear 0..1 RGBA. Content: TextAnchor 0..8 upper-left to lower-right by
/// rows; TextAlignment 0 left, 1 centre, 2 right.
///
/// Ownership: `RendererBase::material()` gives a renderer its own copy of a shared material that
/// only it uses. Components never own scene objects. Instantiating copies content fields only: a
/// template's renderer should name its materials ("material", "materials") rather than have them
/// set by code, or the copies start without.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/engine/render_record.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/render_assets.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Renderers
// ---------------------------------------------------------------------------------------------

/// What every drawn component has: its materials and whether it was seen.
/// Content: "material" (name of a shared material) or "materials" (one name per submesh).
class RendererBase : public Component {
    DRELK_COMPONENT(RendererBase, Component)
public:
    /// One per submesh; the last one repeats for extra submeshes; none draws with the default
    /// white "Standard" material.
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    std::string materialName;                ///< content: "material"
    std::vector<std::string> materialNames;  ///< content: "materials"

    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    /// This renderer's own copy of its first material, made from the shared one on first use
    /// (and then kept in `sharedMaterials[0]`), so changing it changes only this renderer.
    std::shared_ptr<Material> material();
    /// Own copies of every material (as `material()` for each slot).
    const std::vector<std::shared_ptr<Material>>& materials();

    /// True when some camera drew it in the last rendered frame.
    bool isVisible() const;

    void Awake() override;

    static void Describe(TypeBuilder<RendererBase>& t) {
        t.Field("material", &RendererBase::materialName).Field("materials", &RendererBase::materialNames);
    }

protected:
    friend struct RenderAccess;
    // Where it is listed, when it was last drawn, what the renderer looked up for it.
    RenderRecordPtr record_;  // the engine's bookkeeping (opaque here)
    // The copies this renderer made per slot: a slot is its own while it still holds that copy.
    std::vector<const Material*> ownCopies_;
};

/// Draws the mesh of the object's MeshFilter, submesh i with material i.
/// Content may instead name a procedural model: "model" one of "box", "roundbox", "sphere",
/// "cylinder", "cone", "capsule" with "size" (box, roundbox: the size; others: x = diameter,
/// y = height), "color" (the model's vertex colour) and "segments" (round shapes; a roundbox
/// bevels each edge in segments / 4 facets, its "rounding" the radius in metres, 0: a quarter of
/// the smallest side); a MeshFilter is added when missing. Parts that share kind, size, colour
/// and segments share one mesh and draw together.
/// The model is built only into a MeshFilter that has no mesh yet, so the pieces of a cut
/// object (which carry a copy of its MeshRenderer) draw their own part, not the whole model.
class MeshRenderer : public RendererBase {
    DRELK_COMPONENT(MeshRenderer, RendererBase)
public:
    std::string model;
    Vector3 size{1, 1, 1};
    Color color = Color::white();
    int segments = 12;
    float rounding = 0;
    /// Drawn into the light's shadow map (content "castShadows"). Small details (eyes, lamps,
    /// floor trims) turn it off: their shadows are not seen, and each would cost a draw call
    /// more in the shadow pass.
    bool castShadows = true;

    /// World-space box around the drawn mesh (empty at the object's position without a mesh).
    Bounds bounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<MeshRenderer>& t) {
        t.Field("model", &MeshRenderer::model)
            .Field("size", &MeshRenderer::size)
            .Field("color", &MeshRenderer::color)
            .Field("segments", &MeshRenderer::segments)
            .Range(3, 256)
            .Field("rounding", &MeshRenderer::rounding)
            .Field("castShadows", &MeshRenderer::castShadows)
            .TravelsWithPieces();
    }

private:
    friend struct RenderAccess;
};

/// A sprite drawn as a quad in the object's XY plane (seen from either side), tinted by `color`,
/// alpha-blended. Content: "image" (a PNG path) makes a sprite of the whole picture.
class SpriteRenderer : public RendererBase {
    DRELK_COMPONENT(SpriteRenderer, RendererBase)
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    bool flipX = false, flipY = false;
    std::string image;
    float pixelsPerUnit = 100.0f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<SpriteRenderer>& t) {
        t.Field("color", &SpriteRenderer::color)
            .Field("flipX", &SpriteRenderer::flipX)
            .Field("flipY", &SpriteRenderer::flipY)
            .Field("image", &SpriteRenderer::image)
            .NamesImage()
            .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
    }
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
DRELK_CONTENT_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight)
enum class TextAlignment { Left, Center, Right };
DRELK_CONTENT_ENUM(TextAlignment, Left, Center, Right)

/// Text in the object's XY plane, reading along +X with +Y up (face the camera with the object's
/// forward pointing away from it), drawn with DejaVu Sans. `characterSize` is the height of one
/// line in metres; "\n" breaks lines.
class TextMesh : public RendererBase {
    DRELK_COMPONENT(TextMesh, RendererBase)
public:
    std::string text;
    float characterSize = 1.0f;
    float lineSpacing = 1.0f;
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;
    Color color = Color::white();

    /// Size of the laid-out text in metres (x width, y height).
    Vector2 textSize();

    /// One laid-out character: its quad in local metres and its place in the glyph atlas.
    struct Glyph { Vector2 min, max, uvMin, uvMax; };

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<TextMesh>& t) {
        t.Field("text", &TextMesh::text)
            .Field("characterSize", &TextMesh::characterSize)
            .Field("lineSpacing", &TextMesh::lineSpacing)
            .Field("anchor", &TextMesh::anchor)
            .Field("alignment", &TextMesh::alignment)
            .Field("color", &TextMesh::color);
    }

private:
    friend struct RenderAccess;  // its laid-out glyphs are kept with the engine's record
};

// ---------------------------------------------------------------------------------------------
// Blob shadow
// ---------------------------------------------------------------------------------------------

/// A soft dark disc lying flat under its object, `radius` metres, darkest (`opacity`) at the
/// centre: at the object's position + `offset`; or, with `snapToGround`, on the ground at height
/// `groundHeight` below the object's feet (its position + `offset`), shrinking to half and fading
/// out as the feet rise to `fadeHeight` above the ground. Drawn after the opaque objects.
class BlobShadow : public Component {
    DRELK_COMPONENT(BlobShadow, Component)
public:
    float radius = 0.5f;
    float opacity = 0.5f;
    Vector3 offset{0, 0.02f, 0};
    bool snapToGround = false;
    float groundHeight = 0;
    float fadeHeight = 3.0f;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<BlobShadow>& t) {
        t.Field("radius", &BlobShadow::radius)
            .Field("opacity", &BlobShadow::opacity)
            .Field("offset", &BlobShadow::offset)
            .Field("snapToGround", &BlobShadow::snapToGround)
            .Field("groundHeight", &BlobShadow::groundHeight)
            .Field("fadeHeight", &BlobShadow::fadeHeight);
    }

private:
    friend struct RenderAccess;
    RenderRecordPtr record_;  // the engine's bookkeeping (opaque here)
};

// ---------------------------------------------------------------------------------------------
// Mesh combining
// ---------------------------------------------------------------------------------------------

/// On its first frame merges every mesh under its object (its own included, in hierarchy order)
/// into one mesh on its own MeshFilter with one submesh per distinct material, so the group
/// draws in one call per material. The merged parts' objects are left inactive; the object is
/// active again afterwards. Logs "Total mesh found N". Vertices are in the object's local
/// space (the world space when it sits at the origin unrotated and unscaled).
class MeshCombine : public Component {
    DRELK_COMPONENT(MeshCombine, Component)
public:
    void Start() override;
    /// The merge itself (Start calls it once).
    void Combine();
};

}  // namespace drelk
