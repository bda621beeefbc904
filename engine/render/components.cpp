// Shaders, materials, cameras, lights and the renderer components of platform/render.h (their
// CPU side: joining the render world, camera math, material properties).
//
// Sections: shaders and property ids · Material · Camera · Light · renderers · blob shadow ·
// content helpers.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/render/render_world.h"
#include "platform/engine/log.h"
#include "platform/input.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Shaders and property ids
// ---------------------------------------------------------------------------------------------

namespace {

// Defaults a material gets from its shader: the draw queue, the blend factors and whether depth is
// written. Material's accessors return these unless the material carries its own value.
struct ShaderInfo {
    const char* name;
    int queue;
    BlendFactor src, dst;
    bool zWrite;
};
// Index = Shader id; the GL renderer keys its programs on the same ids.
constexpr ShaderInfo kShaders[] = {
    {"Standard", 2000, BlendFactor::One, BlendFactor::Zero, true},
    {"Transparent", 3000, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, false},
    {"Unlit", 2000, BlendFactor::One, BlendFactor::Zero, true},
    {"Fill", 2000, BlendFactor::One, BlendFactor::Zero, true},
    {"Particles", 3000, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, false},
    {"Sprite", 3000, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, false},
};

// Well-known property ids come first, in this order, so engine code can use them as constants.
struct PropertyTable {
    std::vector<std::string> names{"_Color", "_MainTex", "_SrcBlend", "_DstBlend", "_ZWrite", "_Fill", "_EmptyColor", "_Mode"};
    // Reverse of names: names[id] is the text and ids[text] is the same id, so both must grow
    // together.
    std::unordered_map<std::string, int> ids;
    PropertyTable() {
        for (std::size_t i = 0; i < names.size(); ++i) ids.emplace(names[i], static_cast<int>(i));
    }
};
// The table is built on first call, so it already holds the well-known names whenever another
// static initialiser asks for an id.
PropertyTable& Properties() {
    static PropertyTable table;
    return table;
}
// Positions in PropertyTable::names. Putting a name ahead of "_ZWrite" in that list shifts these
// numbers, and SetColor, SetTexture and the blend lookups would then act on the wrong property.
constexpr int kColorId = 0, kMainTexId = 1, kSrcBlendId = 2, kDstBlendId = 3, kZWriteId = 4;

// Needs an id that is an index into kShaders, 0 to 5.
const ShaderInfo& Info(Shader s) { return kShaders[s.id()]; }

}  // namespace

// Exact, case-sensitive match by linear scan. An unknown name gives id -1, the case
// MaterialAsset::Awake logs.
Shader Shader::Find(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(kShaders)); ++i)
        if (name == kShaders[i].name) return Shader(i);
    return Shader(-1);
}

const char* Shader::name() const { return kShaders[id()].name; }

// Interns the name: a known one returns its id, a new one is added. Even a query such as
// HasProperty registers the name it asks about. Ids past the well-known ones depend on the order
// of first use, so they must not be stored across runs.
int Shader::PropertyToID(std::string_view name) {
    PropertyTable& t = Properties();
    const std::string key(name);
    auto it = t.ids.find(key);
    if (it != t.ids.end()) return it->second;
    // Taken before the push, so the new id equals the index the name lands on; the first unlisted
    // name gets 8.
    const int id = static_cast<int>(t.names.size());
    t.names.push_back(key);
    t.ids.emplace(key, id);
    return id;
}

// ---------------------------------------------------------------------------------------------
// Material
// ---------------------------------------------------------------------------------------------

Material::Material(Shader shader) : shader_(shader) {}

// A negative renderQueue means "use the shader's"; 0 is already an explicit queue.
int Material::effectiveRenderQueue() const { return renderQueue >= 0 ? renderQueue : Info(shader_).queue; }

// Overwrites in place when the id exists, so floats_ holds at most one entry per id and the first
// match in a lookup is the only one.
void Material::SetFloat(int id, float v) {
    for (FloatProperty& p : floats_)
        if (p.id == id) {
            p.value = v;
            return;
        }
    floats_.push_back({id, v});
}

// An unset property reads as 0 and the shader's defaults are not consulted: on a fresh Standard
// material GetFloat of "_ZWrite" is 0 while zWrite() is true.
float Material::GetFloat(int id) const {
    for (const FloatProperty& p : floats_)
        if (p.id == id) return p.value;
    return 0;
}

void Material::SetColor(int id, Color c) {
    // "_Color" lives in the public color field, not in colors_, so setting it by id and writing
    // the field directly cannot disagree.
    if (id == kColorId) {
        color = c;
        return;
    }
    for (ColorProperty& p : colors_)
        if (p.id == id) {
            p.value = c;
            return;
        }
    colors_.push_back({id, c});
}

Color Material::GetColor(int id) const {
    if (id == kColorId) return color;
    for (const ColorProperty& p : colors_)
        if (p.id == id) return p.value;
    // White for an unset colour, which is neutral when multiplied.
    return Color::white();
}

// Only "_MainTex" has storage; a texture given under another name is dropped without a message,
// and GetTexture returns null for that name.
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
    if (Shader::PropertyToID(name) == kMainTexId) mainTexture = std::move(t);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    return Shader::PropertyToID(name) == kMainTexId ? mainTexture : nullptr;
}

// Tells whether a value is stored, not whether the shader uses it. "_Color" and "_MainTex" are
// fields and so count as present even when untouched; "_ZWrite" is absent until SetFloat is called
// for it.
bool Material::HasProperty(std::string_view name) const {
    const int id = Shader::PropertyToID(name);
    if (id == kColorId || id == kMainTexId) return true;
    for (const FloatProperty& p : floats_)
        if (p.id == id) return true;
    for (const ColorProperty& p : colors_)
        if (p.id == id) return true;
    return false;
}

void Material::EnableKeyword(std::string_view keyword) {
    // The test keeps keywords_ free of duplicates.
    if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), keyword), keywords_.end());
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

namespace {
// Unlike GetFloat this separates "not set" from "set to 0", which the blend and depth getters need
// because 0 is a meaningful override there. `out` is written only when the result is true.
bool FindFloat(const Material& m, int id, float& out) {
    for (const Material::FloatProperty& p : m.floats())
        if (p.id == id) {
            out = p.value;
            return true;
        }
    return false;
}
BlendFactor ToFactor(float v, BlendFactor fallback) {
    const int i = static_cast<int>(v);
    return i >= 0 && i <= 10 ? static_cast<BlendFactor>(i) : fallback;
}
}  // namespace

// The material's "_SrcBlend" wins if it is set and in range; otherwise the shader's default
// applies. dstBlend works the same way with "_DstBlend".
BlendFactor Material::srcBlend() const {
    float v;
    return FindFloat(*this, kSrcBlendId, v) ? ToFactor(v, Info(shader_).src) : Info(shader_).src;
}

BlendFactor Material::dstBlend() const {
    float v;
    return FindFloat(*this, kDstBlendId, v) ? ToFactor(v, Info(shader_).dst) : Info(shader_).dst;
}

bool Material::zWrite() const {
    float v;
    // Any nonzero value turns depth writing on, so 0.5 counts as true; without an override the
    // shader decides.
    return FindFloat(*this, kZWriteId, v) ? v != 0 : Info(shader_).zWrite;
}

// ---------------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------------

Camera* Camera::main() {
    RenderWorld* rw = RenderWorld::Current();
    if (!rw) return nullptr;
    // The list holds the cameras that joined in OnEnable, so a disabled camera is not found. The
    // first one tagged "MainCamera" wins; with no tag in the list the front camera stands in, and
    // null means there is no world or no enabled camera.
    for (Camera* c : rw->cameras)
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    return rw->cameras.empty() ? nullptr : rw->cameras.front();
}

// At least one pixel, so aspect() and the screen conversions never divide by zero when the
// reported size is 0.
int Camera::pixelWidth() const { return std::max(1, Input::screenWidth()); }
int Camera::pixelHeight() const { return std::max(1, Input::screenHeight()); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

// Builds the inverse of the camera's pose from position and rotation only, so the transform's
// scale has no effect. Elements are indexed [column][row]: each camera axis fills a row, and the
// last column moves the camera to the origin. View space looks along +z: with an unrotated camera
// at (0, 0, -10), the world origin gets z = -Dot(forward, p) = 10, which is ten units ahead.
Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    const Vector3 p = t->position();
    const Quaternion q = t->rotation();
    const Vector3 r = q * Vector3::right(), u = q * Vector3::up(), f = q * Vector3::forward();
    Matrix4x4 m;
    const Vector3 axes[3] = {r, u, f};
    for (int row = 0; row < 3; ++row) {
        m.m[0][row] = axes[row].x;
        m.m[1][row] = axes[row].y;
        m.m[2][row] = axes[row].z;
        m.m[3][row] = -Vector3::Dot(axes[row], p);
    }
    return m;
}

// Maps view depth near..far to clip z -1..1, with +z pointing forward. The aspect is a parameter,
// so a caller can project for a target of another shape than the screen.
Matrix4x4 Camera::projectionMatrix(float aspectRatio) const {
    Matrix4x4 m;
    // Keeps far beyond near, since f - n is a divisor below and a far plane set at or before the
    // near one would divide by zero or flip the depth.
    const float n = nearClipPlane, f = std::max(farClipPlane, nearClipPlane + 1e-3f);
    if (orthographic) {
        // orthographicSize is half the visible height; the floor guards the divisions.
        const float size = std::max(orthographicSize, 1e-4f);
        m.m[0][0] = 1.0f / (size * aspectRatio);
        m.m[1][1] = 1.0f / size;
        m.m[2][2] = 2.0f / (f - n);
        m.m[3][2] = -(f + n) / (f - n);
        return m;
    }
    // fieldOfView is the full vertical angle in degrees: 60 gives tan(30°) and a cot of about
    // 1.73.
    const float cot = 1.0f / std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    m.m[0][0] = cot / aspectRatio;
    m.m[1][1] = cot;
    // With n = 1 and f = 3 these two terms are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives
    // 3 / 3 = 1.
    m.m[2][2] = (f + n) / (f - n);
    m.m[3][2] = -2.0f * f * n / (f - n);
    // Puts view z into clip w, so the later divide by w shrinks distant things; the 0 below
    // removes the constant part of w.
    m.m[2][3] = 1.0f;
    m.m[3][3] = 0.0f;
    return m;
}

// Returns 0..1 across the view with (0, 0) at the bottom left, and the view depth in z. Nothing is
// clamped. In perspective a point behind the camera comes out mirrored with a negative z, so check
// z before using x and y. Example: a 90° field of view and a view-space point (0, 5, 10) give ny =
// 0.5 and a viewport y of 0.75.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
    float nx, ny;
    if (orthographic) {
        const float size = std::max(orthographicSize, 1e-4f);
        nx = v.x / (size * aspect());
        ny = v.y / size;
    } else {
        const float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        // A point on the camera plane has no projection: keep it finite and far off.
        const float z = std::fabs(v.z) < 1e-6f ? (v.z < 0 ? -1e-6f : 1e-6f) : v.z;
        nx = v.x / (z * t * aspect());
        ny = v.y / (z * t);
    }
    return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 vp = WorldToViewportPoint(world);
    return {vp.x * static_cast<float>(pixelWidth()), vp.y * static_cast<float>(pixelHeight()), vp.z};
}

// Inverse of WorldToScreenPoint: undoes the 0..1 mapping, then scales by the view's half extents.
// screen.z is the depth along the camera's forward axis, not the distance to the point. In
// perspective a depth of 0 yields the camera position whatever the pixel.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const float nx = screen.x / static_cast<float>(pixelWidth()) * 2.0f - 1.0f;
    const float ny = screen.y / static_cast<float>(pixelHeight()) * 2.0f - 1.0f;
    float x, y;
    if (orthographic) {
        const float size = std::max(orthographicSize, 1e-4f);
        x = nx * size * aspect();
        y = ny * size;
    } else {
        const float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        x = nx * screen.z * t * aspect();
        y = ny * screen.z * t;
    }
    const Transform* tr = transform();
    const Quaternion q = tr->rotation();
    return tr->position() + q * Vector3{x, y, screen.z};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    // The pixel's point on the near plane is the origin; the z passed in is ignored.
    const Vector3 origin = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    if (orthographic) return {origin, transform()->forward()};
    Vector3 d = (origin - transform()->position()).normalized();
    // With a near plane of 0 in perspective, origin and camera position coincide and leave no
    // direction to normalise, so the view axis is used.
    if (d == Vector3::zero()) d = transform()->forward();
    return {origin, d};
}

void Camera::OnEnable() {
    // A current RenderWorld must exist when a component is enabled; the reference is taken without
    // a test. OnDisable does test, because components may be switched off after the world has
    // gone. The other components that join a list here follow the same pattern.
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.cameras, *this, RenderAccess::Slot(*this));
}

void Camera::OnDisable() {
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->cameras, *this, RenderAccess::Slot(*this));
}

// ---------------------------------------------------------------------------------------------
// Light
// ---------------------------------------------------------------------------------------------

void Light::OnEnable() {
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.lights, *this, RenderAccess::Slot(*this));
}

void Light::OnDisable() {
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->lights, *this, RenderAccess::Slot(*this));
}

// ---------------------------------------------------------------------------------------------
// Renderers
// ---------------------------------------------------------------------------------------------

bool RendererBase::isVisible() const {
    const RenderWorld* rw = RenderWorld::Current();
    const RenderRecord* record = RenderAccess::FindRecord(*this);
    // visibleFrame 0 means "never seen". Without that check, a renderer would report itself
    // visible before the first pass, when both numbers could be 0.
    return rw && record && record->visibleFrame != 0 && record->visibleFrame == rw->renderPass;
}

// Replaces slot 0 only, creating it if needed; further slots keep their materials.
void RendererBase::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.resize(1);
    sharedMaterials[0] = std::move(m);
}

namespace {
// Makes slot i of `r` hold the renderer's own copy (once).
void OwnSlot(std::vector<std::shared_ptr<Material>>& slots, std::vector<const Material*>& own, std::size_t i) {
    // Keeps `own` parallel to the slots after materials were added or removed; new entries start
    // as null, meaning "not copied yet".
    own.resize(slots.size(), nullptr);
    // The slot still holds the copy made earlier, so keep it. If other code has put a different
    // material there, the pointers differ and that one is copied anew.
    if (slots[i] && slots[i].get() == own[i]) return;
    // A reference into the slot, so the clone and its name must be taken before slots[i] is
    // overwritten below.
    const std::shared_ptr<Material>& from = slots[i];
    auto copy = from ? from->Clone() : std::make_shared<Material>();
    copy->name = (from ? from->name : std::string("Default")) + " (Instance)";
    slots[i] = copy;
    // Kept only to compare addresses; the shared_ptr in the slot owns the copy.
    own[i] = copy.get();
}
}  // namespace

// Gives this renderer a private material on first access, so edits through the result do not reach
// others that share the original. Merely reading through it also makes the copy; use
// sharedMaterials to look without copying.
std::shared_ptr<Material> RendererBase::material() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(nullptr);
    OwnSlot(sharedMaterials, ownCopies_, 0);
    return sharedMaterials[0];
}

const std::vector<std::shared_ptr<Material>>& RendererBase::materials() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(nullptr);
    for (std::size_t i = 0; i < sharedMaterials.size(); ++i) OwnSlot(sharedMaterials, ownCopies_, i);
    return sharedMaterials;
}

void RendererBase::Awake() {
    // Content names the materials; code that set some already (before Awake) keeps them.
    if (!sharedMaterials.empty()) return;
    if (!materialNames.empty()) {
        // An empty name still takes a slot, holding null, so the materials after it keep their
        // index. materialName is read only when this list is empty.
        for (const std::string& n : materialNames) sharedMaterials.push_back(n.empty() ? nullptr : Material::Shared(n));
    } else if (!materialName.empty()) {
        sharedMaterials.push_back(Material::Shared(materialName));
    }
}

void MeshRenderer::Awake() {
    RendererBase::Awake();
    if (model.empty()) return;
    MeshFilter* filter = GetComponent<MeshFilter>();
    if (filter && filter->mesh) return;  // a cut piece, or a mesh set by code: keep it
    RenderWorld& rw = *RenderWorld::Current();
    // The model is asked for with this renderer's shape parameters. The filter is added only after
    // that succeeds, so a failure leaves the object as it was.
    std::shared_ptr<const Mesh> mesh = rw.Model(model, size, color, segments, rounding);
    if (!mesh) return;
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    filter->mesh = std::move(mesh);
}

void MeshRenderer::OnEnable() {
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.meshRenderers, *this, RenderAccess::Slot(*this));
}

void MeshRenderer::OnDisable() {
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->meshRenderers, *this, RenderAccess::Slot(*this));
}

// Transforms each vertex to world space and takes the smallest and largest coordinates, so the box
// fits a rotated mesh tightly but costs time proportional to the vertex count on every call. The
// result is centre and half size: x from 1 to 5 gives 3 and 2. Without vertices it is an empty box
// at the object's position.
Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    const Transform* t = transform();
    if (!filter || !filter->mesh || filter->mesh->vertices.empty()) return {t->position(), {}};
    const Matrix4x4 m = t->localToWorldMatrix();
    Vector3 lo = m.MultiplyPoint3x4(filter->mesh->vertices[0]), hi = lo;
    for (const Vector3& v : filter->mesh->vertices) {
        const Vector3 p = m.MultiplyPoint3x4(v);
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void SpriteRenderer::Awake() {
    RendererBase::Awake();
    // A sprite set by code before Awake wins over the image name; if the texture does not load,
    // sprite stays null.
    if (!sprite && !image.empty()) {
        if (std::shared_ptr<Texture> t = Texture::Load(image)) sprite = Sprite::Create(t, pixelsPerUnit);
    }
}

void SpriteRenderer::OnEnable() {
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.sprites, *this, RenderAccess::Slot(*this));
}

void SpriteRenderer::OnDisable() {
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->sprites, *this, RenderAccess::Slot(*this));
}

void TextMesh::OnEnable() {
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.texts, *this, RenderAccess::Slot(*this));
}

void TextMesh::OnDisable() {
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->texts, *this, RenderAccess::Slot(*this));
}

// ---------------------------------------------------------------------------------------------
// Blob shadow
// ---------------------------------------------------------------------------------------------

void BlobShadow::OnEnable() {
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.shadows, *this, RenderAccess::Slot(*this));
}

void BlobShadow::OnDisable() {
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->shadows, *this, RenderAccess::Slot(*this));
}

// ---------------------------------------------------------------------------------------------
// Content helpers
// ---------------------------------------------------------------------------------------------

void SceneRenderSettings::OnEnable() {
    // Copied once, on enable: later changes to this component's fields do not reach the world
    // until it is enabled again, and the last one enabled wins.
    RenderSettingsState& s = RenderWorld::Current()->settings;
    s.ambientLight = ambientLight;
    s.ambientHemisphere = Mathf::Clamp01(ambientHemisphere);
    s.fog = fog;
    s.fogColor = fogColor;
    s.fogMode = fogMode;
    s.fogStart = fogStartDistance;
    s.fogEnd = fogEndDistance;
    s.fogDensity = fogDensity;
}

void MaterialAsset::Awake() {
    if (name.empty()) {
        Debug::LogError("MaterialAsset: no name");
        return;
    }
    // The local pointer is dropped at the end, so the settings matter through the shared object
    // that renderers look up by the same name in RendererBase::Awake.
    std::shared_ptr<Material> m = Material::Shared(name);
    const Shader s = Shader::Find(shader);
    if (!s.valid()) Debug::LogError("MaterialAsset '" + name + "': unknown shader '" + shader + "'");
    m->SetShader(s);
    m->color = color;
    m->mainTextureScale = mainTextureScale;
    m->renderQueue = renderQueue;
    // An empty texture name leaves the material's current texture in place.
    if (!texture.empty()) m->mainTexture = Texture::Load(texture);
}

}  // namespace drelk
