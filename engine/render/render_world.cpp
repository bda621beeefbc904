// The render world: component lists, settings, shared assets, and the per-frame simulation of
// particles and trails. Also the free functions of RenderSettings and the asset look-ups of
// platform/render.h that act on the current world.
#include "engine/render/render_world.h"

#include <cmath>

#include <algorithm>
#include <cstdio>

#include "engine/render/font.h"
#include "engine/render/image.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace drelk {

// Holds what the drawables of one world share, and steps that world's particles and trails in its
// Render phase. Materials, models and textures are looked up in a map first and made only on a
// miss, so equal requests get the same object. The free functions at the end find the current
// world anew on each call and have a fallback for when there is none.
void RenderRecordDeleter::operator()(RenderRecord* r) const { delete r; }

RenderWorld::RenderWorld(World& world) : world_(world) {
    defaultMaterial_ = std::make_shared<Material>(Shader::Find("Standard"));
    defaultMaterial_->name = "Default";
    particleMaterial_ = std::make_shared<Material>(Shader::Find("Particles"));
    particleMaterial_->name = "Default-Particle";
    spriteMaterial_ = std::make_shared<Material>(Shader::Find("Sprite"));
    spriteMaterial_->name = "Default-Sprite";
    // The hook keeps a bare `this`, so it may run only while this object lives.
    world_.AddHook(FramePhase::Render, [this] { Simulate(); });
}

RenderWorld::~RenderWorld() = default;

RenderWorld* RenderWorld::Current() {
    World* w = World::Current();
    return w ? &w->System<RenderWorld>() : nullptr;
}

// The map holds a reference of its own, so a material outlives its users, and a change made
// through one returned pointer shows for everyone who asks for that name.
std::shared_ptr<Material> RenderWorld::SharedMaterial(std::string_view name) {
    auto it = materials_.find(name);
    if (it != materials_.end()) return it->second;
    auto m = std::make_shared<Material>(Shader::Find("Standard"));
    m->name = std::string(name);
    materials_.emplace(std::string(name), m);
    return m;
}

// A first request builds the mesh in its real size and colour and, for the kinds that scale, also
// records a form under the mesh's address, which is what FormOf looks up.
std::shared_ptr<const Mesh> RenderWorld::Model(const std::string& kind, Vector3 size, Color color, int segments,
                                               float rounding) {
    char key[224];
    // %g prints six significant digits, so sizes that differ only beyond those share the first
    // mesh made. `segments` goes in as passed, before the clamp: 1 and 3 get separate entries
    // though both build with 3.
    std::snprintf(key, sizeof key, "%s|%g,%g,%g|%g,%g,%g,%g|%d|%g", kind.c_str(), size.x, size.y, size.z, color.r, color.g,
                  color.b, color.a, segments, rounding);
    auto it = models_.find(key);
    if (it != models_.end()) return it->second;
    const int seg = std::max(3, segments);
    const float radius = size.x * 0.5f;
    std::shared_ptr<Mesh> m;
    if (kind == "box") m = Meshes::Box(size, color);
    else if (kind == "sphere") m = Meshes::Sphere(radius, seg, std::max(2, seg / 2), color, false);
    else if (kind == "cylinder") m = Meshes::Cylinder(radius, size.y, seg, color);
    else if (kind == "cone") m = Meshes::Cone(radius, size.y, seg, color);
    else if (kind == "capsule") m = Meshes::Capsule(radius, size.y, seg, color);
    else if (kind == "roundbox") {
        const float smallest = std::min(size.x, std::min(size.y, size.z));
        // A rounding of zero or less means a quarter of the shortest side: a 2 × 1 × 4 box gets
        // 0.25.
        m = Meshes::RoundedBox(size, rounding > 0 ? rounding : 0.25f * smallest, std::max(1, seg / 4), color);
    }
    if (!m) {
        Debug::LogError("MeshRenderer: unknown model '" + kind + "'");
        // The null is stored too, so repeating the same request returns early at the look-up and
        // logs no second error.
        models_.emplace(key, nullptr);
        return nullptr;
    }
    models_.emplace(key, m);
    // Capsules and rounded boxes keep their own mesh: their rounding would not scale with them.
    if (kind != "capsule" && kind != "roundbox") {
        // Size and colour stay out of this key, since the form carries them; that is what lets
        // differently sized models share one unit mesh.
        const std::string unitKey = kind + "|" + std::to_string(seg);
        std::shared_ptr<const Mesh>& unit = units_[unitKey];
        if (!unit) {
            if (kind == "box") unit = Meshes::Box({1, 1, 1}, Color::white());
            else if (kind == "sphere") unit = Meshes::Sphere(0.5f, seg, std::max(2, seg / 2), Color::white(), false);
            else if (kind == "cylinder") unit = Meshes::Cylinder(0.5f, 1, seg, Color::white());
            else unit = Meshes::Cone(0.5f, 1, seg, Color::white());
        }
        ModelForm form;
        form.unit = unit;
        // Round kinds take their radius from size.x alone, so size.z is ignored here as well: a
        // cylinder of size (2, 3, 5) has radius 1 and height 3, and scale (2, 3, 2) gives the same
        // from the unit's radius 0.5 and height 1.
        form.scale = kind == "box" ? size : (kind == "sphere" ? Vector3{size.x, size.x, size.x} : Vector3{size.x, size.y, size.x});
        // As the vertex colour would have carried it (bytes), so the tint is the same to the bit.
        auto byte = [](float v) { return std::round(Mathf::Clamp01(v) * 255.0f) / 255.0f; };
        // For example, 0.5 becomes 127.5, rounds to 128 and is kept as 128/255, about 0.502.
        form.color = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
        forms_.emplace(m.get(), std::move(form));
    }
    return m;
}

std::shared_ptr<Texture> RenderWorld::LoadTexture(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second;
    std::shared_ptr<Texture> t = LoadTextureFile(TexturePath(path));
    // Stored under the path as the caller wrote it, not as TexturePath returns it, so two
    // spellings of one file are loaded separately.
    textures_.emplace(path, t);
    return t;
}

GlyphAtlas& RenderWorld::glyphs(bool display) {
    std::unique_ptr<GlyphAtlas>& atlas = display ? displayGlyphs_ : glyphs_;
    if (!atlas) atlas = std::make_unique<GlyphAtlas>(display ? GlyphAtlas::Face::Display : GlyphAtlas::Face::Regular);
    return *atlas;
}

void RenderWorld::Simulate() {
    const float dt = Time::deltaTime();
    // Index loops: a system never joins or leaves during its own simulation.
    for (std::size_t i = 0; i < particleSystems.size(); ++i) RenderAccess::Simulate(*particleSystems[i], dt);
    const float now = Time::time();
    for (std::size_t i = 0; i < trails.size(); ++i) RenderAccess::Simulate(*trails[i], now);
}

// ---------------------------------------------------------------------------------------------
// Free functions acting on the current world
// ---------------------------------------------------------------------------------------------

namespace {
// Without a world, writes land in one static state that later worldless reads see, but a world
// made afterwards starts from its own defaults.
RenderSettingsState& S() {
    static RenderSettingsState none;  // no world: settings go nowhere
    RenderWorld* rw = RenderWorld::Current();
    return rw ? rw->settings : none;
}
}  // namespace

namespace RenderSettings {
Color ambientLight() { return S().ambientLight; }
void SetAmbientLight(Color c) { S().ambientLight = c; }
float ambientHemisphere() { return S().ambientHemisphere; }
// The one setter that limits its value: 1.5 is stored as 1. The others keep what they are given,
// even a fog end before its start.
void SetAmbientHemisphere(float h) { S().ambientHemisphere = Mathf::Clamp01(h); }
bool fog() { return S().fog; }
void SetFog(bool on) { S().fog = on; }
Color fogColor() { return S().fogColor; }
void SetFogColor(Color c) { S().fogColor = c; }
FogMode fogMode() { return S().fogMode; }
void SetFogMode(FogMode m) { S().fogMode = m; }
float fogStartDistance() { return S().fogStart; }
void SetFogStartDistance(float d) { S().fogStart = d; }
float fogEndDistance() { return S().fogEnd; }
void SetFogEndDistance(float d) { S().fogEnd = d; }
float fogDensity() { return S().fogDensity; }
void SetFogDensity(float d) { S().fogDensity = d; }
}  // namespace RenderSettings

std::shared_ptr<Material> Material::Shared(std::string_view name) {
    RenderWorld* rw = RenderWorld::Current();
    // Nothing is shared here: each call returns a new material, and `name` is not set on it.
    if (!rw) return std::make_shared<Material>();
    return rw->SharedMaterial(name);
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    RenderWorld* rw = RenderWorld::Current();
    return rw ? rw->LoadTexture(path) : LoadTextureFile(TexturePath(path));
}

}  // namespace drelk
