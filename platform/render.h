#pragma once
/// Rendering: what the game sees of the renderer. Nothing here touches the GPU; the engine's
/// renderer reads these components at the end of the frame and draws them.
///
/// Sections: assets (Texture, Sprite, Shader, Material) · RenderSettings · Ray and Camera · Light ·
/// renderers (RendererBase, MeshRenderer, SpriteRenderer, TextMesh) · BlobShadow · ParticleSystem ·
/// TrailRenderer · MeshCombine · content helpers (SceneRenderSettings, MaterialAsset).
///
/// Units: metres, seconds, degrees; colours are linear 0..1 RGBA; screen space is pixels with the
/// origin at the bottom-left, y up, the screen being `Input::screenWidth()` × `screenHeight()`.
///
/// Content: every component below lists its content fields in its Describe; enum fields are
/// given by number (CameraClearFlags: 0 solid colour, 1 depth only, 2 nothing; FogMode: 1
/// linear, 2 exponential, 3 squared; ParticleShape: 0 sphere, 1 hemisphere, 2 cone, 3 circle,
/// 4 point; TextAnchor: 0..8 upper-left to lower-right by rows; TextAlignment: 0 left, 1
/// centre, 2 right).
///
/// Ownership: textures, sprites and materials are shared assets (`std::shared_ptr`). A material
/// named in content (`Material::Shared("World")`) is one object per world: every renderer that
/// names it draws with it, so changing its colour changes them all. `RendererBase::material()`
/// gives a renderer its own copy that only it uses. Components never own scene objects.
/// Instantiating copies content fields only: a template's renderer should name its materials
/// ("material", "materials") rather than have them set by code, or the copies start without.
///
/// Drawing (each enabled camera, lowest `depth` first): opaque items (render queue < 2500) grouped
/// by material and mesh, then blob shadows, then transparent items (queue >= 2500: alpha-blended
/// materials, particles, trails, sprites, text) back to front by distance along the view.
/// Shading: albedo × (ambient + light colour × max(0, n·−light direction)), lit per vertex (exact
/// for flat faces, whose corners share one normal), then fog by depth along the camera's forward
/// axis per pixel.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/mesh.h"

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
    void MarkChanged() { ++version_; }
    /// Bumped by every change; the renderer re-uploads when it moves.
    std::uint32_t version() const { return version_; }

private:
    std::uint32_t version_ = 1;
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
// Render settings: ambient light and fog of the current world
// ---------------------------------------------------------------------------------------------

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
DRELK_CONTENT_ENUM(FogMode, Linear, Exponential, ExponentialSquared)

namespace RenderSettings {
/// Light every surface gets whatever way it faces (default 0.45 grey).
Color ambientLight();
void SetAmbientLight(Color c);
/// How much the ambient light follows the way a surface faces, 0..1 (default 0: the same every
/// way): faces looking up get (1 + h) times it, faces looking down (1 - h), sides as they are,
/// so shapes read as solid under a flat sky.
float ambientHemisphere();
void SetAmbientHemisphere(float h);
bool fog();
void SetFog(bool on);
Color fogColor();
void SetFogColor(Color c);
FogMode fogMode();
void SetFogMode(FogMode m);
/// Linear fog: full surface colour nearer than start, full fog colour beyond end (metres along
/// the camera's forward axis). Defaults 0 and 300.
float fogStartDistance();
void SetFogStartDistance(float d);
float fogEndDistance();
void SetFogEndDistance(float d);
/// Exponential fog: factor e^-(density·d) (squared: e^-(density·d)²). Default 0.01.
float fogDensity();
void SetFogDensity(float d);
}  // namespace RenderSettings

// ---------------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------------

/// A ray with a unit-length direction.
struct Ray {
    Vector3 origin{};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };
DRELK_CONTENT_ENUM(CameraClearFlags, SolidColor, Depth, Nothing)

/// Looks along its object's forward (+Z) axis with its up (+Y) axis up. Perspective by default
/// (vertical field of view in degrees); orthographic shows `orthographicSize` metres above and
/// below the centre. Draws into the whole screen; cameras draw in order of `depth`.
class Camera : public Component {
    DRELK_COMPONENT(Camera, Component)
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    int cullingMask = ~0;  ///< layers drawn (bit per layer)
    /// With a solid-colour clear, 0..1: the background deepens from `backgroundColor` at the
    /// horizon toward a darker, more saturated zenith (0: one flat colour).
    float skyGradient = 0;

    /// The enabled camera on an active object tagged "MainCamera" (else the first enabled
    /// camera), or nullptr.
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    /// World point to screen: x, y in pixels (origin bottom-left), z = metres in front of the
    /// camera along its forward axis (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// Screen point (x, y pixels; z metres in front of the camera) to world.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// The ray from the near plane through a screen point (z ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    /// Viewport space: 0..1 across the screen, z as for screen points.
    Vector3 WorldToViewportPoint(Vector3 world) const;

    /// World to view space (left-handed: x right, y up, z forward).
    Matrix4x4 worldToCameraMatrix() const;
    /// View space to clip space for the given aspect (width / height); depth maps to -1..1.
    Matrix4x4 projectionMatrix(float aspect) const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Camera>& t) {
        t.Field("fieldOfView", &Camera::fieldOfView)
            .Field("nearClipPlane", &Camera::nearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane)
            .Field("backgroundColor", &Camera::backgroundColor)
            .Field("clearFlags", &Camera::clearFlags)
            .Field("depth", &Camera::depth)
            .Field("orthographic", &Camera::orthographic)
            .Field("orthographicSize", &Camera::orthographicSize)
            .Field("cullingMask", &Camera::cullingMask)
            .Field("skyGradient", &Camera::skyGradient);
    }

private:
    friend struct RenderAccess;
    int slot_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Light
// ---------------------------------------------------------------------------------------------

/// The directional light: shines along its object's forward axis. One is used (the first
/// enabled); with none, surfaces get the ambient light only.
///
/// With `shadows` on, lit opaque meshes in view cast a real shadow (a depth map from the light)
/// onto every lit surface within `shadowDistance` metres of the camera's view; `shadowStrength`
/// 0..1 is how much of the direct light a shadow takes away (ambient light is never shadowed).
/// Blob shadows are not drawn while the light casts shadows.
class Light : public Component {
    DRELK_COMPONENT(Light, Component)
public:
    Color color = Color::white();
    float intensity = 1.0f;
    bool shadows = false;
    float shadowStrength = 0.75f;
    float shadowDistance = 45.0f;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Light>& t) {
        t.Field("color", &Light::color)
            .Field("intensity", &Light::intensity)
            .Field("shadows", &Light::shadows)
            .Field("shadowStrength", &Light::shadowStrength)
            .Field("shadowDistance", &Light::shadowDistance);
    }

private:
    friend struct RenderAccess;
    int slot_ = -1;
};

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
    int slot_ = -1;
    std::uint32_t visibleFrame_ = 0;  // the render pass that last drew it (0: never)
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
    Ref<MeshFilter> filter_;  // the renderer's own look-up of the filter it draws, kept between frames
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
    friend struct RenderAccess;
    // Layout cache, rebuilt when a field above changes.
    std::vector<Glyph> glyphs_;
    std::string laidOutText_;
    float laidOutSize_ = -1, laidOutSpacing_ = -1;
    TextAnchor laidOutAnchor_ = TextAnchor::MiddleCenter;
    TextAlignment laidOutAlignment_ = TextAlignment::Center;
    Vector2 laidOutExtent_{};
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
    int slot_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Particle system
// ---------------------------------------------------------------------------------------------

enum class ParticleShape { Sphere = 0, Hemisphere = 1, Cone = 2, Circle = 3, Point = 4 };
DRELK_CONTENT_ENUM(ParticleShape, Sphere, Hemisphere, Cone, Circle, Point)
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

/// Emits camera-facing particles into world space (moving the emitter leaves live particles
/// where they are). Simulated at the end of every frame in game time, GPU or not.
///
/// States: playing (emitting, or a finished non-looping run whose particles still live) →
/// stopping (`Stop`: no new particles, the live ones finish) → stopped (no particles). A
/// non-looping system stops by itself once `duration` has passed and its last particle died.
/// Enabling with `playOnAwake` plays; disabling clears and stops.
///
/// Randomness is the system's own (seeded from `randomSeed`, or per system in creation order
/// when 0), so effects never draw from the game's random numbers.
class ParticleSystem : public Component {
    DRELK_COMPONENT(ParticleSystem, Component)
public:
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;
    /// Random between the value and its "Max" partner when the partner is larger.
    float startLifetime = 5.0f, startLifetimeMax = 0;
    float startSpeed = 5.0f, startSpeedMax = 0;
    float startSize = 1.0f, startSizeMax = 0;
    /// Random between startColor and startColor2 when `randomColor`; applies to new particles.
    Color startColor = Color::white();
    Color startColor2 = Color::white();
    bool randomColor = false;
    /// Over each particle's life the colour goes toward `endColor` (alpha included) and the
    /// size toward startSize × `endSizeFactor`.
    bool colorOverLifetime = false;
    Color endColor{1, 1, 1, 0};
    float endSizeFactor = 1.0f;
    float gravityModifier = 0;  ///< × 9.81 m/s² down
    float drag = 0;             ///< fraction of speed lost per second
    int maxParticles = 1000;
    float rateOverTime = 10.0f;        ///< particles per second while emitting
    std::vector<Vector2> bursts;       ///< (time in the run in seconds, count)
    /// Where particles start and which way they fly, in the emitter's frame: a cone opening
    /// along its forward (+Z) axis from a disc of `shapeRadius`; a sphere (or the half toward +Z)
    /// of `shapeRadius`, outward; a circle in its XY plane, outward; a point, every way.
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 1.0f;
    float shapeAngle = 25.0f;          ///< cone half-angle, degrees
    std::string materialName;          ///< content "material"; default soft round particles
    /// Drawn with this (default: "Particles", soft round, alpha-blended; a material with
    /// "_DstBlend" = One adds light instead). Its colour tints every particle.
    std::shared_ptr<Material> material;
    int randomSeed = 0;

    void Play();
    void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    /// Removes every live particle (a stopping system becomes stopped).
    void Clear();
    /// Emits `count` particles now (playing or not).
    void Emit(int count);
    void AddBurst(float time, int count) { bursts.push_back({time, static_cast<float>(count)}); }

    bool isPlaying() const { return state_ == State::Playing; }
    bool isStopped() const { return state_ == State::Stopped; }
    bool isEmitting() const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// Seconds into the current run.
    float time() const { return time_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<ParticleSystem>& t) {
        t.Field("duration", &ParticleSystem::duration)
            .Field("looping", &ParticleSystem::looping)
            .Field("playOnAwake", &ParticleSystem::playOnAwake)
            .Field("startDelay", &ParticleSystem::startDelay)
            .Field("startLifetime", &ParticleSystem::startLifetime)
            .Field("startLifetimeMax", &ParticleSystem::startLifetimeMax)
            .Field("startSpeed", &ParticleSystem::startSpeed)
            .Field("startSpeedMax", &ParticleSystem::startSpeedMax)
            .Field("startSize", &ParticleSystem::startSize)
            .Field("startSizeMax", &ParticleSystem::startSizeMax)
            .Field("startColor", &ParticleSystem::startColor)
            .Field("startColor2", &ParticleSystem::startColor2)
            .Field("randomColor", &ParticleSystem::randomColor)
            .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
            .Field("endColor", &ParticleSystem::endColor)
            .Field("endSizeFactor", &ParticleSystem::endSizeFactor)
            .Field("gravityModifier", &ParticleSystem::gravityModifier)
            .Field("drag", &ParticleSystem::drag)
            .Field("maxParticles", &ParticleSystem::maxParticles)
            .Range(0, 10000)
            .Field("rateOverTime", &ParticleSystem::rateOverTime)
            .Range(0, 10000)
            .Field("bursts", &ParticleSystem::bursts)
            .Range(0, 10000)
            .Field("shape", &ParticleSystem::shape)
            .Field("shapeRadius", &ParticleSystem::shapeRadius)
            .Field("shapeAngle", &ParticleSystem::shapeAngle)
            .Field("material", &ParticleSystem::materialName)
            .Field("randomSeed", &ParticleSystem::randomSeed)
            .Op("Play", &ParticleSystem::PlayOp)
            .Op("Stop", &ParticleSystem::StopOp)
            .Op("Clear", &ParticleSystem::Clear)
            .Op("Emit", &ParticleSystem::Emit);
    }

    /// A live particle: world-space position (m) and velocity (m/s), colour and size (m) at
    /// birth, age and lifetime (s).
    struct Particle {
        Vector3 position, velocity;
        Color color;
        float size, age, lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    friend struct RenderAccess;
    enum class State { Stopped, Playing, Stopping };
    void PlayOp() { Play(); }
    void StopOp() { Stop(); }
    void Simulate(float dt);
    void EmitOne();
    void EmitSpan(float from, float to);
    float Rand01();

    State state_ = State::Stopped;
    float time_ = 0;
    float delayLeft_ = 0;
    float emitAccumulator_ = 0;
    std::uint64_t rng_ = 0;
    std::vector<Particle> particles_;
    int slot_ = -1;
};

// ---------------------------------------------------------------------------------------------
// Trail renderer
// ---------------------------------------------------------------------------------------------

/// A ribbon along the path its object moved over the last `time` seconds, facing the camera,
/// `startWidth` wide at the object narrowing to `endWidth`, coloured from `startColor` (at the
/// object) to `endColor`. While `emitting` is off no new points are added and the old ones fade.
class TrailRenderer : public RendererBase {
    DRELK_COMPONENT(TrailRenderer, RendererBase)
public:
    float time = 0.5f;
    float startWidth = 0.3f, endWidth = 0.0f;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.1f;
    bool emitting = true;

    /// Forgets every point (the trail starts again from where the object is).
    void Clear();
    int positionCount() const { return static_cast<int>(points_.size()); }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<TrailRenderer>& t) {
        t.Field("time", &TrailRenderer::time)
            .Field("startWidth", &TrailRenderer::startWidth)
            .Field("endWidth", &TrailRenderer::endWidth)
            .Field("startColor", &TrailRenderer::startColor)
            .Field("endColor", &TrailRenderer::endColor)
            .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
            .Field("emitting", &TrailRenderer::emitting)
            .Op("Clear", &TrailRenderer::Clear);
    }

    struct Point { Vector3 position; float birth; };
    const std::vector<Point>& points() const { return points_; }

private:
    friend struct RenderAccess;
    void Simulate(float now);
    std::vector<Point> points_;
    float now_ = 0;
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

// ---------------------------------------------------------------------------------------------
// Content helpers
// ---------------------------------------------------------------------------------------------

/// Sets the world's ambient light and fog when enabled (one per scene).
class SceneRenderSettings : public Component {
    DRELK_COMPONENT(SceneRenderSettings, Component)
public:
    Color ambientLight{0.45f, 0.45f, 0.45f, 1};
    float ambientHemisphere = 0;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    FogMode fogMode = FogMode::Linear;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    float fogDensity = 0.01f;

    void OnEnable() override;

    static void Describe(TypeBuilder<SceneRenderSettings>& t) {
        t.Field("ambientLight", &SceneRenderSettings::ambientLight)
            .Field("ambientHemisphere", &SceneRenderSettings::ambientHemisphere)
            .Field("fog", &SceneRenderSettings::fog)
            .Field("fogColor", &SceneRenderSettings::fogColor)
            .Field("fogMode", &SceneRenderSettings::fogMode)
            .Field("fogStartDistance", &SceneRenderSettings::fogStartDistance)
            .Field("fogEndDistance", &SceneRenderSettings::fogEndDistance)
            .Field("fogDensity", &SceneRenderSettings::fogDensity);
    }
};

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
