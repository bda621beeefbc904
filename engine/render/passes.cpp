// The renderer's frame: per camera the sky, the shadow map, the opaque batches, blob shadows,
// the see-through batches and the camera's canvases; the overlays last. GL state is cached for
// the length of one Render.
#include "engine/render/renderer_impl.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace drelk {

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

}  // namespace drelk
