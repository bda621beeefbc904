// Renderer benchmarks: one off-screen 1080 × 1920 frame of a scene of 200 mixed objects (about
// 50,000 triangles, a few see-through, blob shadows) and 500 particles, drawn by the renderer;
// and the same triangles and particle quads as one prebuilt vertex buffer drawn with one shader
// in one call, the floor the renderer is measured against. Both wait for the GPU (glFinish).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/gl.h"
#include "engine/render/offscreen.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk {
namespace {

// Both sides draw from one BenchScene, built once as plain data and kept in a function static.
// RenderFrame turns that data into game objects in its own World and times whole Renderer frames,
// while BM_RenderFrameRaw bakes it into one vertex array and times a single glDrawArrays. They
// share one GL context, so each asks BenchContext for it before any GL call and sets the state it
// depends on. Scene building, uploads and an untimed first renderer frame stay outside the timed
// loops.
constexpr int kWidth = 1080, kHeight = 1920;

// Creation is tried once, on the first call; a failure stays cached as null and its message is
// printed again on each later call. Callers must test for null before touching GL.
OffscreenContext* BenchContext() {
    static std::string error;
    static std::unique_ptr<OffscreenContext> ctx = OffscreenContext::Create(kWidth, kHeight, error);
    if (!ctx) std::fprintf(stderr, "render bench: %s\n", error.c_str());
    if (ctx) ctx->MakeCurrent();
    return ctx.get();
}

struct Placed {
    std::shared_ptr<const Mesh> mesh;
    // m[0] to m[2] hold the scaled axes and m[3] the translation; RenderFrame takes the pose apart
    // by this layout.
    Matrix4x4 pose;
    Color color;
};

// The scene as plain data, so both benchmarks draw exactly the same things.
struct BenchScene {
    std::vector<Placed> objects;
    std::vector<Vector3> particles;
    // Counts mesh triangles only; the particle quads are not in it.
    int triangles = 0;

    BenchScene() {
        const Color colors[] = {{0.95f, 0.35f, 0.4f, 1}, {0.3f, 0.6f, 0.95f, 1}, {0.98f, 0.78f, 0.25f, 1}, {0.45f, 0.8f, 0.4f, 1}};
        // Ten meshes: five kinds at two levels of detail.
        const std::shared_ptr<const Mesh> meshes[] = {
            Meshes::Box({1, 1, 1}),           Meshes::Box({1, 2, 0.5f}),
            Meshes::Sphere(0.5f, 28, 14, Color::white(), false), Meshes::Sphere(0.5f, 20, 10, Color::white(), false),
            Meshes::Cylinder(0.5f, 1, 24),    Meshes::Cylinder(0.4f, 1.5f, 16),
            Meshes::Cone(0.5f, 1.2f, 24),     Meshes::Cone(0.6f, 1, 12),
            Meshes::Capsule(0.4f, 1.6f, 28),  Meshes::Capsule(0.3f, 1.2f, 16),
        };
        objects.push_back({Meshes::Box({24, 0.2f, 60}), Matrix4x4::TRS({0, -0.1f, 25}, {}, {1, 1, 1}), {0.5f, 0.75f, 0.4f, 1}});
        // With the ground this makes 200 objects, in rows of ten: x runs from -9.9 to 9.9, z from
        // 2 to 45.7, and the last row has nine.
        for (int i = 0; i < 199; ++i) {
            const int row = i / 10, col = i % 10;
            const Vector3 at{(col - 4.5f) * 2.2f, 0.6f, 2.0f + row * 2.3f};
            // 37 and 360 share no factor, so all 199 turns differ yet are the same on every run; i
            // = 10 gives 370 % 360 = 10 degrees.
            const Quaternion turn = Quaternion::Euler(0, static_cast<float>(i * 37 % 360), 0);
            const float s = 0.8f + 0.05f * static_cast<float>(i % 7);
            objects.push_back({meshes[i % 10], Matrix4x4::TRS(at, turn, {s, s, s}), colors[i % 4]});
        }
        for (const Placed& p : objects) triangles += static_cast<int>(p.mesh->triangleCount());
        // Only positions are copied out, because the particle systems die with this world at the
        // end of the constructor.
        World scratch;
        for (const ParticleSystem* ps : MakeFountains(scratch))
            for (const ParticleSystem::Particle& p : ps->particles()) particles.push_back(p.position);
    }

    // Five clouds of a hundred particles above the rows, standing still.
    static std::vector<ParticleSystem*> MakeFountains(World& world) {
        world.MakeCurrent();
        std::vector<ParticleSystem*> out;
        for (int f = 0; f < 5; ++f) {
            GameObject* g = world.NewObject("Fountain");
            g->transform()->SetPosition({(f - 2) * 4.0f, 3, 6 + f * 8.0f});
            auto* ps = g->AddComponent<ParticleSystem>();
            ps->playOnAwake = false;
            ps->shape = ParticleShape::Sphere;
            ps->shapeRadius = 1.8f;
            ps->startSpeed = 0;
            // BM_RenderFrameRaw builds its quads with half of this, 0.175; change both together.
            ps->startSize = 0.35f;
            ps->startColor = {1, 0.9f, 0.4f, 0.9f};
            // Fixed seeds, one per cloud, let the scratch world and the benchmark's own world hold
            // the same particles.
            ps->randomSeed = f + 1;
            world.Activate(*g);
            ps->Emit(100);
            out.push_back(ps);
        }
        return out;
    }
};

// The first call also makes the scratch world current, so callers fetch the scene before they make
// their own world current.
const BenchScene& Scene() {
    static const BenchScene scene;
    return scene;
}

// The frame of BM_RenderFrame; with `shadows` the sun casts a real shadow (a depth pass of the
// lit opaque batches, every lit surface reading the map) and blob shadows are not drawn.
void RenderFrame(benchmark::State& state, bool shadows) {
    if (!BenchContext()) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const BenchScene& scene = Scene();
    World world;
    world.MakeCurrent();
    world.input.screenWidth = kWidth;
    world.input.screenHeight = kHeight;
    RenderSettings::SetAmbientLight({0.55f, 0.55f, 0.6f, 1});
    RenderSettings::SetFog(true);
    // Fog and background share one colour, so far objects fade into the backdrop. The colour and
    // the range 15 to 70 are repeated as literals in the raw benchmark's shader and clear colour.
    RenderSettings::SetFogColor({0.62f, 0.84f, 0.96f, 1});
    RenderSettings::SetFogStartDistance(15);
    RenderSettings::SetFogEndDistance(70);
    GameObject* cam = world.NewObject("Camera");
    cam->transform()->SetPosition({0, 9, -9});
    // The view direction is (0, 0, 14) - (0, 9, -9) = (0, -9, 23), the vector BM_RenderFrameRaw
    // passes to LookRotation.
    cam->transform()->LookAt({0, 0, 14});
    cam->AddComponent<Camera>()->backgroundColor = {0.62f, 0.84f, 0.96f, 1};
    world.Activate(*cam);
    GameObject* sun = world.NewObject("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    auto* light = sun->AddComponent<Light>();
    light->intensity = 0.6f;
    light->shadows = shadows;
    world.Activate(*sun);
    std::shared_ptr<Material> shared[4];
    for (auto& m : shared) m = std::make_shared<Material>();
    auto glass = std::make_shared<Material>(Shader::Find("Transparent"));
    glass->color = {0.8f, 0.9f, 1, 0.5f};
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const Placed& p = scene.objects[i];
        GameObject* g = world.NewObject("Thing");
        // The pose back out of the matrix: translation, rotation about Y, uniform scale.
        const Vector3 c0{p.pose.m[0][0], p.pose.m[0][1], p.pose.m[0][2]};
        // The scale is uniform, so the length of one axis gives it; dividing the other two axes by
        // it leaves unit vectors for LookRotation.
        const float s = c0.magnitude();
        g->transform()->SetPosition({p.pose.m[3][0], p.pose.m[3][1], p.pose.m[3][2]});
        g->transform()->SetRotation(Quaternion::LookRotation(Vector3{p.pose.m[2][0], p.pose.m[2][1], p.pose.m[2][2]} / s,
                                                             Vector3{p.pose.m[1][0], p.pose.m[1][1], p.pose.m[1][2]} / s));
        if (i == 0) g->transform()->SetLocalScale({1, 1, 1});
        else g->transform()->SetLocalScale({s, s, s});
        g->AddComponent<MeshFilter>()->mesh = p.mesh;
        auto* r = g->AddComponent<MeshRenderer>();
        // The ground sits at index 0, so object i was made by constructor step i - 1. Indices 5,
        // 25, ... 185 therefore all use meshes[4], one of the cylinders.
        if (i % 20 == 5) {
            r->SetSharedMaterial(glass);  // ten see-through ones, drawn back to front
        } else {
            r->SetSharedMaterial(shared[i % 4]);
            // The shared material is set first, so that the copy made here starts from it.
            r->material()->color = p.color;  // each its own copy, as faded objects have
        }
        // Twenty objects, 3, 13, ... 193; none of them is see-through, since those indices end in
        // 5. The centres stand at y 0.6, so the offset reaches down to y 0.
        if (i % 10 == 3) {
            auto* shadow = g->AddComponent<BlobShadow>();
            shadow->snapToGround = true;
            shadow->offset = {0, -0.6f, 0};
        }
        world.Activate(*g);
    }
    BenchScene::MakeFountains(world);
    Renderer& renderer = world.System<Renderer>();
    std::string error;
    if (!renderer.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer.Render(kWidth, kHeight);  // uploads the meshes
    // Waits for the uploads to finish, so that their cost does not leak into the first timed
    // frame.
    glFinish();
    for (auto _ : state) {
        renderer.Render(kWidth, kHeight);
        glFinish();
    }
    state.counters["draw_calls"] = renderer.stats().drawCalls;
    state.counters["triangles"] = renderer.stats().triangles;
    // DRELK_BENCH_PNG=file keeps the frame for a look.
    if (const char* png = std::getenv("DRELK_BENCH_PNG"); png && *png) {
        std::vector<std::uint8_t> rgba;
        if (!renderer.ReadPixels(kWidth, kHeight, rgba) || !WritePng(png, kWidth, kHeight, rgba))
            std::fprintf(stderr, "render bench: cannot write %s\n", png);
    }
    state.counters["scene_triangles"] = scene.triangles;
}
void BM_RenderFrame(benchmark::State& state) { RenderFrame(state, false); }
// Time spent waiting in glFinish need not show up as CPU time, so the wall clock is what counts.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_RenderFrameShadows(benchmark::State& state) { RenderFrame(state, true); }
BENCHMARK(BM_RenderFrameShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sources carry no #version line because it must come first and differs between desktop GL and
// ES; ES fragment shaders also need a default float precision. The caller deletes the returned
// shader.
GLuint CompileRaw(GLenum type, const char* src) {
    const GLuint s = glCreateShader(type);
    const char* parts[2] = {epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n", src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    return s;
}

void BM_RenderFrameRaw(benchmark::State& state) {
    if (!BenchContext()) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const BenchScene& scene = Scene();
    // Every triangle in world space with its face normal and colour, then the particle quads
    // facing the camera: one buffer, one shader with the same lighting and fog, one draw.
    struct V {
        // Ten tightly packed floats, 40 bytes; the attribute offsets 0, 12 and 24 below depend on
        // this order.
        float p[3], n[3], c[4];
    };
    std::vector<V> verts;
    for (const Placed& o : scene.objects) {
        const Mesh& m = *o.mesh;
        // Each submesh is a list of indices, three per triangle; the k + 2 bound copes with an
        // empty list and ignores one or two left over.
        for (const auto& sub : m.submeshes)
            for (std::size_t k = 0; k + 2 < sub.size(); k += 3) {
                const Vector3 a = o.pose.MultiplyPoint3x4(m.vertices[sub[k]]);
                const Vector3 b = o.pose.MultiplyPoint3x4(m.vertices[sub[k + 1]]);
                const Vector3 c = o.pose.MultiplyPoint3x4(m.vertices[sub[k + 2]]);
                const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
                // Corners are not shared between triangles, because each needs its own face
                // normal. Alpha is written as 1, so the see-through objects are opaque here.
                for (const Vector3& q : {a, b, c}) verts.push_back({{q.x, q.y, q.z}, {n.x, n.y, n.z}, {o.color.r, o.color.g, o.color.b, 1}});
            }
    }
    const Vector3 camPos{0, 9, -9};
    const Quaternion camRot = Quaternion::LookRotation(Vector3{0, -9, 23}.normalized());
    const Vector3 right = camRot * Vector3::right() * 0.175f, up = camRot * Vector3::up() * 0.175f;
    for (const Vector3& p : scene.particles) {
        // Bottom left, top left, top right, bottom right: clockwise as the camera sees them, so
        // both triangles of a quad survive back-face culling.
        const Vector3 q[4] = {p - right - up, p - right + up, p + right + up, p + right - up};
        for (int i : {0, 1, 2, 0, 2, 3}) verts.push_back({{q[i].x, q[i].y, q[i].z}, {0, 0, -1}, {1, 0.9f, 0.4f, 1}});
    }
    // v_d carries clip-space w, the depth along the view axis, which drives the fog: up to 15 the
    // surface keeps its colour, at 42.5 the mix is (70 - 42.5) / 55 = 0.5, and from 70 on only fog
    // is left.
    const char* vs = R"(
layout(location = 0) in vec3 a_p; layout(location = 1) in vec3 a_n; layout(location = 2) in vec4 a_c;
uniform mat4 u_vp; out vec4 v_c; out float v_d;
void main() {
    float d = max(dot(normalize(a_n), vec3(0.34, 0.77, 0.54)), 0.0);
    v_c = vec4(a_c.rgb * (vec3(0.55) + vec3(0.6) * d), 1.0);
    gl_Position = u_vp * vec4(a_p, 1.0);
    v_d = gl_Position.w;
})";
    // Lit per vertex like the renderer's flat faces; fog per pixel.
    const char* fs = R"(
in vec4 v_c; in float v_d; layout(location = 0) out vec4 o;
void main() { o = vec4(mix(vec3(0.62, 0.84, 0.96), v_c.rgb, clamp((70.0 - v_d) / 55.0, 0.0, 1.0)), 1.0); })";
    const GLuint prog = glCreateProgram();
    const GLuint v = CompileRaw(GL_VERTEX_SHADER, vs), f = CompileRaw(GL_FRAGMENT_SHADER, fs);
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    glLinkProgram(prog);
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    // The buffer must be bound before the glVertexAttribPointer calls, since each records the
    // buffer bound at that moment in the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(24));

    // The renderer's own projection, so both frames show the same picture.
    World world;
    world.MakeCurrent();
    GameObject* cam = world.NewObject("Camera");
    cam->transform()->SetPositionAndRotation(camPos, camRot);
    Camera* c = cam->AddComponent<Camera>();
    // The vertices are already in world space, so view and projection are enough. The cast keeps
    // the aspect at 0.5625; integer division would give 0.
    const Matrix4x4 vp = c->projectionMatrix(static_cast<float>(kWidth) / kHeight) * c->worldToCameraMatrix();
    glUseProgram(prog);
    glUniformMatrix4fv(glGetUniformLocation(prog, "u_vp"), 1, GL_FALSE, &vp.m[0][0]);
    glViewport(0, 0, kWidth, kHeight);
    // The context is shared with the renderer benchmarks, so state they may have changed is set
    // again here. Depth writes must be on for glClear to clear the depth buffer too.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);  // our front faces wind clockwise on screen, as the renderer draws them
    const GLsizei count = static_cast<GLsizei>(verts.size());
    for (auto _ : state) {
        glClearColor(0.62f, 0.84f, 0.96f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glFinish();
    }
    state.counters["draw_calls"] = 1;
    state.counters["triangles"] = static_cast<double>(count / 3);
    // The context outlives this function, which the library may call several times while it
    // settles the iteration count, so the GL objects are freed on each call.
    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
    glDeleteShader(v);
    glDeleteShader(f);
}
BENCHMARK(BM_RenderFrameRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace drelk
