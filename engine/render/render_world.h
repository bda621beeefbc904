#pragma once
// The CPU side of rendering for one world (engine-internal): the lists of enabled cameras,
// lights and drawables, the render settings, the shared materials, loaded textures, procedural
// model meshes and the glyph atlas. Particles and trails are simulated here in the frame's
// Render phase, so they behave the same with or without a GPU. The GL renderer reads this.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "platform/camera.h"
#include "platform/particles.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk {

class GlyphAtlas;

struct RenderSettingsState {
    Color ambientLight{0.45f, 0.45f, 0.45f, 1};
    float ambientHemisphere = 0;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    FogMode fogMode = FogMode::Linear;
    float fogStart = 0, fogEnd = 300, fogDensity = 0.01f;
};

class RenderWorld : public World::SystemBase {
public:
    explicit RenderWorld(World& world);
    ~RenderWorld() override;

    /// The current world's render world (made on first use); nullptr without a current world.
    static RenderWorld* Current();

    RenderSettingsState settings;

    // Enabled components, in the order they joined (a leaver's place is taken by the last one).
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<MeshRenderer*> meshRenderers;
    std::vector<SpriteRenderer*> sprites;
    std::vector<TextMesh*> texts;
    std::vector<TrailRenderer*> trails;
    std::vector<BlobShadow*> shadows;
    std::vector<ParticleSystem*> particleSystems;

    template <class T>
    void Join(std::vector<T*>& list, T& c, int& slot) {
        if (slot >= 0) return;
        slot = static_cast<int>(list.size());
        list.push_back(&c);
        ++joins;
    }
    /// Bumped whenever a component joins a list (the renderer uploads what is new then).
    std::uint32_t joins = 0;
    template <class T>
    void Leave(std::vector<T*>& list, T& c, int& slot);

    /// The shared material of that name (made white "Standard" on first use).
    std::shared_ptr<Material> SharedMaterial(std::string_view name);
    /// Defaults used when a drawable has no material.
    const std::shared_ptr<Material>& defaultMaterial() const { return defaultMaterial_; }
    const std::shared_ptr<Material>& defaultParticleMaterial() const { return particleMaterial_; }
    const std::shared_ptr<Material>& defaultSpriteMaterial() const { return spriteMaterial_; }
    /// A procedural model mesh, shared by every renderer asking for the same one; nullptr (and
    /// an error line) for an unknown kind.
    std::shared_ptr<const Mesh> Model(const std::string& kind, Vector3 size, Color color, int segments, float rounding = 0);
    /// How a model mesh is drawn: a white mesh of unit size shared by every model of its kind and
    /// segments, scaled by `scale` and tinted by `color` per instance, so boxes (spheres,
    /// cylinders, cones) of every size and colour draw in one instanced batch. Exact for these
    /// kinds (the lit shader's normals follow any scale); capsules and rounded boxes keep their own
    /// mesh, as their rounding does not scale. Only for untextured materials: a model's uvs run in metres.
    struct ModelForm {
        std::shared_ptr<const Mesh> unit;
        Vector3 scale{1, 1, 1};
        Color color = Color::white();
    };
    /// The form of a mesh made by Model, or nullptr.
    const ModelForm* FormOf(const Mesh* mesh) const {
        if (forms_.empty() || !mesh) return nullptr;
        const auto it = forms_.find(mesh);
        return it == forms_.end() ? nullptr : &it->second;
    }
    /// Loaded textures by path (nullptr entries remember failures, so a missing file logs once).
    std::shared_ptr<Texture> LoadTexture(const std::string& path);
    /// The glyph atlas of DejaVu Sans (made on first use); `display`: of its bold display face.
    GlyphAtlas& glyphs(bool display = false);

    /// Number of render passes so far (a pass = one Renderer::Render); visibility is measured
    /// against it.
    std::uint32_t renderPass = 0;
    int NextParticleSeed() { return ++particleSeeds_; }

private:
    void Simulate();

    World& world_;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
    std::map<std::string, std::shared_ptr<const Mesh>> models_;  // never shrinks: forms_ keys stay valid
    std::map<std::string, std::shared_ptr<const Mesh>> units_;
    std::unordered_map<const Mesh*, ModelForm> forms_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::shared_ptr<Material> defaultMaterial_, particleMaterial_, spriteMaterial_;
    std::unique_ptr<GlyphAtlas> glyphs_, displayGlyphs_;
    int particleSeeds_ = 0;
};

/// What the engine keeps for a drawn component (made when it first joins a list, freed with it).
struct RenderRecord {
    int slot = -1;                  // its place in its render world list (-1: not listed)
    std::uint32_t visibleFrame = 0;  // the render pass that last drew it (0: never)
    Ref<MeshFilter> filter;         // a mesh renderer's look-up of the filter it draws
    // A text's layout, rebuilt when one of the fields it was made from changes.
    std::vector<TextMesh::Glyph> glyphs;
    std::string laidOutText;
    float laidOutSize = -1, laidOutSpacing = -1;
    TextAnchor laidOutAnchor = TextAnchor::MiddleCenter;
    TextAlignment laidOutAlignment = TextAlignment::Center;
    Vector2 laidOutExtent{};
};

/// Reaches the engine-side state the components keep for the render world.
struct RenderAccess {
    /// The component's record, made on first use.
    template <class C>
    static RenderRecord& Record(C& c) {
        if (!c.record_) c.record_.reset(new RenderRecord);
        return *c.record_;
    }
    /// The record when there is one (a component never listed has none).
    template <class C>
    static const RenderRecord* FindRecord(const C& c) {
        return c.record_.get();
    }
    template <class C>
    static int& Slot(C& c) {
        return Record(c).slot;
    }
    static void MarkVisible(RendererBase& r, std::uint32_t pass) { Record(r).visibleFrame = pass; }
    /// The MeshFilter on the renderer's object, looked up once and then kept (by handle, so a
    /// filter destroyed or replaced is looked up again).
    static const MeshFilter* Filter(MeshRenderer& r) {
        RenderRecord& record = Record(r);
        if (const MeshFilter* f = record.filter.get()) return f;
        const MeshFilter* f = r.gameObject()->GetComponent<MeshFilter>();
        record.filter = f;
        return f;
    }
    static void Simulate(ParticleSystem& p, float dt) { p.Simulate(dt); }
    static void Simulate(TrailRenderer& t, float now) { t.Simulate(now); }
    static float Now(const TrailRenderer& t) { return t.now_; }
    /// The laid-out glyph quads of a text (local metres and atlas uvs), refreshed if stale.
    static const std::vector<TextMesh::Glyph>& Layout(TextMesh& t);
};

template <class T>
void RenderWorld::Leave(std::vector<T*>& list, T& c, int& slot) {
    if (slot < 0) return;
    std::size_t i = static_cast<std::size_t>(slot);
    // A component that joined another world is not at its slot here: look for it.
    if (i >= list.size() || list[i] != &c) {
        i = 0;
        while (i < list.size() && list[i] != &c) ++i;
        if (i == list.size()) {
            slot = -1;
            return;
        }
    }
    T* moved = list.back();
    list[i] = moved;
    list.pop_back();
    if (moved != &c) RenderAccess::Slot(*moved) = static_cast<int>(i);
    slot = -1;
}

}  // namespace drelk
