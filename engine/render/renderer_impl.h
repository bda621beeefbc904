#pragma once
// The GL renderer's own state (engine-internal, included only by the renderer's files):
//  - renderer.cpp: start-up and tear-down (programs, shared buffers, warming the driver);
//  - gpu_caches.cpp: meshes and textures on the GPU, uploaded when they join, swept when dead;
//  - batching.cpp: the frame's draw items, sorted and grouped into batches (instanced, merged,
//    stream geometry), and the stream geometry itself;
//  - passes.cpp: the frame (per camera: sky, shadow map, opaque, blob shadows, see-through, UI)
//    and the GL state it sets.
//
// One frame, per camera: collect draw items (one per visible submesh or stream drawable), sort
// the opaque ones by batch key and the transparent ones back to front, write the per-instance
// data and the stream vertices in that order (so every batch is one contiguous range), upload
// both buffers once, then draw batch by batch, touching GL state only when the key changes.
//
// Ownership: every GL name here belongs to the Impl and is released by Shutdown; pointers into
// items, meshes and materials live for one Render only.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders.h"
#include "engine/render/ui_pass.h"

namespace drelk {
namespace render_detail {

// ---------------------------------------------------------------------------------------------
// GPU caches
// ---------------------------------------------------------------------------------------------

struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};
static_assert(sizeof(MeshVertex) == 36);

struct StreamVertex {
    float position[3];
    float uv[2];
    std::uint8_t color[4];
    std::uint8_t shape = 0;  // shaders::kStreamShape* (read by the mixed stream program)
    std::uint8_t unused[3] = {0, 0, 0};
};
static_assert(sizeof(StreamVertex) == 28);

// Per-instance data: three rows of the affine pose, then the colour.
struct Instance {
    float rows[12];
    float color[4];
};
static_assert(sizeof(Instance) == 64);

constexpr GLuint kInstanceAttrib = 4;

// Meshes up to this many triangles keep a CPU copy: drawn a few times in a frame (a cut piece,
// a one-off prop, the parts of a handful of people, a level's trims and tiles), they are merged
// into one buffer with the other such meshes instead of costing a draw call per mesh (and
// another in the shadow pass).
constexpr std::size_t kMergeTriangles = 300;
// A batch of a small mesh is merged while its vertices (instances × the submesh's vertices) stay
// under this; beyond it, drawing it instanced costs less than moving its vertices on the CPU.
constexpr std::uint32_t kMergeBatchVertices = 4096;

struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    struct Range { std::uint32_t first, count; };
    std::vector<Range> submeshes;
    std::vector<MeshVertex> cpuVertices;  // small meshes only (kMergeTriangles)
    std::vector<std::uint32_t> cpuIndices;
    struct Span { std::uint32_t lo, hi; };  // the vertices a submesh uses (small meshes only)
    std::vector<Span> cpuSpans;
    Vector3 center{};
    float radius = 0;
};

struct GpuTexture {
    std::weak_ptr<Texture> source;
    GLuint id = 0;
    std::uint32_t version = 0;
};

inline std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }

inline void PutColor(std::uint8_t out[4], Color c) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

inline Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

inline GLenum ToGl(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::DstColor: return GL_DST_COLOR;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

// ---------------------------------------------------------------------------------------------
// Draw items
// ---------------------------------------------------------------------------------------------

// The shadow map: its size in texels, the texture unit it is bound to while a camera draws, and
// the depth bias of a lookup (in the map's 0..1 depth).
constexpr int kShadowMapSize = 1024;
constexpr int kShadowUnit = 1;
constexpr float kShadowDepthBias = 0.0015f;

enum class Source : std::uint8_t { Mesh, Particles, Trail, Sprite, Text };
enum Cull : std::uint8_t { kCullNone = 0, kCullFrontCw = 1, kCullFrontCcw = 2 };

struct Item {
    // Batch key: items that agree on all of these draw together.
    std::uint8_t program = 0;
    std::uint8_t blend = 0;  // src * 11 + dst; One/Zero means no blending
    std::uint8_t cull = 0;
    bool zWrite = true;
    bool castsShadow = true;  // drawn into the shadow map (meshes only)
    bool transparentQueue = false;  // drawn back to front after the opaque ones
    GLuint texture = 0;  // stream geometry that reads none: 0, and it draws with any
    std::uint8_t shape = 0;  // stream geometry: shaders::kStreamShape*
    const Material* special = nullptr;  // materials whose own uniforms matter (Fill)
    const GpuMesh* mesh = nullptr;      // null for stream geometry
    std::uint32_t submesh = 0;
    float uvTransform[4] = {1, 1, 0, 0};
    // Order and payload.
    Vector3 boundsCenter{};  // world-space bounding sphere (meshes)
    float boundsRadius = 0;
    float depth = 0;
    std::uint32_t order = 0;
    Source source = Source::Mesh;
    const void* component = nullptr;
    Color color{};  // material colour (mesh instances) or tint (stream geometry)
    Matrix4x4 pose;
};

inline bool SameBatch(const Item& a, const Item& b) {
    return a.program == b.program && a.blend == b.blend && a.cull == b.cull && a.zWrite == b.zWrite &&
           a.castsShadow == b.castsShadow &&
           a.texture == b.texture && a.special == b.special && a.mesh == b.mesh && a.submesh == b.submesh &&
           (a.mesh != nullptr) == (b.mesh != nullptr) && std::memcmp(a.uvTransform, b.uvTransform, sizeof a.uvTransform) == 0;
}

inline bool OpaqueLess(const Item* a, const Item* b) {
    if (a->program != b->program) return a->program < b->program;
    if (a->blend != b->blend) return a->blend < b->blend;
    if (a->zWrite != b->zWrite) return a->zWrite > b->zWrite;
    if (a->cull != b->cull) return a->cull < b->cull;
    if (a->castsShadow != b->castsShadow) return a->castsShadow > b->castsShadow;
    if (a->texture != b->texture) return a->texture < b->texture;
    if (a->special != b->special) return std::less<const Material*>()(a->special, b->special);
    // Meshes by their GL name, given in upload order, not by address: two surfaces at the same
    // depth (parts that meet flush, or far ones the depth buffer cannot tell apart) then show the
    // same one on every run, wherever the allocator put the meshes.
    if (a->mesh != b->mesh) {
        if (!a->mesh || !b->mesh) return a->mesh == nullptr;
        return a->mesh->vao < b->mesh->vao;
    }
    if (a->submesh != b->submesh) return a->submesh < b->submesh;
    const int uv = std::memcmp(a->uvTransform, b->uvTransform, sizeof a->uvTransform);
    if (uv != 0) return uv < 0;
    return a->order < b->order;
}

inline bool TransparentLess(const Item* a, const Item* b) {
    if (a->depth != b->depth) return a->depth > b->depth;  // far first
    return a->order < b->order;
}

struct Batch {
    const Item* key;
    std::uint32_t first, count;  // instances (meshes) or vertices (stream)
    GLuint texture = 0;          // stream batches: the texture their textured members read (0: the key's)
};

// Stream geometry that may go into a stream batch: the same state, and the same texture where
// both read one.
inline bool StreamJoins(const Batch& b, const Item& it) {
    const Item& k = *b.key;
    return !k.mesh && !it.mesh && k.program == it.program && k.blend == it.blend && k.cull == it.cull &&
           k.zWrite == it.zWrite && k.special == it.special &&
           (b.texture == 0 || it.texture == 0 || b.texture == it.texture) &&
           std::memcmp(k.uvTransform, it.uvTransform, sizeof k.uvTransform) == 0;
}

// A screen-space box in normalised device coordinates (x0 > x1: empty).
struct ScreenRect {
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1; }
    void Add(const ScreenRect& o) {
        if (o.empty()) return;
        if (empty()) {
            *this = o;
            return;
        }
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
    bool Overlaps(const ScreenRect& o) const {
        return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
};

struct Plane {
    Vector3 n;
    float d;
};


// A model is drawn as its shared unit form unless a material reads its uvs (textured or fill).
inline const RenderWorld::ModelForm* FormFor(const RenderWorld& rw, const MeshRenderer& r, const Mesh& mesh) {
    const RenderWorld::ModelForm* form = rw.FormOf(&mesh);
    if (!form) return nullptr;
    for (const std::shared_ptr<Material>& m : r.sharedMaterials)
        if (m && (m->mainTexture || m->shader().id() == 3)) return nullptr;
    return form;
}

constexpr int kOpaqueBlend = static_cast<int>(BlendFactor::One) * 11 + static_cast<int>(BlendFactor::Zero);
inline bool CastsIntoShadowMap(const Item& k) {
    return k.mesh && k.castsShadow && (k.program == shaders::kMeshLit || k.program == shaders::kMeshLitTex);
}
inline Instance InstanceOf(const Item& it) {
    Instance inst;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) inst.rows[r * 4 + c] = it.pose.m[c][r];
    inst.color[0] = it.color.r, inst.color[1] = it.color.g, inst.color[2] = it.color.b, inst.color[3] = it.color.a;
    return inst;
}

}  // namespace render_detail

using namespace render_detail;  // the renderer's files only: this header is theirs

// ---------------------------------------------------------------------------------------------
// Impl
// ---------------------------------------------------------------------------------------------


/// Points attributes 0-3 (position, normal, uv, colour) of the bound vertex array at the
/// bound GL_ARRAY_BUFFER laid out as MeshVertex: the one layout of every mesh buffer.
inline void BindMeshVertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
}

struct Renderer::Impl {
    explicit Impl(World& w) : world(w) {}

    World& world;
    bool ready = false;
    bool gles = false;
    Stats stats;

    struct ProgramInfo {
        GLuint id = 0;
        GLint viewProj = -1, cameraPosition = -1, cameraForward = -1, uvTransform = -1;
        GLint lightDirection = -1, lightColor = -1, ambient = -1, fogColor = -1, fog = -1;
        GLint texture = -1, fill = -1, emptyColor = -1, edge = -1;
        GLint lightViewProj = -1, shadowMap = -1, shadow = -1, hemisphere = -1;
        std::uint32_t cameraStamp = 0;  // which camera pass its per-camera uniforms belong to
    };
    // Variants by kind and fog mode, every one compiled by Init and drawn with once there, so
    // the driver's own compile on first draw happens at start, not when a level first shows fog
    // or a textured prop.
    ProgramInfo programs[shaders::kProgramCount][shaders::kFogModes];
    bool programFailed = false;
    bool shadowFailed = false;  // the GL has no depth-texture target: no shadows, said once
    int fogMode = 0;  // of the camera being drawn

    GLuint instanceVbo = 0, streamVbo = 0, streamVao = 0, whiteTexture = 0;
    std::size_t instanceCapacity = 0, streamCapacity = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::uint32_t sweepCountdown = 120;

    // Per-frame scratch, kept to reuse its memory.
    std::vector<Item> items;
    std::vector<Item*> opaque, transparent;
    std::vector<Batch> opaqueBatches, transparentBatches;
    std::vector<Instance> instances;
    std::vector<StreamVertex> stream;
    // The merged small meshes of the camera pass: one vertex and index buffer, drawn through
    // the instanced path with one identity instance, one submesh per group of items that draw
    // alike (program, texture, uv transform, shadow casting). The groups that cast into the
    // shadow map come first, so that pass draws them all as one more submesh spanning them.
    struct MergeGroup {
        Item key;
        std::vector<std::uint32_t> indices;
    };
    std::vector<MergeGroup> mergeGroups;  // the first mergeGroupCount are this frame's (memory kept)
    std::size_t mergeGroupCount = 0;
    GpuMesh merged;
    std::vector<MeshVertex> mergedVertices;
    std::vector<Instance> mergedPoses;  // one per merged vertex: its item's pose and colour
    GLuint mergedPoseVbo = 0;
    std::size_t mergedPoseCapacity = 0;
    std::vector<std::uint32_t> mergedAll;
    Item mergedShadowKey;
    Batch mergedShadow{nullptr, 0, 0};  // count 0: nothing merged casts
    std::size_t mergedVertexCapacity = 0, mergedIndexCapacity = 0;
    static bool Mergeable(const Item& it);
    void MergeItem(const Item& it);
    void FinishMerged(std::vector<Batch>& out);
    std::vector<Camera*> cameras;
    std::vector<std::uint32_t> particleOrder;
    std::vector<float> particleDepth;
    std::uint32_t shadowFirst = 0, shadowCount = 0;

    // The light's shadow map (made when a light first asks for shadows) and, for the camera
    // being drawn, whether it is in use and how it maps the world.
    GLuint shadowFbo = 0, shadowTexture = 0;
    bool shadowsOn = false;
    Matrix4x4 lightViewProj;
    float shadowStrength = 0, shadowTexel = 0;

    // Per-camera view.
    Vector3 cameraPosition{}, cameraForward{}, cameraRight{}, cameraUp{};
    Matrix4x4 viewProj;
    float pixelNdc[2] = {0, 0};  // one pixel in normalised device coordinates, x and y
    Plane frustum[6];
    std::uint32_t cameraStamp = 0;

    // GL state cache (valid within one Render).
    GLuint boundProgram = ~0u;
    int blendState = -1;
    int cullState = -1;
    int depthWrite = -1;
    GLuint boundTexture = ~0u;

    // The canvases: camera canvases after their camera, overlays last.
    UiPass ui;
    void DrawUi(const Camera* cam, int width, int height);

    bool Init(std::string& error);
    /// One part of Init (see Renderer::InitStep).
    Renderer::InitStatus InitStep(std::string& error);
    /// A program whose shaders and link were sent to the driver and not yet asked about: the
    /// driver may build it in the background while frames go on.
    struct PendingProgram {
        int kind = 0, fog = 0;
        GLuint vs = 0, fs = 0, prog = 0;
    };
    std::vector<PendingProgram> pendingPrograms;  // in the order they are finished
    std::size_t nextToBegin = 0;                   // the first not yet sent to the driver
    bool initStarted = false;                      // the buffers exist; programs are on their way
    bool parallelCompile = false;                  // the driver says when a link is done
    bool backgroundCompileAllowed = true;
    PendingProgram BeginProgram(int kind, int fog) const;
    bool FinishProgram(const PendingProgram& p, std::string& error);
    void DropPendingPrograms(bool callGl);
    bool StartInit(std::string& error);
    void MakeBuffers();
    void WarmProgram(GLuint prog);
    void WarmMipmaps();
    /// Uploads the meshes and textures of every drawable once the lists changed (a level was
    /// built, a prop spawned), whether in view or not: what comes into view later is ready.
    void UploadNew(RenderWorld& rw);
    std::uint32_t uploadedJoins = ~0u;
    void Shutdown();
    /// Drops every GL name without calling GL (the context that made them is gone).
    void Forget();
    bool CompileProgram(int kind, int fog, std::string& error);
    ProgramInfo* ProgramFor(int kind);
    const GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh);
    GLuint TextureFor(const std::shared_ptr<Texture>& texture);
    void Sweep();

    void Render(int width, int height);
    void RenderCamera(RenderWorld& rw, const Camera& cam, int width, int height);
    void SetUpCamera(const Camera& cam, float aspect);
    bool Visible(Vector3 center, float radius) const;
    void CollectMeshes(RenderWorld& rw, const Camera& cam);
    void CollectStream(RenderWorld& rw, const Camera& cam);
    Item& NewItem(const Material& m, bool mesh);
    void BuildBatches(std::vector<Item*>& list, std::vector<Batch>& out);
    /// The transparent pass: back to front, except that stream geometry joins an earlier batch
    /// of its kind when nothing drawn in between covers any of its pixels (the picture is the
    /// same, in fewer draws: the coins' rings and sparkles along a track, the labels).
    void BuildTransparentBatches(std::vector<Batch>& out);
    ScreenRect RectOf(std::uint32_t first, std::uint32_t count) const;
    ScreenRect RectOf(Vector3 center, float radius) const;
    struct Placed {
        std::uint32_t first, count;  // its vertices as built
        std::uint32_t batch;
    };
    std::vector<Placed> placed;
    std::vector<ScreenRect> batchRects;
    std::vector<std::uint32_t> batchCursor;
    std::vector<StreamVertex> reordered;
    void BuildShadows(RenderWorld& rw);
    /// One batch of instanced mesh items with whatever program is bound (camera or shadow pass).
    void DrawMeshBatch(const Batch& b);
    /// The sky gradient behind everything: bands of clip-space quads in the stream, coloured by
    /// how high above the horizon their edge looks (nothing when the camera has none).
    void BuildSky(const Camera& cam, float aspect);
    void DrawSky(const RenderWorld& rw);
    std::uint32_t skyFirst = 0, skyCount = 0;
    /// Draws the lit opaque batches into the shadow map from the first light, when it casts
    /// shadows; sets shadowsOn and lightViewProj for the camera pass that follows.
    void RenderShadowMap(const RenderWorld& rw, const std::vector<Batch>& batches);
    bool MakeShadowTarget();
    void BuildStream(const Item& item);
    void Quad(const Vector3 corners[4], const Vector2 uv[4], Color c);
    void DrawBatches(const std::vector<Batch>& batches, const RenderWorld& rw);
    ProgramInfo* UseProgram(int kind, const RenderWorld& rw);
    void SetBlend(int blend);
    void SetCull(int cull);
    void SetDepthWrite(bool on);
    void BindTexture(GLuint t);
};

}  // namespace drelk
