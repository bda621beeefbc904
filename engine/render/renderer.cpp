// The GL renderer: start-up (the program variants, the shared buffers, warming the driver),
// tear-down, and the public face. The frame is in passes.cpp, its batches in batching.cpp, the
// GPU caches in gpu_caches.cpp; their shared state in renderer_impl.h.
#include "engine/render/renderer_impl.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace drelk {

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
    programFailed = false;
    ready = false;
    uploadedJoins = ~0u;
}

void Renderer::Impl::Shutdown() {
    const bool any = ready || programs[0][0].id != 0;
    if (!any) return;
    // A context already gone (the backend tore it down first) took its objects with it:
    // forget them without calling into a GL that has no current context.
    if (glGetString(GL_VERSION) == nullptr) {
        Forget();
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
// Renderer
// ---------------------------------------------------------------------------------------------

Renderer::Renderer(World& world) : impl_(std::make_unique<Impl>(world)) {}
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(std::string& error) { return impl_->Init(error); }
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
