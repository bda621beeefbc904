// The GL renderer: start-up (the program variants, the shared buffers, warming the driver),
// tear-down, and the public face. The frame is in passes.cpp, its batches in batching.cpp, the
// GPU caches in gpu_caches.cpp; their shared state in renderer_impl.h.
#include "engine/render/renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/log.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------------------------

namespace {
GLuint StartShader(GLenum type, const char* version, const char* defines, const char* body) {
    const GLuint s = glCreateShader(type);
    const char* parts[3] = {version, defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    return s;
}

// Asking a shader for its status waits for its compile to end.
bool ShaderCompiled(GLuint s, GLenum type, const std::string& defines, std::string& error) {
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader (" + defines + "): " + log;
    return false;
}

// Not in every GL header: the query of a driver that builds programs in the background.
constexpr GLenum kCompletionStatus = 0x91B1;
// Programs finished per InitStep when the driver cannot say whether a link is done (each one
// asked about waits for its build).
constexpr int kBlockingProgramsPerStep = 4;

std::string DefinesOf(int kind, int fog) {
    return std::string(shaders::Defines(static_cast<shaders::Program>(kind))) + shaders::FogDefines(fog);
}
}  // namespace

Renderer::Impl::PendingProgram Renderer::Impl::BeginProgram(int kind, int fog) const {
    const char* version = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    const std::string defines = DefinesOf(kind, fog);
    PendingProgram p;
    p.kind = kind;
    p.fog = fog;
    p.vs = StartShader(GL_VERTEX_SHADER, version, defines.c_str(), shaders::kVertexSource);
    p.fs = StartShader(GL_FRAGMENT_SHADER, version, defines.c_str(), shaders::kFragmentSource);
    p.prog = glCreateProgram();
    glAttachShader(p.prog, p.vs);
    glAttachShader(p.prog, p.fs);
    glLinkProgram(p.prog);
    return p;
}

bool Renderer::Impl::FinishProgram(const PendingProgram& p, std::string& error) {
    const std::string defines = DefinesOf(p.kind, p.fog);
    GLint ok = 0;
    glGetProgramiv(p.prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        // A shader that did not compile says why better than the link does.
        if (ShaderCompiled(p.vs, GL_VERTEX_SHADER, defines, error) && ShaderCompiled(p.fs, GL_FRAGMENT_SHADER, defines, error)) {
            char log[2048] = {};
            glGetProgramInfoLog(p.prog, sizeof log, nullptr, log);
            error = "shader link (" + defines + "): " + log;
        }
        glDeleteShader(p.vs);
        glDeleteShader(p.fs);
        glDeleteProgram(p.prog);
        return false;
    }
    glDeleteShader(p.vs);
    glDeleteShader(p.fs);
    const GLuint prog = p.prog;
    ProgramInfo& info = programs[p.kind][p.fog];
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

bool Renderer::Impl::CompileProgram(int kind, int fog, std::string& error) {
    return FinishProgram(BeginProgram(kind, fog), error);
}

void Renderer::Impl::DropPendingPrograms(bool callGl) {
    if (callGl)
        for (std::size_t i = 0; i < nextToBegin && i < pendingPrograms.size(); ++i) {
            const PendingProgram& p = pendingPrograms[i];
            if (!p.prog) continue;
            glDeleteShader(p.vs);
            glDeleteShader(p.fs);
            glDeleteProgram(p.prog);
        }
    pendingPrograms.clear();
    nextToBegin = 0;
    initStarted = false;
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
    for (;;) {
        const Renderer::InitStatus status = InitStep(error);
        if (status != Renderer::InitStatus::More) return status == Renderer::InitStatus::Done;
    }
}

bool Renderer::Impl::StartInit(std::string& error) {
#if defined(__EMSCRIPTEN__)
    gles = true;
    // The browser names its extensions with and without the GL_ prefix.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    parallelCompile = backgroundCompileAllowed && extensions && std::strstr(extensions, "KHR_parallel_shader_compile") != nullptr;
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
    parallelCompile = backgroundCompileAllowed && epoxy_has_gl_extension("GL_KHR_parallel_shader_compile");
#endif
    MakeBuffers();
    // The base variants first (without them nothing draws), then the fog variants.
    pendingPrograms.clear();
    for (int fog = 0; fog < shaders::kFogModes; ++fog)
        for (int kind = 0; kind < shaders::kProgramCount; ++kind) {
            PendingProgram p;
            p.kind = kind;
            p.fog = fog;
            pendingPrograms.push_back(p);
        }
    nextToBegin = 0;
    initStarted = true;
    return true;
}

Renderer::InitStatus Renderer::Impl::InitStep(std::string& error) {
    using Status = Renderer::InitStatus;
    if (ready) return Status::Done;
    if (!initStarted) {
        if (!StartInit(error)) return Status::Failed;
        // A driver that builds in the background gets every program at once; the others one
        // step's share at a time, since asking about one waits for all sent before it.
        if (parallelCompile) {
            for (PendingProgram& p : pendingPrograms) p = BeginProgram(p.kind, p.fog);
            nextToBegin = pendingPrograms.size();
        }
        return Status::More;
    }
    int finished = 0;
    std::size_t i = 0;
    while (i < pendingPrograms.size()) {
        if (!parallelCompile) {
            if (finished == kBlockingProgramsPerStep) break;
            if (nextToBegin <= i) {
                pendingPrograms[i] = BeginProgram(pendingPrograms[i].kind, pendingPrograms[i].fog);
                nextToBegin = i + 1;
            }
        } else {
            GLint done = 0;
            glGetProgramiv(pendingPrograms[i].prog, kCompletionStatus, &done);
            if (!done) {
                ++i;
                continue;
            }
        }
        const PendingProgram p = pendingPrograms[i];
        pendingPrograms.erase(pendingPrograms.begin() + static_cast<std::ptrdiff_t>(i));
        if (nextToBegin > i) --nextToBegin;
        ++finished;
        std::string why;
        if (FinishProgram(p, why)) {
            WarmProgram(programs[p.kind][p.fog].id);
            continue;
        }
        if (p.fog == 0) {
            error = why;
            Shutdown();
            return Status::Failed;
        }
        // A driver that refuses a fog variant draws those levels without fog (ProgramFor).
        programFailed = true;
        Debug::LogError("Renderer: " + why);
        std::vector<PendingProgram> kept;
        for (std::size_t k = 0; k < pendingPrograms.size(); ++k) {
            const PendingProgram& q = pendingPrograms[k];
            if (q.fog == 0) {
                kept.push_back(q);
            } else if (k < nextToBegin) {
                glDeleteShader(q.vs);
                glDeleteShader(q.fs);
                glDeleteProgram(q.prog);
            }
        }
        // Only base variants stay, and they come first: those sent are still the first ones.
        std::size_t begun = 0;
        for (std::size_t k = 0; k < pendingPrograms.size() && k < nextToBegin; ++k) begun += pendingPrograms[k].fog == 0;
        pendingPrograms = std::move(kept);
        nextToBegin = begun;
        i = 0;
    }
    glUseProgram(0);
    boundProgram = 0;
    if (!pendingPrograms.empty()) {
        if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
            error = "GL error " + std::to_string(e) + " while compiling the renderer's shaders";
            Shutdown();
            return Status::Failed;
        }
        return Status::More;
    }

    if (!ui.Init(gles, error)) {
        Shutdown();
        return Status::Failed;
    }
    UseRendererForUi();
    WarmMipmaps();

    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while making the renderer's buffers";
        Shutdown();
        return Status::Failed;
    }
    initStarted = false;
    ready = true;
    return Status::Done;
}

void Renderer::Impl::MakeBuffers() {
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
    BindMeshVertexLayout();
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

    // The triangle the programs are warmed with.
    const StreamVertex tri[3] = {{{-1, -1, 0}, {0, 0}, {255, 255, 255, 255}},
                                 {{1, -1, 0}, {1, 0}, {255, 255, 255, 255}},
                                 {{0, 1, 0}, {0, 1}, {255, 255, 255, 255}}};
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STREAM_DRAW);
    streamCapacity = sizeof tri;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::Impl::WarmProgram(GLuint prog) {
    // One triangle, opaque and blended, into a single scissored pixel of whatever is bound (the
    // first frame clears it): drivers that compile their real code at the first draw do it now.
    glBindVertexArray(streamVao);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glUseProgram(prog);
    glDisable(GL_BLEND);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
}

void Renderer::Impl::WarmMipmaps() {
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
    glUseProgram(0);
    boundProgram = 0;
}

void Renderer::Impl::Forget() {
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
    DropPendingPrograms(false);
    programFailed = false;
    ready = false;
    uploadedJoins = ~0u;
}

void Renderer::Impl::Shutdown() {
    const bool any = ready || initStarted || programs[0][0].id != 0;
    if (!any) return;
    // A context already gone (the backend tore it down first) took its objects with it:
    // forget them without calling into a GL that has no current context.
    if (glGetString(GL_VERSION) == nullptr) {
        Forget();
        return;
    }
    DropPendingPrograms(true);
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
// Renderer
// ---------------------------------------------------------------------------------------------

Renderer::Renderer(World& world) : impl_(std::make_unique<Impl>(world)) {}
// Deletes GL objects, so the context that made them should be current here.
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(std::string& error) { return impl_->Init(error); }
Renderer::InitStatus Renderer::InitStep(std::string& error) { return impl_->InitStep(error); }
void Renderer::AllowBackgroundCompile(bool allowed) { impl_->backgroundCompileAllowed = allowed; }
bool Renderer::initialized() const { return impl_->ready; }
bool Renderer::isGLES() const { return impl_->gles; }
void Renderer::Render(int width, int height) { impl_->Render(width, height); }
void Renderer::Shutdown() { impl_->Shutdown(); }
void Renderer::ForgetGpuObjects() { impl_->Forget(); }
const Renderer::Stats& Renderer::stats() const { return impl_->stats; }

bool Renderer::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgbaTopDown) const {
    if (!impl_->ready || width <= 0 || height <= 0) return false;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgbaTopDown.resize(row * height);
    // Rows are written without padding, so row y starts at byte y * row.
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
