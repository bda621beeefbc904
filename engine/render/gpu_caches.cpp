// The renderer's GPU caches: meshes (with a CPU copy of the small ones, for merging) and
// textures, uploaded when their drawables join and kept until their source dies.
#include "engine/render/renderer_impl.h"

#include <algorithm>

namespace drelk {

// ---------------------------------------------------------------------------------------------
// GPU caches
// ---------------------------------------------------------------------------------------------

const GpuMesh* Renderer::Impl::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    // The key is the mesh's address, and a living entry is returned as it is: unlike TextureFor,
    // no version is compared, so changes made to a mesh after its upload are not noticed here. The
    // pointer must not be null.
    auto it = meshes.find(mesh.get());
    // An expired entry at this address is an earlier mesh that died: build afresh.
    if (it != meshes.end() && !it->second.source.expired()) return &it->second;
    const Mesh& m = *mesh;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    ++stats.uploads;
    GpuMesh gm;
    const std::size_t n = m.vertices.size();
    // An attribute counts only when it has exactly one value per vertex. An array of another
    // length is ignored whole, so the vertex lambda never reads past its end.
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
    // With normals the vertices are shared and the indices are copied over. Without them this list
    // starts empty and grows by three corners per triangle below.
    if (hasNormals) {
        vertices.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) vertices.push_back(vertex(i, m.normals[i]));
    }
    // Each submesh gets a range, even an empty one, because DrawMeshBatch picks the range by
    // submesh number.
    for (const auto& sub : m.submeshes) {
        const std::uint32_t first = static_cast<std::uint32_t>(indices.size());
        // One or two indices left over at the end form no triangle and are dropped.
        for (std::size_t k = 0; k + 2 < sub.size(); k += 3) {
            const std::uint32_t a = sub[k], b = sub[k + 1], c = sub[k + 2];
            // A triangle that names a missing vertex is left out whole; its indices would read
            // outside the vertex data here and on the GPU.
            if (a >= n || b >= n || c >= n) continue;
            if (hasNormals) {
                indices.push_back(a), indices.push_back(b), indices.push_back(c);
                continue;
            }
            // No normals: flat faces, each triangle with its own corners.
            const Vector3 face = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]).normalized();
            // A quad of 4 vertices and 2 triangles becomes 6 vertices with indices 0 to 5, since a
            // shared corner could hold only one face normal.
            for (std::uint32_t corner : {a, b, c}) {
                indices.push_back(static_cast<std::uint32_t>(vertices.size()));
                vertices.push_back(vertex(corner, face));
            }
        }
        gm.submeshes.push_back({first, static_cast<std::uint32_t>(indices.size()) - first});
    }
    // The bounding sphere goes round the axis-aligned box, so it holds every vertex but is not the
    // tightest: a 2x2x2 cube gets half its diagonal, about 1.73.
    if (n > 0) {
        Vector3 lo = m.vertices[0], hi = lo;
        for (const Vector3& p : m.vertices) lo = Vector3::Min(lo, p), hi = Vector3::Max(hi, p);
        gm.center = (lo + hi) * 0.5f;
        gm.radius = (hi - lo).magnitude() * 0.5f;
    }
    // The dead mesh's GL objects go now, as their names are lost once the entry is overwritten
    // below.
    if (it != meshes.end()) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
    }
    glGenVertexArrays(1, &gm.vao);
    glGenBuffers(1, &gm.vbo);
    glGenBuffers(1, &gm.ibo);
    // The vertex array records the index buffer binding and, for each attribute, the buffer bound
    // when its pointer is set. So it is bound first, and each GL_ARRAY_BUFFER is bound before its
    // own pointers.
    glBindVertexArray(gm.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(), GL_STATIC_DRAW);
    BindMeshVertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Four vec4s, at byte offsets 0, 16, 32 and 48, that step once per instance. DrawMeshBatch
    // points them again at the start of its batch.
    for (GLuint k = 0; k < 4; ++k) {
        glEnableVertexAttribArray(kInstanceAttrib + k);
        glVertexAttribPointer(kInstanceAttrib + k, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(k * 16));
        glVertexAttribDivisor(kInstanceAttrib + k, 1);
    }
    glBindVertexArray(0);
    gm.source = mesh;
    // This must follow the uploads, since the vectors are moved away here. Larger meshes keep no
    // CPU copy.
    if (indices.size() <= kMergeTriangles * 3) {
        for (const GpuMesh::Range& r : gm.submeshes) {
            // The span is the lowest and highest vertex a range uses: indices 4, 7, 5 give 4 to 7.
            // An empty range keeps lo above hi.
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
    // A pixel array shorter than width * height * 4 would let glTexImage2D read past its end, so
    // it gets the white texture, as do null and empty textures.
    if (!texture || texture->width <= 0 || texture->height <= 0 ||
        texture->pixels.size() < static_cast<std::size_t>(texture->width) * texture->height * 4)
        return whiteTexture;
    GpuTexture& t = textures[texture.get()];
    if (t.id != 0 && !t.source.expired() && t.version == texture->version()) return t.id;
    // A changed texture, or a new one at a dead one's address, keeps the GL name; glTexImage2D
    // replaces its storage.
    if (t.id == 0) glGenTextures(1, &t.id);
    ++stats.uploads;
    t.source = texture;
    t.version = texture->version();
    glBindTexture(GL_TEXTURE_2D, t.id);
    // This bind bypasses BindTexture, so the cached name is brought into step by hand.
    boundTexture = t.id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture->pixels.data());
    const bool point = texture->filter == Texture::Filter::Point;
    // Only smoothed, repeating textures get mipmaps, built again after each upload because level 0
    // has changed.
    const bool mips = !point && texture->wrap == Texture::Wrap::Repeat;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    // GL's default minifying filter expects mipmaps, and a texture without them would be
    // incomplete, so the filter is set in each case.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = texture->wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t.id;
}

// Render calls this every 120th time, before UploadNew. Deleting a vertex array does not delete
// its buffers, so each of the three objects is deleted by name.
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

void Renderer::Impl::UploadNew(RenderWorld& rw) {
    // While the join count stands still this costs one comparison. A mesh or texture assigned
    // without a join is not picked up here.
    if (rw.joins == uploadedJoins) return;
    uploadedJoins = rw.joins;
    for (MeshRenderer* r : rw.meshRenderers) {
        const MeshFilter* filter = RenderAccess::Filter(*r);
        if (filter && filter->mesh && !filter->mesh->vertices.empty()) {
            // When the renderer has a model form, its unit mesh is uploaded in place of the
            // filter's own.
            const RenderWorld::ModelForm* form = FormFor(rw, *r, *filter->mesh);
            MeshFor(form ? form->unit : filter->mesh);
        }
        for (const std::shared_ptr<Material>& m : r->sharedMaterials)
            if (m && m->mainTexture) TextureFor(m->mainTexture);
    }
    for (SpriteRenderer* s : rw.sprites)
        if (s->sprite) TextureFor(s->sprite->texture);
    // No texture has this name, so the next BindTexture really binds.
    boundTexture = ~0u;
}

}  // namespace drelk
