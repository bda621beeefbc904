// The GL renderer.
//
// Sections: GPU caches (meshes, textures) · programs · draw items and batching · stream geometry
// (shadows, particles, trails, sprites, text) · the frame · read-back.
//
// One frame, per camera: collect draw items (one per visible submesh or stream drawable), sort
// the opaque ones by batch key and the transparent ones back to front, write the per-instance
// data and the stream vertices in that order (so every batch is one contiguous range), upload
// both buffers once, then draw batch by batch, touching GL state only when the key changes.
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/render/font.h"
#include "engine/render/gl.h"
#include "engine/render/render_world.h"
#include "engine/render/shaders.h"
#include "engine/render/ui_pass.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {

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

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }

void PutColor(std::uint8_t out[4], Color c) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

GLenum ToGl(BlendFactor f) {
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

bool SameBatch(const Item& a, const Item& b) {
    return a.program == b.program && a.blend == b.blend && a.cull == b.cull && a.zWrite == b.zWrite &&
           a.castsShadow == b.castsShadow &&
           a.texture == b.texture && a.special == b.special && a.mesh == b.mesh && a.submesh == b.submesh &&
           (a.mesh != nullptr) == (b.mesh != nullptr) && std::memcmp(a.uvTransform, b.uvTransform, sizeof a.uvTransform) == 0;
}

bool OpaqueLess(const Item* a, const Item* b) {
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

bool TransparentLess(const Item* a, const Item* b) {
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
bool StreamJoins(const Batch& b, const Item& it) {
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

}  // namespace

namespace {
// A model is drawn as its shared unit form unless a material reads its uvs (textured or fill).
const RenderWorld::ModelForm* FormFor(const RenderWorld& rw, const MeshRenderer& r, const Mesh& mesh) {
    const RenderWorld::ModelForm* form = rw.FormOf(&mesh);
    if (!form) return nullptr;
    for (const std::shared_ptr<Material>& m : r.sharedMaterials)
        if (m && (m->mainTexture || m->shader().id() == 3)) return nullptr;
    return form;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl
// ---------------------------------------------------------------------------------------------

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
    void WarmPrograms();
    /// Uploads the meshes and textures of every drawable once the lists changed (a level was
    /// built, a prop spawned), whether in view or not: what comes into view later is ready.
    void UploadNew(RenderWorld& rw);
    std::uint32_t uploadedJoins = ~0u;
    void Shutdown();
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

// ---------------------------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------------------------

namespace {
GLuint Compile(GLenum type, const char* version, const char* defines, const char* body, std::string& error) {
    const GLuint s = glCreateShader(type);
    const char* parts[3] = {version, defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader (" + defines + "): " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

bool Renderer::Impl::CompileProgram(int kind, int fog, std::string& error) {
    const char* version = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    const std::string defines = std::string(shaders::Defines(static_cast<shaders::Program>(kind))) + shaders::FogDefines(fog);
    const GLuint vs = Compile(GL_VERTEX_SHADER, version, defines.c_str(), shaders::kVertexSource, error);
    if (!vs) return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, version, defines.c_str(), shaders::kFragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        error = "shader link (" + defines + "): " + log;
        glDeleteProgram(prog);
        return false;
    }
    ProgramInfo& info = programs[kind][fog];
    info = ProgramInfo{};
    info.id = prog;
    info.viewProj = glGetUniformLocation(prog, "u_viewProj");
    info.cameraPosition = glGetUniformLocation(prog, "u_cameraPosition");
    info.cameraForward = glGetUniformLocation(prog, "u_cameraForward");
    info.uvTransform = glGetUniformLocation(prog, "u_uvTransform");
    info.lightDirection = glGetUniformLocation(prog, "u_lightDirection");
    info.lightColor = glGetUniformLocation(prog, "u_lightColor");
    info.ambient = glGetUniformLocation(prog, "u_ambient");
    info.fogColor = glGetUniformLocation(prog, "u_fogColor");
    info.fog = glGetUniformLocation(prog, "u_fog");
    info.texture = glGetUniformLocation(prog, "u_texture");
    info.fill = glGetUniformLocation(prog, "u_fill");
    info.emptyColor = glGetUniformLocation(prog, "u_emptyColor");
    info.edge = glGetUniformLocation(prog, "u_edge");
    info.lightViewProj = glGetUniformLocation(prog, "u_lightViewProj");
    info.shadowMap = glGetUniformLocation(prog, "u_shadowMap");
    info.shadow = glGetUniformLocation(prog, "u_shadow");
    info.hemisphere = glGetUniformLocation(prog, "u_hemisphere");
    glUseProgram(prog);
    boundProgram = prog;
    if (info.texture >= 0) glUniform1i(info.texture, 0);
    if (info.shadowMap >= 0) glUniform1i(info.shadowMap, kShadowUnit);
    if (info.uvTransform >= 0) glUniform4f(info.uvTransform, 1, 1, 0, 0);
    return true;
}

Renderer::Impl::ProgramInfo* Renderer::Impl::ProgramFor(int kind) {
    ProgramInfo& p = programs[kind][fogMode];
    if (p.id != 0) return &p;
    if (programFailed) return nullptr;
    std::string error;
    ++stats.compiles;
    if (!CompileProgram(kind, fogMode, error)) {
        // Init compiled every kind already, so this is the driver refusing a fog variant: say
        // so once and draw what can be drawn.
        programFailed = true;
        Debug::LogError("Renderer: " + error);
        return nullptr;
    }
    return &p;
}

bool Renderer::Impl::Init(std::string& error) {
    if (ready) return true;
#if defined(__EMSCRIPTEN__)
    gles = true;
#else
    // epoxy answers both questions from the current context.
    const int version = epoxy_gl_version();
    gles = !epoxy_is_desktop_gl();
    if (version == 0) {
        error = "no current GL context";
        return false;
    }
    if (gles ? version < 30 : version < 33) {
        error = std::string("GL too old: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                " (need GL 3.3 core or GLES 3.0)";
        return false;
    }
#endif
    for (int kind = 0; kind < shaders::kProgramCount; ++kind) {
        if (!CompileProgram(kind, 0, error)) {
            Shutdown();
            return false;
        }
    }
    // The fog variants: a driver that refuses one draws that level without it (ProgramFor).
    for (int fog = 1; fog < shaders::kFogModes; ++fog)
        for (int kind = 0; kind < shaders::kProgramCount; ++kind) {
            std::string why;
            if (!CompileProgram(kind, fog, why)) {
                programFailed = true;
                Debug::LogError("Renderer: " + why);
                fog = shaders::kFogModes;
                break;
            }
        }
    glUseProgram(0);
    boundProgram = 0;
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &streamVbo);
    glGenVertexArrays(1, &streamVao);
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), reinterpret_cast<void*>(offsetof(StreamVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), reinterpret_cast<void*>(offsetof(StreamVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(StreamVertex), reinterpret_cast<void*>(offsetof(StreamVertex, color)));
    // The shape, where meshes have their normal (stream programs read no normal).
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(StreamVertex), reinterpret_cast<void*>(offsetof(StreamVertex, shape)));
    glBindVertexArray(0);
    glVertexAttrib3f(1, 0, 1, 0);

    glGenVertexArrays(1, &merged.vao);
    glGenBuffers(1, &merged.vbo);
    glGenBuffers(1, &merged.ibo);
    glBindVertexArray(merged.vao);
    glBindBuffer(GL_ARRAY_BUFFER, merged.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, merged.ibo);
    // The instance attributes of the merged buffer advance per vertex.
    glGenBuffers(1, &mergedPoseVbo);
    glBindBuffer(GL_ARRAY_BUFFER, mergedPoseVbo);
    for (GLuint k = 0; k < 4; ++k) {
        glEnableVertexAttribArray(kInstanceAttrib + k);
        glVertexAttribPointer(kInstanceAttrib + k, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(k * 16));
        glVertexAttribDivisor(kInstanceAttrib + k, 0);
    }
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    if (!ui.Init(gles, error)) {
        Shutdown();
        return false;
    }
    UseRendererForUi();
    WarmPrograms();

    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while making the renderer's buffers";
        Shutdown();
        return false;
    }
    ready = true;
    return true;
}

void Renderer::Impl::WarmPrograms() {
    // One triangle per program into a single scissored pixel of whatever is bound (the first
    // frame clears it): drivers that compile their real code at the first draw do it now.
    const StreamVertex tri[3] = {{{-1, -1, 0}, {0, 0}, {255, 255, 255, 255}},
                                 {{1, -1, 0}, {1, 0}, {255, 255, 255, 255}},
                                 {{0, 1, 0}, {0, 1}, {255, 255, 255, 255}}};
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STREAM_DRAW);
    streamCapacity = sizeof tri;
    glBindVertexArray(streamVao);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    for (int blended = 0; blended < 2; ++blended) {
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        for (auto& byFog : programs)
            for (const ProgramInfo& p : byFog) {
                if (!p.id) continue;
                glUseProgram(p.id);
                glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
            }
    }
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // Mipmaps are made by the driver's own drawing code, compiled the first time: make one set
    // now rather than when a level's first repeating texture goes up (60 ms on llvmpipe).
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    const std::uint8_t texels[4 * 4 * 4] = {};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glDeleteTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    boundProgram = 0;
}

void Renderer::Impl::UploadNew(RenderWorld& rw) {
    if (rw.joins == uploadedJoins) return;
    uploadedJoins = rw.joins;
    for (MeshRenderer* r : rw.meshRenderers) {
        const MeshFilter* filter = RenderAccess::Filter(*r);
        if (filter && filter->mesh && !filter->mesh->vertices.empty()) {
            const RenderWorld::ModelForm* form = FormFor(rw, *r, *filter->mesh);
            MeshFor(form ? form->unit : filter->mesh);
        }
        for (const std::shared_ptr<Material>& m : r->sharedMaterials)
            if (m && m->mainTexture) TextureFor(m->mainTexture);
    }
    for (SpriteRenderer* s : rw.sprites)
        if (s->sprite) TextureFor(s->sprite->texture);
    boundTexture = ~0u;
}

void Renderer::Impl::Shutdown() {
    const bool any = ready || programs[0][0].id != 0;
    if (!any) return;
    // A context already gone (the backend tore it down first) took its objects with it:
    // forget them without calling into a GL that has no current context.
    if (glGetString(GL_VERSION) == nullptr) {
        for (auto& byFog : programs)
            for (ProgramInfo& p : byFog) p = ProgramInfo{};
        meshes.clear();
        textures.clear();
        instanceVbo = streamVbo = streamVao = whiteTexture = 0;
        merged.vao = merged.vbo = merged.ibo = mergedPoseVbo = 0;
        mergedVertexCapacity = mergedIndexCapacity = mergedPoseCapacity = 0;
        shadowFbo = shadowTexture = 0;
        instanceCapacity = streamCapacity = 0;
        ui.Shutdown(true);
        programFailed = false;
        ready = false;
        uploadedJoins = ~0u;
        return;
    }
    for (auto& byFog : programs)
        for (ProgramInfo& p : byFog) {
            if (p.id) glDeleteProgram(p.id);
            p = ProgramInfo{};
        }
    programFailed = false;
    uploadedJoins = ~0u;
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    shadowFbo = shadowTexture = 0;
    shadowFailed = false;
    if (merged.vao) glDeleteVertexArrays(1, &merged.vao);
    if (merged.vbo) glDeleteBuffers(1, &merged.vbo);
    if (merged.ibo) glDeleteBuffers(1, &merged.ibo);
    if (mergedPoseVbo) glDeleteBuffers(1, &mergedPoseVbo);
    merged.vao = merged.vbo = merged.ibo = mergedPoseVbo = 0;
    mergedVertexCapacity = mergedIndexCapacity = mergedPoseCapacity = 0;
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    if (streamVbo) glDeleteBuffers(1, &streamVbo);
    if (streamVao) glDeleteVertexArrays(1, &streamVao);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    instanceVbo = streamVbo = streamVao = whiteTexture = 0;
    instanceCapacity = streamCapacity = 0;
    ui.Shutdown(false);
    ready = false;
}

// ---------------------------------------------------------------------------------------------
// GPU caches
// ---------------------------------------------------------------------------------------------

const GpuMesh* Renderer::Impl::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    auto it = meshes.find(mesh.get());
    // An expired entry at this address is an earlier mesh that died: build afresh.
    if (it != meshes.end() && !it->second.source.expired()) return &it->second;
    const Mesh& m = *mesh;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    ++stats.uploads;
    GpuMesh gm;
    const std::size_t n = m.vertices.size();
    const bool hasNormals = m.normals.size() == n, hasUv = m.uv.size() == n, hasColors = m.colors.size() == n;
    auto vertex = [&](std::uint32_t i, Vector3 normal) {
        MeshVertex v{};
        const Vector3 p = m.vertices[i];
        v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
        v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
        if (hasUv) v.uv[0] = m.uv[i].x, v.uv[1] = m.uv[i].y;
        PutColor(v.color, hasColors ? m.colors[i] : Color::white());
        return v;
    };
    if (hasNormals) {
        vertices.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) vertices.push_back(vertex(i, m.normals[i]));
    }
    for (const auto& sub : m.submeshes) {
        const std::uint32_t first = static_cast<std::uint32_t>(indices.size());
        for (std::size_t k = 0; k + 2 < sub.size(); k += 3) {
            const std::uint32_t a = sub[k], b = sub[k + 1], c = sub[k + 2];
            if (a >= n || b >= n || c >= n) continue;
            if (hasNormals) {
                indices.push_back(a), indices.push_back(b), indices.push_back(c);
                continue;
            }
            // No normals: flat faces, each triangle with its own corners.
            const Vector3 face = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]).normalized();
            for (std::uint32_t corner : {a, b, c}) {
                indices.push_back(static_cast<std::uint32_t>(vertices.size()));
                vertices.push_back(vertex(corner, face));
            }
        }
        gm.submeshes.push_back({first, static_cast<std::uint32_t>(indices.size()) - first});
    }
    if (n > 0) {
        Vector3 lo = m.vertices[0], hi = lo;
        for (const Vector3& p : m.vertices) lo = Vector3::Min(lo, p), hi = Vector3::Max(hi, p);
        gm.center = (lo + hi) * 0.5f;
        gm.radius = (hi - lo).magnitude() * 0.5f;
    }
    if (it != meshes.end()) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
    }
    glGenVertexArrays(1, &gm.vao);
    glGenBuffers(1, &gm.vbo);
    glGenBuffers(1, &gm.ibo);
    glBindVertexArray(gm.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint k = 0; k < 4; ++k) {
        glEnableVertexAttribArray(kInstanceAttrib + k);
        glVertexAttribPointer(kInstanceAttrib + k, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(k * 16));
        glVertexAttribDivisor(kInstanceAttrib + k, 1);
    }
    glBindVertexArray(0);
    gm.source = mesh;
    if (indices.size() <= kMergeTriangles * 3) {
        for (const GpuMesh::Range& r : gm.submeshes) {
            GpuMesh::Span span{~0u, 0};
            for (std::uint32_t k = r.first; k < r.first + r.count; ++k) {
                span.lo = std::min(span.lo, indices[k]);
                span.hi = std::max(span.hi, indices[k]);
            }
            gm.cpuSpans.push_back(span);
        }
        gm.cpuVertices = std::move(vertices);
        gm.cpuIndices = std::move(indices);
    }
    GpuMesh& stored = meshes[mesh.get()];
    stored = std::move(gm);
    return &stored;
}

GLuint Renderer::Impl::TextureFor(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->width <= 0 || texture->height <= 0 ||
        texture->pixels.size() < static_cast<std::size_t>(texture->width) * texture->height * 4)
        return whiteTexture;
    GpuTexture& t = textures[texture.get()];
    if (t.id != 0 && !t.source.expired() && t.version == texture->version()) return t.id;
    if (t.id == 0) glGenTextures(1, &t.id);
    ++stats.uploads;
    t.source = texture;
    t.version = texture->version();
    glBindTexture(GL_TEXTURE_2D, t.id);
    boundTexture = t.id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture->pixels.data());
    const bool point = texture->filter == Texture::Filter::Point;
    const bool mips = !point && texture->wrap == Texture::Wrap::Repeat;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = texture->wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t.id;
}

void Renderer::Impl::Sweep() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Collecting draw items
// ---------------------------------------------------------------------------------------------

void Renderer::Impl::SetUpCamera(const Camera& cam, float aspect) {
    const Transform* t = cam.transform();
    const Quaternion q = t->rotation();
    cameraPosition = t->position();
    cameraForward = q * Vector3::forward();
    cameraRight = q * Vector3::right();
    cameraUp = q * Vector3::up();
    viewProj = cam.projectionMatrix(aspect) * cam.worldToCameraMatrix();
    // Planes from the rows of the combined matrix: w ± x, w ± y, w ± z >= 0 inside.
    const auto row = [&](int r) { return Vector4{viewProj.m[0][r], viewProj.m[1][r], viewProj.m[2][r], viewProj.m[3][r]}; };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vector4 planes[6] = {
        {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
        {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
        {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w},
    };
    for (int i = 0; i < 6; ++i) {
        const Vector3 n{planes[i].x, planes[i].y, planes[i].z};
        const float len = n.magnitude();
        frustum[i] = len > 0 ? Plane{n / len, planes[i].w / len} : Plane{{0, 0, 0}, 1};
    }
}

bool Renderer::Impl::Visible(Vector3 center, float radius) const {
    for (const Plane& p : frustum)
        if (Vector3::Dot(p.n, center) + p.d < -radius) return false;
    return true;
}

Item& Renderer::Impl::NewItem(const Material& m, bool mesh) {
    items.emplace_back();
    Item& it = items.back();
    it.order = static_cast<std::uint32_t>(items.size());
    const BlendFactor src = m.srcBlend(), dst = m.dstBlend();
    it.blend = static_cast<std::uint8_t>(static_cast<int>(src) * 11 + static_cast<int>(dst));
    it.zWrite = m.zWrite();
    it.transparentQueue = m.isTransparent();
    // Shader ids: 0 Standard, 1 Transparent, 2 Unlit, 3 Fill, 4 Particles, 5 Sprite.
    const int shader = m.shader().id();
    const bool textured = m.mainTexture != nullptr;
    if (mesh) {
        if (shader == 3) {
            it.program = shaders::kMeshFill;
            it.special = &m;
        } else if (shader <= 1) {
            it.program = textured ? shaders::kMeshLitTex : shaders::kMeshLit;
        } else {
            it.program = textured ? shaders::kMeshUnlitTex : shaders::kMeshUnlit;
        }
    } else {
        // One program for every stream drawable, its shape per vertex, so drawables of one blend
        // and texture (or none) share draws whatever their kind.
        it.program = shaders::kStreamMixed;
        it.shape = static_cast<std::uint8_t>(textured ? shaders::kStreamShapeTextured
                                                      : (shader == 4 ? shaders::kStreamShapeCircle : shaders::kStreamShapePlain));
        it.cull = kCullNone;
    }
    if (textured) it.texture = TextureFor(m.mainTexture);
    // The fill shader reads the coordinates too: a gauge's scale maps its face to 0..1.
    if (textured || shader == 3) {
        it.uvTransform[0] = m.mainTextureScale.x;
        it.uvTransform[1] = m.mainTextureScale.y;
        it.uvTransform[2] = m.mainTextureOffset.x;
        it.uvTransform[3] = m.mainTextureOffset.y;
    }
    it.color = m.color;
    return it;
}

void Renderer::Impl::CollectMeshes(RenderWorld& rw, const Camera& cam) {
    const Material& fallback = *rw.defaultMaterial();
    for (MeshRenderer* r : rw.meshRenderers) {
        GameObject* g = r->gameObject();
        if (((cam.cullingMask >> g->layer()) & 1) == 0) continue;
        const MeshFilter* filter = RenderAccess::Filter(*r);
        if (!filter || !filter->mesh || filter->mesh->vertices.empty()) continue;
        const RenderWorld::ModelForm* form = FormFor(rw, *r, *filter->mesh);
        const GpuMesh* gm = MeshFor(form ? form->unit : filter->mesh);
        // Culled on the bounding sphere first: the pose matrix is built only for what is in view.
        Vector3 localCenter = gm->center;
        float radius = gm->radius;
        if (form) {
            localCenter = Vector3::Scale(form->scale, localCenter);
            radius *= std::max({std::fabs(form->scale.x), std::fabs(form->scale.y), std::fabs(form->scale.z)});
        }
        float stretch = 1;
        Vector3 center = localCenter;
        for (const Transform* t = g->transform(); t; t = t->parent()) {
            const Vector3 ls = t->localScale();
            center = t->localPosition() + t->localRotation() * Vector3::Scale(ls, center);
            stretch *= std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
        }
        if (!Visible(center, radius * stretch)) continue;
        RenderAccess::MarkVisible(*r, rw.renderPass);
        Matrix4x4 pose = g->transform()->localToWorldMatrix();
        if (form) pose = pose * Matrix4x4::TRS({}, Quaternion::identity(), form->scale);
        const Vector3 c0{pose.m[0][0], pose.m[0][1], pose.m[0][2]};
        const Vector3 c1{pose.m[1][0], pose.m[1][1], pose.m[1][2]};
        const Vector3 c2{pose.m[2][0], pose.m[2][1], pose.m[2][2]};
        const bool mirrored = Vector3::Dot(c0, Vector3::Cross(c1, c2)) < 0;
        const float depth = Vector3::Dot(center - cameraPosition, cameraForward);
        const std::size_t slots = r->sharedMaterials.size();
        for (std::uint32_t s = 0; s < gm->submeshes.size(); ++s) {
            if (gm->submeshes[s].count == 0) continue;
            const Material* m = slots == 0 ? nullptr : r->sharedMaterials[std::min<std::size_t>(s, slots - 1)].get();
            if (!m) m = &fallback;
            Item& it = NewItem(*m, true);
            if (form) it.color = Mul(it.color, form->color);
            it.mesh = gm;
            it.submesh = s;
            it.castsShadow = r->castShadows;
            it.cull = mirrored ? kCullFrontCcw : kCullFrontCw;
            it.depth = depth;
            it.boundsCenter = center;
            it.boundsRadius = radius * stretch;
            it.pose = pose;
            it.source = Source::Mesh;
            ++stats.meshInstances;
        }
    }
}

void Renderer::Impl::CollectStream(RenderWorld& rw, const Camera& cam) {
    const auto inMask = [&](const Component* c) { return ((cam.cullingMask >> c->gameObject()->layer()) & 1) != 0; };
    for (ParticleSystem* ps : rw.particleSystems) {
        if (ps->particleCount() == 0 || !inMask(ps)) continue;
        const Material& m = ps->material ? *ps->material : *rw.defaultParticleMaterial();
        Item& it = NewItem(m, false);
        Vector3 sum{};
        for (const ParticleSystem::Particle& p : ps->particles()) sum += p.position;
        it.depth = Vector3::Dot(sum / static_cast<float>(ps->particleCount()) - cameraPosition, cameraForward);
        it.source = Source::Particles;
        it.component = ps;
        it.color = m.color;
    }
    for (TrailRenderer* t : rw.trails) {
        if (t->positionCount() == 0 || !inMask(t)) continue;
        const Material* m = t->sharedMaterial().get();
        Item& it = NewItem(m ? *m : *rw.defaultSpriteMaterial(), false);
        it.depth = Vector3::Dot(t->transform()->position() - cameraPosition, cameraForward);
        it.source = Source::Trail;
        it.component = t;
        RenderAccess::MarkVisible(*t, rw.renderPass);
    }
    for (SpriteRenderer* s : rw.sprites) {
        if (!s->sprite || !inMask(s)) continue;
        const Material* m = s->sharedMaterial() ? s->sharedMaterial().get() : rw.defaultSpriteMaterial().get();
        Item& it = NewItem(*m, false);
        it.shape = shaders::kStreamShapeTextured;
        it.texture = TextureFor(s->sprite->texture);
        it.depth = Vector3::Dot(s->transform()->position() - cameraPosition, cameraForward);
        it.source = Source::Sprite;
        it.component = s;
        it.color = Mul(s->color, m->color);
        it.pose = s->transform()->localToWorldMatrix();
        RenderAccess::MarkVisible(*s, rw.renderPass);
    }
    for (TextMesh* t : rw.texts) {
        if (t->text.empty() || !inMask(t)) continue;
        RenderAccess::Layout(*t);  // may add glyphs to the atlas, so before its upload
        const Material* m = t->sharedMaterial() ? t->sharedMaterial().get() : rw.defaultSpriteMaterial().get();
        Item& it = NewItem(*m, false);
        it.shape = shaders::kStreamShapeTextured;
        it.texture = TextureFor(rw.glyphs().texture());
        it.depth = Vector3::Dot(t->transform()->position() - cameraPosition, cameraForward);
        it.source = Source::Text;
        it.component = t;
        it.color = Mul(t->color, m->color);
        it.pose = t->transform()->localToWorldMatrix();
        RenderAccess::MarkVisible(*t, rw.renderPass);
    }
}

namespace {
constexpr int kOpaqueBlend = static_cast<int>(BlendFactor::One) * 11 + static_cast<int>(BlendFactor::Zero);
bool CastsIntoShadowMap(const Item& k) {
    return k.mesh && k.castsShadow && (k.program == shaders::kMeshLit || k.program == shaders::kMeshLitTex);
}
Instance InstanceOf(const Item& it) {
    Instance inst;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) inst.rows[r * 4 + c] = it.pose.m[c][r];
    inst.color[0] = it.color.r, inst.color[1] = it.color.g, inst.color[2] = it.color.b, inst.color[3] = it.color.a;
    return inst;
}

}  // namespace

bool Renderer::Impl::Mergeable(const Item& it) {
    // Opaque, depth-writing, no material of its own to set per draw, a small mesh with its copy.
    return it.mesh && it.blend == kOpaqueBlend && it.zWrite && !it.special && !it.mesh->cpuIndices.empty() &&
           (it.program == shaders::kMeshLit || it.program == shaders::kMeshUnlit || it.program == shaders::kMeshLitTex ||
            it.program == shaders::kMeshUnlitTex);
}

void Renderer::Impl::MergeItem(const Item& it) {
    MergeGroup* group = nullptr;
    for (std::size_t g = 0; g < mergeGroupCount && !group; ++g) {
        const Item& k = mergeGroups[g].key;
        if (k.program == it.program && k.texture == it.texture && k.castsShadow == it.castsShadow &&
            std::memcmp(k.uvTransform, it.uvTransform, sizeof k.uvTransform) == 0)
            group = &mergeGroups[g];
    }
    if (!group) {
        if (mergeGroupCount == mergeGroups.size()) mergeGroups.emplace_back();
        group = &mergeGroups[mergeGroupCount++];
        group->indices.clear();
        Item& key = group->key;
        key = Item{};
        key.program = it.program;
        key.blend = static_cast<std::uint8_t>(kOpaqueBlend);
        key.cull = kCullFrontCw;
        key.texture = it.texture;
        key.castsShadow = it.castsShadow;
        std::memcpy(key.uvTransform, it.uvTransform, sizeof key.uvTransform);
        key.mesh = &merged;
    }
    const GpuMesh::Range& range = it.mesh->submeshes[it.submesh];
    const GpuMesh::Span span = it.mesh->cpuSpans[it.submesh];
    if (span.lo > span.hi) return;  // nothing to draw
    // The vertices stay in the mesh's space, each carrying its item's pose and colour where an
    // instanced draw would read them per instance: the shader does the same sums either way, so
    // a part looks the same to the bit whichever way it is drawn.
    const Instance inst = InstanceOf(it);
    const bool mirrored = it.cull == kCullFrontCcw;
    const auto base = static_cast<std::uint32_t>(mergedVertices.size());
    mergedVertices.insert(mergedVertices.end(), it.mesh->cpuVertices.begin() + span.lo,
                          it.mesh->cpuVertices.begin() + span.hi + 1);
    mergedPoses.insert(mergedPoses.end(), span.hi - span.lo + 1, inst);
    std::vector<std::uint32_t>& out = group->indices;
    const std::uint32_t* idx = it.mesh->cpuIndices.data();
    for (std::uint32_t k = range.first; k + 3 <= range.first + range.count; k += 3) {
        const std::uint32_t a = idx[k] - span.lo + base, b = idx[k + 1] - span.lo + base, c = idx[k + 2] - span.lo + base;
        // A mirrored pose turned the winding over: turn it back, so one cull mode serves all.
        out.push_back(a);
        out.push_back(mirrored ? c : b);
        out.push_back(mirrored ? b : c);
    }
}

void Renderer::Impl::FinishMerged(std::vector<Batch>& out) {
    mergedShadow.count = 0;
    if (mergedVertices.empty()) return;
    // Submesh g is group g; the casting groups' indices go first (in the order the groups were
    // met, which follows the sorted items), so one range covers them all.
    mergedAll.clear();
    merged.submeshes.resize(mergeGroupCount + 1);
    std::uint32_t casting = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t g = 0; g < mergeGroupCount; ++g) {
            if (CastsIntoShadowMap(mergeGroups[g].key) != (pass == 0)) continue;
            const auto first = static_cast<std::uint32_t>(mergedAll.size());
            mergedAll.insert(mergedAll.end(), mergeGroups[g].indices.begin(), mergeGroups[g].indices.end());
            merged.submeshes[g] = {first, static_cast<std::uint32_t>(mergedAll.size()) - first};
            if (pass == 0) casting = static_cast<std::uint32_t>(mergedAll.size());
        }
    merged.submeshes[mergeGroupCount] = {0, casting};
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, merged.vbo);
    const std::size_t vbytes = mergedVertices.size() * sizeof(MeshVertex);
    if (vbytes > mergedVertexCapacity) {
        mergedVertexCapacity = std::max(vbytes, mergedVertexCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedVertexCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), mergedVertices.data());
    glBindVertexArray(merged.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, merged.ibo);
    const std::size_t ibytes = mergedAll.size() * sizeof(std::uint32_t);
    if (ibytes > mergedIndexCapacity) {
        mergedIndexCapacity = std::max(ibytes, mergedIndexCapacity * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedIndexCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), mergedAll.data());
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, mergedPoseVbo);
    const std::size_t pbytes = mergedPoses.size() * sizeof(Instance);
    if (pbytes > mergedPoseCapacity) {
        mergedPoseCapacity = std::max(pbytes, mergedPoseCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedPoseCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(pbytes), mergedPoses.data());
    const std::uint32_t index = 0;  // the poses are per vertex: no instance range
    for (std::size_t g = 0; g < mergeGroupCount; ++g) {
        if (merged.submeshes[g].count == 0) continue;
        mergeGroups[g].key.submesh = static_cast<std::uint32_t>(g);
        out.push_back({&mergeGroups[g].key, index, 1});
    }
    if (casting > 0) {
        mergedShadowKey = Item{};
        mergedShadowKey.mesh = &merged;
        mergedShadowKey.submesh = static_cast<std::uint32_t>(mergeGroupCount);
        mergedShadow = {&mergedShadowKey, index, 1};
    }
}

void Renderer::Impl::BuildBatches(std::vector<Item*>& list, std::vector<Batch>& out) {
    out.clear();
    const bool opaquePass = &list == &opaque;
    if (opaquePass) {
        mergedVertices.clear();
        mergedPoses.clear();
        mergeGroupCount = 0;
    }
    for (std::size_t i = 0; i < list.size();) {
        Item* it = list[i];
        if (!it->mesh) {
            const std::uint32_t first = static_cast<std::uint32_t>(stream.size());
            BuildStream(*it);
            const std::uint32_t count = static_cast<std::uint32_t>(stream.size()) - first;
            ++i;
            if (count == 0) continue;
            if (!out.empty() && !out.back().key->mesh && SameBatch(*out.back().key, *it) &&
                out.back().first + out.back().count == first) {
                out.back().count += count;
            } else {
                out.push_back({it, first, count});
            }
            continue;
        }
        // A run of items that would draw as one instanced batch (sorted next to each other).
        std::size_t end = i + 1;
        while (end < list.size() && list[end]->mesh && SameBatch(*list[end], *it)) ++end;
        if (opaquePass && Mergeable(*it)) {
            const GpuMesh::Span span = it->mesh->cpuSpans[it->submesh];
            const std::uint32_t vertices = span.lo > span.hi ? 0 : span.hi - span.lo + 1;
            if (vertices * static_cast<std::uint32_t>(end - i) <= kMergeBatchVertices) {
                for (; i < end; ++i) MergeItem(*list[i]);
                continue;
            }
        }
        const std::uint32_t index = static_cast<std::uint32_t>(instances.size());
        for (; i < end; ++i) instances.push_back(InstanceOf(*list[i]));
        out.push_back({it, index, static_cast<std::uint32_t>(instances.size()) - index});
    }
    if (opaquePass) FinishMerged(out);
}

ScreenRect Renderer::Impl::RectOf(std::uint32_t first, std::uint32_t count) const {
    ScreenRect r;
    const Matrix4x4& m = viewProj;
    for (std::uint32_t v = first; v < first + count; ++v) {
        const float* p = stream[v].position;
        const float x = m.m[0][0] * p[0] + m.m[1][0] * p[1] + m.m[2][0] * p[2] + m.m[3][0];
        const float y = m.m[0][1] * p[0] + m.m[1][1] * p[1] + m.m[2][1] * p[2] + m.m[3][1];
        const float w = m.m[0][3] * p[0] + m.m[1][3] * p[1] + m.m[2][3] * p[2] + m.m[3][3];
        // A corner at or behind the eye: its projection is no bound, so the whole screen.
        if (!(w > 1e-4f)) return ScreenRect{-1e30f, -1e30f, 1e30f, 1e30f};
        r.Add(ScreenRect{x / w, y / w, x / w, y / w});
    }
    // Two pixels more on every side: coverage is decided at pixel centres, and the sums here
    // are not the rasteriser's.
    if (!r.empty()) {
        r.x0 -= 2 * pixelNdc[0], r.x1 += 2 * pixelNdc[0];
        r.y0 -= 2 * pixelNdc[1], r.y1 += 2 * pixelNdc[1];
    }
    return r;
}

ScreenRect Renderer::Impl::RectOf(Vector3 center, float radius) const {
    // The corners of the cube around the sphere.
    ScreenRect r;
    for (int k = 0; k < 8; ++k) {
        const Vector3 c = center + Vector3{k & 1 ? radius : -radius, k & 2 ? radius : -radius, k & 4 ? radius : -radius};
        const Matrix4x4& m = viewProj;
        const float x = m.m[0][0] * c.x + m.m[1][0] * c.y + m.m[2][0] * c.z + m.m[3][0];
        const float y = m.m[0][1] * c.x + m.m[1][1] * c.y + m.m[2][1] * c.z + m.m[3][1];
        const float w = m.m[0][3] * c.x + m.m[1][3] * c.y + m.m[2][3] * c.z + m.m[3][3];
        if (!(w > 1e-4f)) return ScreenRect{-1e30f, -1e30f, 1e30f, 1e30f};
        r.Add(ScreenRect{x / w, y / w, x / w, y / w});
    }
    r.x0 -= 2 * pixelNdc[0], r.x1 += 2 * pixelNdc[0];
    r.y0 -= 2 * pixelNdc[1], r.y1 += 2 * pixelNdc[1];
    return r;
}

void Renderer::Impl::BuildTransparentBatches(std::vector<Batch>& out) {
    out.clear();
    placed.clear();
    batchRects.clear();
    const auto streamStart = static_cast<std::uint32_t>(stream.size());
    for (Item* it : transparent) {
        if (it->mesh) {
            // Instanced see-through meshes stay in order: they only extend the last batch.
            const auto index = static_cast<std::uint32_t>(instances.size());
            instances.push_back(InstanceOf(*it));
            const ScreenRect r = RectOf(it->boundsCenter, it->boundsRadius);
            if (!out.empty() && out.back().key->mesh && SameBatch(*out.back().key, *it) &&
                out.back().first + out.back().count == index) {
                ++out.back().count;
                batchRects.back().Add(r);
            } else {
                out.push_back({it, index, 1});
                batchRects.push_back(r);
            }
            continue;
        }
        const auto first = static_cast<std::uint32_t>(stream.size());
        BuildStream(*it);
        const std::uint32_t count = static_cast<std::uint32_t>(stream.size()) - first;
        if (count == 0) continue;
        for (std::uint32_t v = first; v < first + count; ++v) stream[v].shape = it->shape;
        const ScreenRect r = RectOf(first, count);
        // The latest batch of its kind it can join without passing over anything it touches.
        std::size_t target = out.size();
        ScreenRect later;
        for (std::size_t b = out.size(); b-- > 0;) {
            if (StreamJoins(out[b], *it)) {
                target = b;
                break;
            }
            later.Add(batchRects[b]);
            if (later.Overlaps(r)) break;
        }
        if (target == out.size()) {
            out.push_back({it, 0, 0, it->texture});
            batchRects.push_back(ScreenRect{});
        }
        if (out[target].texture == 0) out[target].texture = it->texture;
        out[target].count += count;
        batchRects[target].Add(r);
        placed.push_back({first, count, static_cast<std::uint32_t>(target)});
    }
    // The stream vertices again, batch after batch, each batch's items in their order.
    batchCursor.assign(out.size(), 0);
    std::uint32_t next = streamStart;
    for (std::size_t b = 0; b < out.size(); ++b) {
        if (out[b].key->mesh) continue;
        out[b].first = next;
        batchCursor[b] = next - streamStart;
        next += out[b].count;
    }
    reordered.resize(stream.size() - streamStart);
    for (const Placed& p : placed) {
        std::copy(stream.begin() + p.first, stream.begin() + p.first + p.count, reordered.begin() + batchCursor[p.batch]);
        batchCursor[p.batch] += p.count;
    }
    std::copy(reordered.begin(), reordered.end(), stream.begin() + streamStart);
}

// ---------------------------------------------------------------------------------------------
// Stream geometry
// ---------------------------------------------------------------------------------------------

void Renderer::Impl::Quad(const Vector3 corners[4], const Vector2 uv[4], Color c) {
    StreamVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position[0] = corners[i].x, v[i].position[1] = corners[i].y, v[i].position[2] = corners[i].z;
        v[i].uv[0] = uv[i].x, v[i].uv[1] = uv[i].y;
        PutColor(v[i].color, c);
    }
    stream.push_back(v[0]), stream.push_back(v[1]), stream.push_back(v[2]);
    stream.push_back(v[0]), stream.push_back(v[2]), stream.push_back(v[3]);
}

void Renderer::Impl::BuildShadows(RenderWorld& rw) {
    shadowFirst = static_cast<std::uint32_t>(stream.size());
    static const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (BlobShadow* s : rw.shadows) {
        Vector3 at = s->transform()->position() + s->offset;
        float radius = s->radius, alpha = s->opacity;
        if (s->snapToGround) {
            const float height = std::max(0.0f, at.y - s->groundHeight);
            const float fade = s->fadeHeight > 0 ? Mathf::Clamp01(1.0f - height / s->fadeHeight) : 1.0f;
            radius *= 0.5f + 0.5f * fade;
            alpha *= fade;
            at.y = s->groundHeight + 0.02f;
        }
        if (alpha <= 0 || radius <= 0 || !Visible(at, radius)) continue;
        // Flat on the ground, corners clockwise seen from above.
        const Vector3 corners[4] = {at + Vector3{-radius, 0, -radius}, at + Vector3{-radius, 0, radius},
                                    at + Vector3{radius, 0, radius}, at + Vector3{radius, 0, -radius}};
        Quad(corners, uv, Color(0, 0, 0, alpha));
    }
    shadowCount = static_cast<std::uint32_t>(stream.size()) - shadowFirst;
}

void Renderer::Impl::BuildStream(const Item& item) {
    static const Vector2 quadUv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    switch (item.source) {
        case Source::Particles: {
            const auto& ps = *static_cast<const ParticleSystem*>(item.component);
            const auto& particles = ps.particles();
            // Back to front within the system as well, unless blending does not care (additive).
            particleOrder.resize(particles.size());
            particleDepth.resize(particles.size());
            for (std::uint32_t i = 0; i < particles.size(); ++i) {
                particleOrder[i] = i;
                particleDepth[i] = Vector3::Dot(particles[i].position - cameraPosition, cameraForward);
            }
            const bool additive = item.blend % 11 == static_cast<int>(BlendFactor::One);
            if (!additive)
                std::sort(particleOrder.begin(), particleOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
                    return particleDepth[a] != particleDepth[b] ? particleDepth[a] > particleDepth[b] : a < b;
                });
            for (std::uint32_t i : particleOrder) {
                const ParticleSystem::Particle& p = particles[i];
                const float t = p.age / p.lifetime;
                Color c = ps.colorOverLifetime ? Color::Lerp(p.color, ps.endColor, t) : p.color;
                c = Mul(c, item.color);
                const float half = 0.5f * p.size * (1.0f + (ps.endSizeFactor - 1.0f) * t);
                const Vector3 r = cameraRight * half, u = cameraUp * half;
                const Vector3 corners[4] = {p.position - r - u, p.position - r + u, p.position + r + u, p.position + r - u};
                Quad(corners, quadUv, c);
            }
            break;
        }
        case Source::Trail: {
            const auto& tr = *static_cast<const TrailRenderer*>(item.component);
            const auto& pts = tr.points();
            const float now = RenderAccess::Now(tr);
            const std::size_t n = pts.size();
            const Vector3 head = tr.transform()->position();
            const bool withHead = tr.emitting && (n == 0 || !(pts.back().position == head));
            const std::size_t count = n + (withHead ? 1 : 0);
            if (count < 2) break;
            const auto pointAt = [&](std::size_t i) { return i < n ? pts[i].position : head; };
            const auto ageAt = [&](std::size_t i) {
                const float birth = i < n ? pts[i].birth : now;
                return tr.time > 0 ? Mathf::Clamp01((now - birth) / tr.time) : 1.0f;
            };
            Vector3 prevL{}, prevR{};
            Color prevC{};
            for (std::size_t i = 0; i < count; ++i) {
                const Vector3 p = pointAt(i);
                const Vector3 along = pointAt(std::min(i + 1, count - 1)) - pointAt(i > 0 ? i - 1 : 0);
                Vector3 side = Vector3::Cross(along, p - cameraPosition).normalized();
                if (side == Vector3::zero()) side = cameraRight;
                // t runs 0 at the object (newest) to 1 at the oldest end.
                const float t = ageAt(i);
                const float half = 0.5f * (tr.startWidth + (tr.endWidth - tr.startWidth) * t);
                const Color c = Mul(Color::Lerp(tr.startColor, tr.endColor, t), item.color);
                const Vector3 l = p - side * half, rr = p + side * half;
                if (i > 0) {
                    StreamVertex v[4];
                    const Vector3 pos[4] = {prevL, l, rr, prevR};
                    const Color col[4] = {prevC, c, c, prevC};
                    const float vv[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k) {
                        v[k].position[0] = pos[k].x, v[k].position[1] = pos[k].y, v[k].position[2] = pos[k].z;
                        v[k].uv[0] = static_cast<float>(i) / static_cast<float>(count - 1), v[k].uv[1] = vv[k];
                        PutColor(v[k].color, col[k]);
                    }
                    stream.push_back(v[0]), stream.push_back(v[1]), stream.push_back(v[2]);
                    stream.push_back(v[0]), stream.push_back(v[2]), stream.push_back(v[3]);
                }
                prevL = l, prevR = rr, prevC = c;
            }
            break;
        }
        case Source::Sprite: {
            const auto& sr = *static_cast<const SpriteRenderer*>(item.component);
            const Sprite& sp = *sr.sprite;
            const Vector2 size = sp.size();
            const float x0 = -sp.pivot.x * size.x, x1 = x0 + size.x;
            const float y0 = -sp.pivot.y * size.y, y1 = y0 + size.y;
            const float tw = sp.texture ? static_cast<float>(sp.texture->width) : 1.0f;
            const float th = sp.texture ? static_cast<float>(sp.texture->height) : 1.0f;
            float u0 = sp.rectMin.x / tw, u1 = (sp.rectMin.x + sp.rectSize.x) / tw;
            float v0 = sp.rectMin.y / th, v1 = (sp.rectMin.y + sp.rectSize.y) / th;
            if (sr.flipX) std::swap(u0, u1);
            if (sr.flipY) std::swap(v0, v1);
            const Vector3 corners[4] = {item.pose.MultiplyPoint3x4({x0, y0, 0}), item.pose.MultiplyPoint3x4({x0, y1, 0}),
                                        item.pose.MultiplyPoint3x4({x1, y1, 0}), item.pose.MultiplyPoint3x4({x1, y0, 0})};
            const Vector2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
            Quad(corners, uv, item.color);
            break;
        }
        case Source::Text: {
            auto& tm = *const_cast<TextMesh*>(static_cast<const TextMesh*>(item.component));
            for (const TextMesh::Glyph& g : RenderAccess::Layout(tm)) {
                const Vector3 corners[4] = {
                    item.pose.MultiplyPoint3x4({g.min.x, g.min.y, 0}), item.pose.MultiplyPoint3x4({g.min.x, g.max.y, 0}),
                    item.pose.MultiplyPoint3x4({g.max.x, g.max.y, 0}), item.pose.MultiplyPoint3x4({g.max.x, g.min.y, 0})};
                const Vector2 uv[4] = {{g.uvMin.x, g.uvMin.y}, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}};
                Quad(corners, uv, item.color);
            }
            break;
        }
        case Source::Mesh: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

Renderer::Impl::ProgramInfo* Renderer::Impl::UseProgram(int kind, const RenderWorld& rw) {
    ProgramInfo* found = ProgramFor(kind);
    if (!found) return nullptr;
    ProgramInfo& p = *found;
    if (boundProgram != p.id) {
        glUseProgram(p.id);
        boundProgram = p.id;
    }
    if (p.cameraStamp == cameraStamp) return &p;
    p.cameraStamp = cameraStamp;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj.m[0][0]);
    glUniform3f(p.cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z);
    glUniform3f(p.cameraForward, cameraForward.x, cameraForward.y, cameraForward.z);
    const RenderSettingsState& s = rw.settings;
    if (p.ambient >= 0) glUniform3f(p.ambient, s.ambientLight.r, s.ambientLight.g, s.ambientLight.b);
    if (p.hemisphere >= 0) glUniform1f(p.hemisphere, s.ambientHemisphere);
    if (p.lightDirection >= 0) {
        Vector3 dir{0, -1, 0};
        Color color = Color::black();
        if (!rw.lights.empty()) {
            const Light& l = *rw.lights.front();
            dir = l.transform()->forward();
            color = l.color * l.intensity;
        }
        glUniform3f(p.lightDirection, dir.x, dir.y, dir.z);
        glUniform3f(p.lightColor, color.r, color.g, color.b);
    }
    if (p.lightViewProj >= 0) {
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, &lightViewProj.m[0][0]);
        glUniform3f(p.shadow, shadowTexel, shadowStrength, kShadowDepthBias);
    }
    if (p.fog >= 0) {
        glUniform3f(p.fogColor, s.fogColor.r, s.fogColor.g, s.fogColor.b);
        if (fogMode == 1) {
            const float span = std::max(s.fogEnd - s.fogStart, 1e-4f);
            glUniform2f(p.fog, -1.0f / span, s.fogEnd / span);
        } else {
            // e^-x = 2^(-x / ln 2); squared: e^-(x²) = 2^-((x / sqrt(ln 2))²).
            const float ln2 = 0.69314718f;
            glUniform2f(p.fog, fogMode == 2 ? s.fogDensity / ln2 : s.fogDensity / std::sqrt(ln2), 0.0f);
        }
    }
    return &p;
}

void Renderer::Impl::SetBlend(int blend) {
    if (blendState == blend) return;
    const int opaque = static_cast<int>(BlendFactor::One) * 11 + static_cast<int>(BlendFactor::Zero);
    if (blend == opaque) {
        glDisable(GL_BLEND);
    } else {
        if (blendState == opaque || blendState < 0) glEnable(GL_BLEND);
        // Alpha keeps the framebuffer opaque where it was (screenshots have no holes).
        glBlendFuncSeparate(ToGl(static_cast<BlendFactor>(blend / 11)), ToGl(static_cast<BlendFactor>(blend % 11)), GL_ONE,
                            GL_ONE_MINUS_SRC_ALPHA);
    }
    blendState = blend;
}

void Renderer::Impl::SetCull(int cull) {
    if (cullState == cull) return;
    if (cull == kCullNone) {
        glDisable(GL_CULL_FACE);
    } else {
        if (cullState == kCullNone || cullState < 0) glEnable(GL_CULL_FACE);
        // Front faces wind clockwise on screen (left-handed world, y-up window); a mirroring
        // pose turns them the other way.
        glFrontFace(cull == kCullFrontCw ? GL_CW : GL_CCW);
    }
    cullState = cull;
}

void Renderer::Impl::SetDepthWrite(bool on) {
    if (depthWrite == static_cast<int>(on)) return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    depthWrite = on;
}

void Renderer::Impl::BindTexture(GLuint t) {
    if (boundTexture == t) return;
    glBindTexture(GL_TEXTURE_2D, t);
    boundTexture = t;
}

void Renderer::Impl::DrawMeshBatch(const Batch& b) {
    const Item& k = *b.key;
    const GpuMesh::Range& range = k.mesh->submeshes[k.submesh];
    glBindVertexArray(k.mesh->vao);
    if (k.mesh != &merged) {  // the merged buffer's poses are its own, per vertex
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (GLuint a = 0; a < 4; ++a)
            glVertexAttribPointer(kInstanceAttrib + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.first) * sizeof(Instance) + a * 16));
    }
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.count), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(range.first) * 4), static_cast<GLsizei>(b.count));
    stats.triangles += static_cast<int>(range.count / 3 * b.count);
}

void Renderer::Impl::DrawBatches(const std::vector<Batch>& batches, const RenderWorld& rw) {
    for (const Batch& b : batches) {
        const Item& k = *b.key;
        int program = k.program;
        if (shadowsOn && program == shaders::kMeshLit) program = shaders::kMeshLitShadow;
        if (shadowsOn && program == shaders::kMeshLitTex) program = shaders::kMeshLitTexShadow;
        const ProgramInfo* found = UseProgram(program, rw);
        if (!found) continue;
        const ProgramInfo& p = *found;
        SetBlend(k.blend);
        SetCull(k.cull);
        SetDepthWrite(k.zWrite);
        BindTexture(b.texture ? b.texture : (k.texture ? k.texture : whiteTexture));
        if (p.uvTransform >= 0) glUniform4fv(p.uvTransform, 1, k.uvTransform);
        if (p.edge >= 0) glUniform1f(p.edge, 0.35f);
        if (k.special && p.fill >= 0) {
            const Material& m = *k.special;
            static const int fillId = Shader::PropertyToID("_Fill");
            static const int emptyId = Shader::PropertyToID("_EmptyColor");
            glUniform1f(p.fill, m.GetFloat(fillId));
            Color empty = Color::clear();
            for (const Material::ColorProperty& c : m.colors())
                if (c.id == emptyId) empty = c.value;
            glUniform4f(p.emptyColor, empty.r, empty.g, empty.b, empty.a);
        }
        if (k.mesh) {
            DrawMeshBatch(b);
        } else {
            glBindVertexArray(streamVao);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
            stats.triangles += static_cast<int>(b.count / 3);
        }
        ++stats.drawCalls;
    }
}

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------

void Renderer::Impl::Render(int width, int height) {
    stats = Stats{};
    if (!ready || width <= 0 || height <= 0) return;
    RenderWorld& rw = world.System<RenderWorld>();
    ++rw.renderPass;
    if (--sweepCountdown == 0) {
        sweepCountdown = 120;
        Sweep();
    }
    UploadNew(rw);
    // Nothing is assumed of the state other code left behind.
    boundProgram = ~0u;
    blendState = cullState = depthWrite = -1;
    boundTexture = ~0u;
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE0);

    // Lowest depth first, ties in joining order (an insertion sort: a handful of cameras, and
    // unlike stable_sort it never allocates).
    cameras.assign(rw.cameras.begin(), rw.cameras.end());
    for (std::size_t i = 1; i < cameras.size(); ++i)
        for (std::size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j) std::swap(cameras[j], cameras[j - 1]);
    if (cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const Camera* cam : cameras) {
        RenderCamera(rw, *cam, width, height);
        DrawUi(cam, width, height);
    }
    DrawUi(nullptr, width, height);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::DrawUi(const Camera* cam, int width, int height) {
    const int before = stats.drawCalls;
    ui.Draw(world, cam ? cam->gameObject() : nullptr, cameras, width, height, stats.drawCalls, stats.triangles);
    if (stats.drawCalls == before) return;
    // The pass changed GL state behind the cache: forget it, and test depth again.
    boundProgram = ~0u;
    blendState = cullState = depthWrite = -1;
    boundTexture = ~0u;
    glEnable(GL_DEPTH_TEST);
}

void Renderer::Impl::RenderCamera(RenderWorld& rw, const Camera& cam, int width, int height) {
    ++cameraStamp;
    fogMode = rw.settings.fog ? Mathf::Clamp(static_cast<int>(rw.settings.fogMode), 1, 3) : 0;
    SetUpCamera(cam, static_cast<float>(width) / static_cast<float>(height));
    if (cam.clearFlags != CameraClearFlags::Nothing) {
        SetDepthWrite(true);
        GLbitfield bits = GL_DEPTH_BUFFER_BIT;
        if (cam.clearFlags == CameraClearFlags::SolidColor) {
            const Color bg = cam.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        glClear(bits);
    }

    // Items first (the vectors of pointers are filled once every item exists, as the item
    // vector may move while it grows).
    items.clear();
    opaque.clear();
    transparent.clear();
    CollectMeshes(rw, cam);
    CollectStream(rw, cam);
    for (Item& it : items) (it.mesh && !it.transparentQueue ? opaque : transparent).push_back(&it);
    std::sort(opaque.begin(), opaque.end(), OpaqueLess);
    std::sort(transparent.begin(), transparent.end(), TransparentLess);

    instances.clear();
    stream.clear();
    BuildBatches(opaque, opaqueBatches);
    BuildShadows(rw);
    pixelNdc[0] = 2.0f / static_cast<float>(width);
    pixelNdc[1] = 2.0f / static_cast<float>(height);
    BuildTransparentBatches(transparentBatches);
    BuildSky(cam, static_cast<float>(width) / static_cast<float>(height));

    if (!instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const std::size_t bytes = instances.size() * sizeof(Instance);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
    }
    if (!stream.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
        const std::size_t bytes = stream.size() * sizeof(StreamVertex);
        if (bytes > streamCapacity) {
            streamCapacity = std::max(bytes, streamCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), stream.data());
    }

    DrawSky(rw);
    RenderShadowMap(rw, opaqueBatches);
    if (shadowsOn) {
        glActiveTexture(GL_TEXTURE0 + kShadowUnit);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glActiveTexture(GL_TEXTURE0);
    }
    DrawBatches(opaqueBatches, rw);
    // Blob shadows stand in for real ones: none while the light casts them.
    const ProgramInfo* circle = shadowCount > 0 && !shadowsOn ? UseProgram(shaders::kStreamCircle, rw) : nullptr;
    if (circle) {
        SetBlend(static_cast<int>(BlendFactor::SrcAlpha) * 11 + static_cast<int>(BlendFactor::OneMinusSrcAlpha));
        SetCull(kCullNone);
        SetDepthWrite(false);
        BindTexture(whiteTexture);
        glUniform4f(circle->uvTransform, 1, 1, 0, 0);
        glUniform1f(circle->edge, 0.2f);  // a wide dark core
        // Lifted toward the camera in depth, so the disc never fights the ground it lies on.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);
        glBindVertexArray(streamVao);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(shadowFirst), static_cast<GLsizei>(shadowCount));
        glDisable(GL_POLYGON_OFFSET_FILL);
        stats.triangles += static_cast<int>(shadowCount / 3);
        ++stats.drawCalls;
    }
    DrawBatches(transparentBatches, rw);
    if (shadowsOn) {
        // Leave no depth texture bound to a unit a later pass might sample as colour.
        glActiveTexture(GL_TEXTURE0 + kShadowUnit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
}

void Renderer::Impl::BuildSky(const Camera& cam, float aspect) {
    skyFirst = static_cast<std::uint32_t>(stream.size());
    skyCount = 0;
    const float strength = Mathf::Clamp01(cam.skyGradient);
    if (cam.clearFlags != CameraClearFlags::SolidColor || !(strength > 0) || cam.orthographic) return;
    const Color bg = cam.backgroundColor;
    // The zenith: the horizon colour darker and more saturated (its square), as a clear sky is.
    const Color top{bg.r * bg.r, bg.g * bg.g, bg.b * bg.b, 1};
    const float tanHalf = std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad);
    const auto colourAt = [&](float sx, float sy) {
        const Vector3 dir = (cameraForward + cameraRight * (sx * tanHalf * aspect) + cameraUp * (sy * tanHalf)).normalized();
        const float up = Mathf::Clamp01(std::asin(Mathf::Clamp(dir.y, -1.0f, 1.0f)) * Mathf::Rad2Deg / 60.0f);
        const float t = up * strength;
        const Color c{bg.r + (top.r - bg.r) * t, bg.g + (top.g - bg.g) * t, bg.b + (top.b - bg.b) * t, 1};
        StreamVertex v{};
        v.position[0] = sx;
        v.position[1] = sy;
        v.position[2] = 0.999f;
        v.color[0] = ToByte(c.r);
        v.color[1] = ToByte(c.g);
        v.color[2] = ToByte(c.b);
        v.color[3] = 255;
        return v;
    };
    constexpr int kBands = 12;  // enough that the curve of the elevation reads as smooth
    for (int i = 0; i < kBands; ++i) {
        const float y0 = -1.0f + 2.0f * static_cast<float>(i) / kBands, y1 = -1.0f + 2.0f * static_cast<float>(i + 1) / kBands;
        const StreamVertex a = colourAt(-1, y0), b = colourAt(1, y0), c = colourAt(1, y1), d = colourAt(-1, y1);
        for (const StreamVertex& v : {a, b, c, a, c, d}) stream.push_back(v);
    }
    skyCount = static_cast<std::uint32_t>(stream.size()) - skyFirst;
}

void Renderer::Impl::DrawSky(const RenderWorld& rw) {
    if (skyCount == 0) return;
    ProgramInfo* p = UseProgram(shaders::kStream, rw);
    if (!p) return;
    // Clip-space corners: no camera matrix, and depth 0 along the view so no fog applies.
    const Matrix4x4 identity;
    glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, &identity.m[0][0]);
    glUniform3f(p->cameraPosition, 0, 0, 0);
    glUniform3f(p->cameraForward, 0, 0, 0);
    p->cameraStamp = 0;  // the camera's own uniforms go back on its next use
    SetBlend(static_cast<int>(BlendFactor::One) * 11 + static_cast<int>(BlendFactor::Zero));
    SetCull(kCullNone);
    SetDepthWrite(false);
    BindTexture(whiteTexture);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(streamVao);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(skyFirst), static_cast<GLsizei>(skyCount));
    glEnable(GL_DEPTH_TEST);
    stats.triangles += static_cast<int>(skyCount / 3);
    ++stats.drawCalls;
}

bool Renderer::Impl::MakeShadowTarget() {
    if (shadowFbo) return true;
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Compared, not read: each tap answers how much of a 2x2 footprint is lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = ~0u;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        Debug::LogError("Renderer: no shadow map on this GL (depth texture target incomplete); drawing without");
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTexture);
        shadowFbo = shadowTexture = 0;
        shadowFailed = true;
        return false;
    }
    return true;
}

void Renderer::Impl::RenderShadowMap(const RenderWorld& rw, const std::vector<Batch>& batches) {
    shadowsOn = false;
    if (rw.lights.empty() || shadowFailed) return;
    const Light& light = *rw.lights.front();
    if (!light.shadows || !(light.shadowStrength > 0) || !(light.shadowDistance > 0)) return;
    bool anyLit = false;
    for (const Batch& b : batches) anyLit = anyLit || CastsIntoShadowMap(*b.key);
    if (!anyLit || !MakeShadowTarget()) return;

    // An orthographic box along the light around the part of the view that matters: a sphere
    // half the shadow distance wide, centred that far ahead of the camera. Its centre moves in
    // whole texels of the map, so edges do not crawl as the camera glides.
    const float radius = light.shadowDistance * 0.5f;
    const Quaternion q = light.transform()->rotation();
    const Vector3 f = (q * Vector3::forward()).normalized();
    const Vector3 r = (q * Vector3::right()).normalized();
    const Vector3 u = (q * Vector3::up()).normalized();
    const Vector3 focus = cameraPosition + cameraForward * radius;
    const float texel = 2.0f * radius / static_cast<float>(kShadowMapSize);
    const float fx = std::floor(Vector3::Dot(focus, r) / texel) * texel;
    const float fy = std::floor(Vector3::Dot(focus, u) / texel) * texel;
    const float fz = Vector3::Dot(focus, f);
    // Casters up to four radii toward the light (tall things behind the box still cast into it).
    const float nearZ = fz - 4.0f * radius, farZ = fz + radius;
    Matrix4x4 m;  // world -> light clip space, rows r, u, f scaled to -1..1
    const Vector3 axes[3] = {r, u, f};
    const float centre[3] = {fx, fy, (nearZ + farZ) * 0.5f};
    const float half[3] = {radius, radius, (farZ - nearZ) * 0.5f};
    for (int row = 0; row < 3; ++row) {
        m.m[0][row] = axes[row].x / half[row];
        m.m[1][row] = axes[row].y / half[row];
        m.m[2][row] = axes[row].z / half[row];
        m.m[3][row] = -centre[row] / half[row];
    }
    lightViewProj = m;
    shadowTexel = 1.0f / static_cast<float>(kShadowMapSize);
    shadowStrength = Mathf::Clamp01(light.shadowStrength);

    GLint previous = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    SetDepthWrite(true);
    glClear(GL_DEPTH_BUFFER_BIT);
    SetBlend(static_cast<int>(BlendFactor::One) * 11 + static_cast<int>(BlendFactor::Zero));
    SetCull(kCullNone);  // thin walls and open shapes cast from both sides
    // Slope-scaled bias in the map itself: lit faces do not shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    if (ProgramInfo* p = UseProgram(shaders::kMeshDepth, rw)) {
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, &lightViewProj.m[0][0]);
        p->cameraStamp = 0;  // the camera's own matrix goes back on its next use
        for (const Batch& b : batches) {
            // The merged groups that cast are one range, drawn after the instanced batches.
            if (!CastsIntoShadowMap(*b.key) || b.key->mesh == &merged) continue;
            DrawMeshBatch(b);
            ++stats.drawCalls;
        }
        if (mergedShadow.count > 0) {
            DrawMeshBatch(mergedShadow);
            ++stats.drawCalls;
        }
        shadowsOn = true;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// ---------------------------------------------------------------------------------------------
// Renderer
// ---------------------------------------------------------------------------------------------

Renderer::Renderer(World& world) : impl_(std::make_unique<Impl>(world)) {}
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(std::string& error) { return impl_->Init(error); }
bool Renderer::initialized() const { return impl_->ready; }
bool Renderer::isGLES() const { return impl_->gles; }
void Renderer::Render(int width, int height) { impl_->Render(width, height); }
void Renderer::Shutdown() { impl_->Shutdown(); }
const Renderer::Stats& Renderer::stats() const { return impl_->stats; }

bool Renderer::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgbaTopDown) const {
    if (!impl_->ready || width <= 0 || height <= 0) return false;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgbaTopDown.resize(row * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaTopDown.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's first row is the bottom one.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgbaTopDown.begin() + static_cast<std::ptrdiff_t>(y * row),
                         rgbaTopDown.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         rgbaTopDown.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    return true;
}

}  // namespace drelk
