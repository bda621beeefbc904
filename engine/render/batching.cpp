// The renderer's draw items and batches: what each camera sees, grouped into instanced draws,
// the frame's merged buffer of small meshes, and see-through stream geometry in as few draws as
// keep its picture; and the stream geometry itself (particles, trails, sprites, text, blob
// shadows, the sky).
#include "engine/render/renderer_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Collecting draw items
// ---------------------------------------------------------------------------------------------

void Renderer::Impl::SetUpCamera(const Camera& cam, float aspect) {
    // Culling, depths, billboards and screen rectangles further down all read the camera fields
    // set here, so this has to run for a camera before its items are collected or its stream
    // geometry is built.
    const Transform* t = cam.transform();
    const Quaternion q = t->rotation();
    cameraPosition = t->position();
    cameraForward = q * Vector3::forward();
    cameraRight = q * Vector3::right();
    cameraUp = q * Vector3::up();
    viewProj = cam.projectionMatrix(aspect) * cam.worldToCameraMatrix();
    // Planes from the rows of the combined matrix: w ± x, w ± y, w ± z >= 0 inside.
    const auto row = [&](int r) { return Vector4{viewProj.m[0][r], viewProj.m[1][r], viewProj.m[2][r], viewProj.m[3][r]}; };
    // The matrix is indexed column first, so a row gathers one element from each of the four
    // columns.
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vector4 planes[6] = {
        {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
        {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
        {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w},
    };
    // Dividing by the normal's length turns Dot(n, point) + d into a distance in world units,
    // which Visible can compare with a radius. A plane with a zero normal becomes n = 0, d = 1,
    // which rejects no sphere of radius zero or more.
    for (int i = 0; i < 6; ++i) {
        const Vector3 n{planes[i].x, planes[i].y, planes[i].z};
        const float len = n.magnitude();
        frustum[i] = len > 0 ? Plane{n / len, planes[i].w / len} : Plane{{0, 0, 0}, 1};
    }
}

// A sphere is rejected when it lies wholly behind one plane: at distance -3, radius 2 is culled
// and radius 4 is kept. The test errs towards keeping, since a sphere outside near a corner of the
// frustum can pass all six planes.
bool Renderer::Impl::Visible(Vector3 center, float radius) const {
    for (const Plane& p : frustum)
        if (Vector3::Dot(p.n, center) + p.d < -radius) return false;
    return true;
}

// Sets what the material alone decides. The caller fills in source, depth, pose and mesh or
// component afterwards, and may replace the colour, shape and texture chosen here.
Item& Renderer::Impl::NewItem(const Material& m, bool mesh) {
    items.emplace_back();
    Item& it = items.back();
    // Taken after the append, so numbering starts at 1 in an empty list and follows the order of
    // collection.
    it.order = static_cast<std::uint32_t>(items.size());
    const BlendFactor src = m.srcBlend(), dst = m.dstBlend();
    // Both factors are packed in base 11, so source 5 with destination 1 gives 56, and 56 % 11
    // gives back 1. BuildStream relies on this to recover the destination factor, so the
    // multiplier has to stay the same in both places.
    it.blend = static_cast<std::uint8_t>(static_cast<int>(src) * 11 + static_cast<int>(dst));
    it.zWrite = m.zWrite();
    it.transparentQueue = m.isTransparent();
    // Shader ids: 0 Standard, 1 Transparent, 2 Unlit, 3 Fill, 4 Particles, 5 Sprite.
    const int shader = m.shader().id();
    const bool textured = m.mainTexture != nullptr;
    if (mesh) {
        // The fill program needs values from its own material, so the item keeps a pointer to it.
        // That pointer also keeps the item out of merging, see Mergeable.
        if (shader == 3) {
            it.program = shaders::kMeshFill;
            it.special = &m;
        } else if (shader <= 1) {
            it.program = textured ? shaders::kMeshLitTex : shaders::kMeshLit;
        } else {
            // Shader ids 2, 4 and 5 all end up here when they are put on a mesh.
            it.program = textured ? shaders::kMeshUnlitTex : shaders::kMeshUnlit;
        }
    } else {
        // One program for every stream drawable, its shape per vertex, so drawables of one blend
        // and texture (or none) share draws whatever their kind.
        it.program = shaders::kStreamMixed;
        // A texture wins over the particle circle: shader 4 with a texture is drawn as textured,
        // without one as a circle. CollectStream overrides the shape for sprites and text, whose
        // texture does not come from the material.
        it.shape = static_cast<std::uint8_t>(textured ? shaders::kStreamShapeTextured
                                                      : (shader == 4 ? shaders::kStreamShapeCircle : shaders::kStreamShapePlain));
        // Stream quads and ribbons have no back side to hide, and a sprite with a mirrored pose
        // would otherwise vanish.
        it.cull = kCullNone;
    }
    if (textured) it.texture = TextureFor(m.mainTexture);
    // The fill shader reads the coordinates too: a gauge's scale maps its face to 0..1.
    if (textured || shader == 3) {
        // Untextured materials other than fill keep the item's default here. Two of them that
        // differ only in tiling therefore still match in MergeItem, which compares these four
        // numbers byte by byte.
        it.uvTransform[0] = m.mainTextureScale.x;
        it.uvTransform[1] = m.mainTextureScale.y;
        it.uvTransform[2] = m.mainTextureOffset.x;
        it.uvTransform[3] = m.mainTextureOffset.y;
    }
    it.color = m.color;
    return it;
}

// Adds one item for each non-empty submesh of the renderers in view. The items of one renderer
// share its pose, bounds and depth and differ in material and submesh.
void Renderer::Impl::CollectMeshes(RenderWorld& rw, const Camera& cam) {
    const Material& fallback = *rw.defaultMaterial();
    for (MeshRenderer* r : rw.meshRenderers) {
        GameObject* g = r->gameObject();
        if (((cam.cullingMask >> g->layer()) & 1) == 0) continue;
        const MeshFilter* filter = RenderAccess::Filter(*r);
        if (!filter || !filter->mesh || filter->mesh->vertices.empty()) continue;
        // With a form, the object is drawn from the form's unit mesh, and the form's scale and
        // colour are put back per item below. Objects that differ only in those can then share one
        // GpuMesh and be instanced together.
        const RenderWorld::ModelForm* form = FormFor(rw, *r, *filter->mesh);
        const GpuMesh* gm = MeshFor(form ? form->unit : filter->mesh);
        // Culled on the bounding sphere first: the pose matrix is built only for what is in view.
        Vector3 localCenter = gm->center;
        float radius = gm->radius;
        // The bounds belong to the unit mesh, so the form's scale goes on first. The radius takes
        // the largest axis regardless of sign: a scale of (1, -3, 2) multiplies it by 3.
        if (form) {
            localCenter = Vector3::Scale(form->scale, localCenter);
            radius *= std::max({std::fabs(form->scale.x), std::fabs(form->scale.y), std::fabs(form->scale.z)});
        }
        float stretch = 1;
        Vector3 center = localCenter;
        // Carries the centre up through each parent to world space without building a matrix. The
        // stretch is the product of each level's largest axis, an upper bound: a child scaled (1,
        // 2, 1) under a parent scaled (3, 1, 1) gives 6, which is reached only if the rotation
        // lines the two axes up. The sphere may be too large but not too small.
        for (const Transform* t = g->transform(); t; t = t->parent()) {
            const Vector3 ls = t->localScale();
            center = t->localPosition() + t->localRotation() * Vector3::Scale(ls, center);
            stretch *= std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
        }
        if (!Visible(center, radius * stretch)) continue;
        // Comes after the culling test, so a renderer outside the view is not marked for this
        // pass.
        RenderAccess::MarkVisible(*r, rw.renderPass);
        Matrix4x4 pose = g->transform()->localToWorldMatrix();
        // Multiplied on the right, so the form's scale acts on the unit mesh before the object's
        // own pose does.
        if (form) pose = pose * Matrix4x4::TRS({}, Quaternion::identity(), form->scale);
        const Vector3 c0{pose.m[0][0], pose.m[0][1], pose.m[0][2]};
        const Vector3 c1{pose.m[1][0], pose.m[1][1], pose.m[1][2]};
        const Vector3 c2{pose.m[2][0], pose.m[2][1], pose.m[2][2]};
        // The sign of the determinant of the pose's 3x3 part. A scale of (-1, 1, 1) gives a
        // negative value and turns the triangles' winding over; (-1, -1, 1) gives a positive one
        // and leaves it alone. It is taken after the form's scale, which may mirror too.
        const bool mirrored = Vector3::Dot(c0, Vector3::Cross(c1, c2)) < 0;
        // Distance along the view direction, not straight-line distance from the eye; it is
        // negative for a centre behind the camera.
        const float depth = Vector3::Dot(center - cameraPosition, cameraForward);
        const std::size_t slots = r->sharedMaterials.size();
        for (std::uint32_t s = 0; s < gm->submeshes.size(); ++s) {
            if (gm->submeshes[s].count == 0) continue;
            // With fewer materials than submeshes the last one is repeated: 2 materials on 4
            // submeshes are used as 0, 1, 1, 1. An empty list or a null slot falls back to the
            // default material.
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

// Drawables here are skipped for their layer or for having nothing to show; there is no frustum
// test as there is for meshes. The vertices are not made yet: the item records its component, and
// BuildStream expands it when batches are built.
void Renderer::Impl::CollectStream(RenderWorld& rw, const Camera& cam) {
    const auto inMask = [&](const Component* c) { return ((cam.cullingMask >> c->gameObject()->layer()) & 1) != 0; };
    for (ParticleSystem* ps : rw.particleSystems) {
        if (ps->particleCount() == 0 || !inMask(ps)) continue;
        const Material& m = ps->material ? *ps->material : *rw.defaultParticleMaterial();
        Item& it = NewItem(m, false);
        // The whole system is ordered against other items by the mean position of its particles;
        // BuildStream orders the particles among themselves. Empty systems were skipped above, so
        // the count is a valid divisor.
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
        // The item's colour stays the material's own. BuildStream multiplies the trail's gradient
        // by it at each point.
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
        // NewItem picked shape and texture from the material, which may have no texture, so both
        // are replaced with the sprite's.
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

// BuildBatches asks this of the first item in a run and lets the answer stand for the whole run,
// so what it tests has to be the same for items that SameBatch puts together.
bool Renderer::Impl::Mergeable(const Item& it) {
    // Opaque, depth-writing, no material of its own to set per draw, a small mesh with its copy.
    return it.mesh && it.blend == kOpaqueBlend && it.zWrite && !it.special && !it.mesh->cpuIndices.empty() &&
           (it.program == shaders::kMeshLit || it.program == shaders::kMeshUnlit || it.program == shaders::kMeshLitTex ||
            it.program == shaders::kMeshUnlitTex);
}

// Appends one item's submesh to the merged vertices and to the index list of the group it can be
// drawn with. Mirroring is not part of the group's key because the winding is corrected below;
// pose and colour are not because they travel with the vertices.
void Renderer::Impl::MergeItem(const Item& it) {
    MergeGroup* group = nullptr;
    for (std::size_t g = 0; g < mergeGroupCount && !group; ++g) {
        const Item& k = mergeGroups[g].key;
        if (k.program == it.program && k.texture == it.texture && k.castsShadow == it.castsShadow &&
            std::memcmp(k.uvTransform, it.uvTransform, sizeof k.uvTransform) == 0)
            group = &mergeGroups[g];
    }
    if (!group) {
        // Group slots are reused: mergeGroupCount says how many are live, and a reused slot keeps
        // its index list's storage. Pointers to the keys are handed out only in FinishMerged,
        // after the last group has been added.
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
    // The span holds the lowest and highest vertex the submesh uses, both inclusive, and lo > hi
    // marks a submesh that uses none. Only that stretch is copied, not the whole mesh.
    const GpuMesh::Range& range = it.mesh->submeshes[it.submesh];
    const GpuMesh::Span span = it.mesh->cpuSpans[it.submesh];
    if (span.lo > span.hi) return;  // nothing to draw
    // The vertices stay in the mesh's space, each carrying its item's pose and colour where an
    // instanced draw would read them per instance: the shader does the same sums either way, so
    // a part looks the same to the bit whichever way it is drawn.
    const Instance inst = InstanceOf(it);
    const bool mirrored = it.cull == kCullFrontCcw;
    // Indices are shifted from the mesh's numbering to the merged buffer's. With a span of 10 to
    // 13 and a base of 100, index 12 becomes 102.
    const auto base = static_cast<std::uint32_t>(mergedVertices.size());
    mergedVertices.insert(mergedVertices.end(), it.mesh->cpuVertices.begin() + span.lo,
                          it.mesh->cpuVertices.begin() + span.hi + 1);
    // One copy of the instance data for each vertex copied above. mergedPoses and mergedVertices
    // have to stay the same length, since vertex i is drawn with pose i.
    mergedPoses.insert(mergedPoses.end(), span.hi - span.lo + 1, inst);
    std::vector<std::uint32_t>& out = group->indices;
    const std::uint32_t* idx = it.mesh->cpuIndices.data();
    // Steps over whole triangles; one or two indices left at the end are dropped.
    for (std::uint32_t k = range.first; k + 3 <= range.first + range.count; k += 3) {
        const std::uint32_t a = idx[k] - span.lo + base, b = idx[k + 1] - span.lo + base, c = idx[k + 2] - span.lo + base;
        // A mirrored pose turned the winding over: turn it back, so one cull mode serves all.
        out.push_back(a);
        // Triangle (0, 1, 2) of a mirrored item is written as (0, 2, 1).
        out.push_back(mirrored ? c : b);
        out.push_back(mirrored ? b : c);
    }
}

// Joins the groups' indices into one list, uploads vertices, indices and poses, then adds a batch
// for each non-empty group. It runs after the last MergeItem of the pass.
void Renderer::Impl::FinishMerged(std::vector<Batch>& out) {
    // Cleared before the early return, so a frame that merges nothing does not keep the previous
    // frame's shadow draw.
    mergedShadow.count = 0;
    if (mergedVertices.empty()) return;
    // Submesh g is group g; the casting groups' indices go first (in the order the groups were
    // met, which follows the sorted items), so one range covers them all.
    mergedAll.clear();
    // One submesh more than there are groups: the extra last one covers the indices of all casting
    // groups for the shadow map.
    merged.submeshes.resize(mergeGroupCount + 1);
    std::uint32_t casting = 0;
    // Say groups A, B and C have 30, 12 and 6 indices and B does not cast. The first pass places A
    // at 0 and C at 30, the second places B at 36, and casting ends at 36, so the range 0 to 35
    // holds just the casters.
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
    // Storage grows to the need or to double its old size, whichever is larger: from 1000 bytes, a
    // need of 1500 gives 2000 and a need of 2500 gives 2500. It does not shrink here, and the
    // index and pose buffers below follow the same rule.
    if (vbytes > mergedVertexCapacity) {
        mergedVertexCapacity = std::max(vbytes, mergedVertexCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mergedVertexCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), mergedVertices.data());
    // OpenGL keeps the index buffer binding in the bound vertex array, so the array is bound
    // before the buffer. Unbinding it afterwards keeps later index buffer binds from changing it.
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
        // The batch holds a pointer to this key, so the groups must not be added to or reset until
        // the batches have been drawn.
        mergeGroups[g].key.submesh = static_cast<std::uint32_t>(g);
        out.push_back({&mergeGroups[g].key, index, 1});
    }
    // A single draw puts the casting groups into the shadow map, whatever their textures or
    // programs, which is why its key sets just the mesh and submesh.
    if (casting > 0) {
        mergedShadowKey = Item{};
        mergedShadowKey.mesh = &merged;
        mergedShadowKey.submesh = static_cast<std::uint32_t>(mergeGroupCount);
        mergedShadow = {&mergedShadowKey, index, 1};
    }
}

// Turns a sorted list into draws. Only neighbours are compared, so items that could share a draw
// but lie apart in the list stay separate, except for small opaque meshes, which MergeItem gathers
// across the whole list.
void Renderer::Impl::BuildBatches(std::vector<Item*>& list, std::vector<Batch>& out) {
    out.clear();
    // The pass is recognised by the list's address, so merging happens for the member list
    // `opaque` itself and not for a copy of it.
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
            // A batch is one unbroken range of vertices, so besides matching, the new vertices
            // must start where the last batch ends: a batch with first 120 and count 6 can be
            // extended by vertices starting at 126.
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
            // The limit applies to the run as a whole: 10 items with spans of 24 vertices count as
            // 240. Longer or heavier runs stay instanced, which avoids copying their vertices each
            // time. An empty span counts as 0 and goes to MergeItem, which adds nothing for it.
            const std::uint32_t vertices = span.lo > span.hi ? 0 : span.hi - span.lo + 1;
            if (vertices * static_cast<std::uint32_t>(end - i) <= kMergeBatchVertices) {
                for (; i < end; ++i) MergeItem(*list[i]);
                continue;
            }
        }
        // The instance list is shared with other batches, so the range starts at its present size
        // and not at zero.
        const std::uint32_t index = static_cast<std::uint32_t>(instances.size());
        for (; i < end; ++i) instances.push_back(InstanceOf(*list[i]));
        out.push_back({it, index, static_cast<std::uint32_t>(instances.size()) - index});
    }
    // Called even if nothing was merged, because it also resets the merged shadow draw. Merged
    // batches land after the instanced ones.
    if (opaquePass) FinishMerged(out);
}

// Bounds a range of stream vertices in normalised device coordinates, where the screen spans -1 to
// 1. BuildTransparentBatches uses it to tell whether two drawables might touch, so a rectangle
// that is too large only costs a draw, while one that is too small could change the picture.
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
        // On a target 1000 pixels wide, a pixel is 0.002 of the -1 to 1 range, so each side moves
        // out by 0.004. An empty rectangle is left alone, since it has no sides to move.
        r.x0 -= 2 * pixelNdc[0], r.x1 += 2 * pixelNdc[0];
        r.y0 -= 2 * pixelNdc[1], r.y1 += 2 * pixelNdc[1];
    }
    return r;
}

ScreenRect Renderer::Impl::RectOf(Vector3 center, float radius) const {
    // The corners of the cube around the sphere.
    ScreenRect r;
    // The three bits of k choose the signs: k = 5 is binary 101 and gives +x, -y, +z. The sphere
    // lies inside the cube, so with all corners in front of the eye their rectangle covers it.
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

// Works in two steps. Each stream item first writes its vertices in list order and is assigned a
// batch, perhaps an earlier one; then the vertices are rearranged so that each batch is one range.
// batchRects runs parallel to `out`, so both must grow together.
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
            // The rectangle is not needed to place the mesh itself, but stream items that come
            // later must not be moved in front of a mesh they overlap.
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
        // Written into the vertices because one batch can mix circles, plain and textured
        // drawables.
        for (std::uint32_t v = first; v < first + count; ++v) stream[v].shape = it->shape;
        const ScreenRect r = RectOf(first, count);
        // The latest batch of its kind it can join without passing over anything it touches.
        std::size_t target = out.size();
        ScreenRect later;
        // Walks back from the newest batch, gathering the rectangles of those passed over. With
        // batches 0 and 1, an item that fits only batch 0 may join it if it does not overlap batch
        // 1; otherwise it would be drawn under something it belongs over. Overlapping the batch it
        // joins does no harm, as it is added after that batch's contents. The gathered rectangle
        // is a union, so it may refuse a move that was possible.
        for (std::size_t b = out.size(); b-- > 0;) {
            if (StreamJoins(out[b], *it)) {
                target = b;
                break;
            }
            later.Add(batchRects[b]);
            if (later.Overlaps(r)) break;
        }
        // The new batch starts with no vertices and an empty rectangle; the lines below fill it in
        // the same way as for a joined batch.
        if (target == out.size()) {
            out.push_back({it, 0, 0, it->texture});
            batchRects.push_back(ScreenRect{});
        }
        // Texture 0 means that nothing in the batch has needed one yet, so a batch begun by an
        // untextured drawable takes the texture of the first textured one to join.
        if (out[target].texture == 0) out[target].texture = it->texture;
        out[target].count += count;
        batchRects[target].Add(r);
        placed.push_back({first, count, static_cast<std::uint32_t>(target)});
    }
    // The stream vertices again, batch after batch, each batch's items in their order.
    batchCursor.assign(out.size(), 0);
    std::uint32_t next = streamStart;
    for (std::size_t b = 0; b < out.size(); ++b) {
        // For a mesh batch, `first` counts instances and not stream vertices, so it must be left
        // as it is.
        if (out[b].key->mesh) continue;
        // With streamStart at 100 and two stream batches of 6 and 12 vertices, the batches start
        // at 100 and 106 and their cursors at 0 and 6. Cursors count from streamStart because they
        // index `reordered`.
        out[b].first = next;
        batchCursor[b] = next - streamStart;
        next += out[b].count;
    }
    reordered.resize(stream.size() - streamStart);
    // `placed` is in the sorted order, and each cursor moves on past what it has copied, so items
    // within a batch keep their back-to-front order. A separate buffer is needed because an item's
    // new place may still hold vertices not yet moved.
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
    // Corners go round the edge of the quad, and the two triangles 0-1-2 and 0-2-3 share the
    // diagonal from 0 to 2. Corners given in another order would fold the quad.
    stream.push_back(v[0]), stream.push_back(v[1]), stream.push_back(v[2]);
    stream.push_back(v[0]), stream.push_back(v[2]), stream.push_back(v[3]);
}

// Shadows go straight into the stream as one range, shadowFirst and shadowCount, without becoming
// items. Nothing else may append to the stream while this runs, or it would fall inside that
// range.
void Renderer::Impl::BuildShadows(RenderWorld& rw) {
    shadowFirst = static_cast<std::uint32_t>(stream.size());
    static const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (BlobShadow* s : rw.shadows) {
        Vector3 at = s->transform()->position() + s->offset;
        float radius = s->radius, alpha = s->opacity;
        if (s->snapToGround) {
            // An object below the ground counts as height 0. With fadeHeight 4 and height 1, fade
            // is 0.75, so the radius is multiplied by 0.875 and the opacity by 0.75. From
            // fadeHeight upwards the opacity is 0 and the shadow is skipped below. A fadeHeight of
            // 0 or less turns fading off.
            const float height = std::max(0.0f, at.y - s->groundHeight);
            const float fade = s->fadeHeight > 0 ? Mathf::Clamp01(1.0f - height / s->fadeHeight) : 1.0f;
            radius *= 0.5f + 0.5f * fade;
            alpha *= fade;
            // Lifted slightly so the quad does not flicker against a ground surface at the same
            // height.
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

// Appends one item's triangles to the stream, possibly none; callers find the count by comparing
// the stream's size before and after. Particles and trails are turned towards the camera, so the
// fields from SetUpCamera must belong to the camera being drawn.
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
            // Takes the destination factor back out of the packed value from NewItem. With a
            // factor of One the results add up the same in whatever order they are drawn, so the
            // sort can be skipped.
            const bool additive = item.blend % 11 == static_cast<int>(BlendFactor::One);
            if (!additive)
                std::sort(particleOrder.begin(), particleOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
                    // Farthest first. Equal depths fall back to the index because std::sort does
                    // not keep the order of equals, and such particles could otherwise swap places
                    // between frames.
                    return particleDepth[a] != particleDepth[b] ? particleDepth[a] > particleDepth[b] : a < b;
                });
            for (std::uint32_t i : particleOrder) {
                const ParticleSystem::Particle& p = particles[i];
                const float t = p.age / p.lifetime;
                Color c = ps.colorOverLifetime ? Color::Lerp(p.color, ps.endColor, t) : p.color;
                c = Mul(c, item.color);
                // The size goes from full at birth to endSizeFactor at the end of life: size 2
                // with factor 0.5 at t = 0.5 gives a half size of 0.75.
                const float half = 0.5f * p.size * (1.0f + (ps.endSizeFactor - 1.0f) * t);
                // Corners are offset along the camera's own axes, so each particle faces the view
                // plane however the system is turned.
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
            // The newest recorded point can lag behind the object, so while emitting the ribbon is
            // extended to where the object is now. If the two coincide the extra point is left
            // out, as it would make a segment of no length.
            const bool withHead = tr.emitting && (n == 0 || !(pts.back().position == head));
            const std::size_t count = n + (withHead ? 1 : 0);
            if (count < 2) break;
            const auto pointAt = [&](std::size_t i) { return i < n ? pts[i].position : head; };
            const auto ageAt = [&](std::size_t i) {
                // The added head point counts as born now, so its age is 0. A trail time of 0 or
                // less gives age 1 at every point, the end colour and width.
                const float birth = i < n ? pts[i].birth : now;
                return tr.time > 0 ? Mathf::Clamp01((now - birth) / tr.time) : 1.0f;
            };
            Vector3 prevL{}, prevR{};
            Color prevC{};
            for (std::size_t i = 0; i < count; ++i) {
                const Vector3 p = pointAt(i);
                // The direction at an inner point runs from its previous neighbour to its next,
                // which smooths the bends; at either end the point itself stands in for the
                // missing neighbour.
                const Vector3 along = pointAt(std::min(i + 1, count - 1)) - pointAt(i > 0 ? i - 1 : 0);
                // Perpendicular to both the path and the line from the eye, so the ribbon shows
                // its width to the camera. The cross product vanishes where the path points
                // straight at the eye or its neighbours coincide, and the camera's right axis is
                // used instead.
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
                // The next segment starts from the same two edge points and colour, so
                // neighbouring segments meet without a gap.
                prevL = l, prevR = rr, prevC = c;
            }
            break;
        }
        case Source::Sprite: {
            const auto& sr = *static_cast<const SpriteRenderer*>(item.component);
            const Sprite& sp = *sr.sprite;
            const Vector2 size = sp.size();
            // The pivot is a fraction of the size and lands on the object's origin: at width 2, a
            // pivot of 0.5 gives -1 to 1 and a pivot of 0 gives 0 to 2.
            const float x0 = -sp.pivot.x * size.x, x1 = x0 + size.x;
            const float y0 = -sp.pivot.y * size.y, y1 = y0 + size.y;
            const float tw = sp.texture ? static_cast<float>(sp.texture->width) : 1.0f;
            const float th = sp.texture ? static_cast<float>(sp.texture->height) : 1.0f;
            // From texels to the 0 to 1 range: a rectangle starting at 32 and 32 wide in a
            // 128-wide texture gives 0.25 to 0.5.
            float u0 = sp.rectMin.x / tw, u1 = (sp.rectMin.x + sp.rectSize.x) / tw;
            float v0 = sp.rectMin.y / th, v1 = (sp.rectMin.y + sp.rectSize.y) / th;
            // Flipping swaps texture coordinates and not corners, so the sprite stays in place
            // even when its pivot is off centre.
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
            // The glyph boxes lie in the text's own plane at z = 0, and the pose stored by
            // CollectStream takes them to the world.
            for (const TextMesh::Glyph& g : RenderAccess::Layout(tm)) {
                const Vector3 corners[4] = {
                    item.pose.MultiplyPoint3x4({g.min.x, g.min.y, 0}), item.pose.MultiplyPoint3x4({g.min.x, g.max.y, 0}),
                    item.pose.MultiplyPoint3x4({g.max.x, g.max.y, 0}), item.pose.MultiplyPoint3x4({g.max.x, g.min.y, 0})};
                const Vector2 uv[4] = {{g.uvMin.x, g.uvMin.y}, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}};
                Quad(corners, uv, item.color);
            }
            break;
        }
        // Mesh items are drawn from index buffers of their own and add nothing to the stream.
        case Source::Mesh: break;
    }
}

void Renderer::Impl::BuildSky(const Camera& cam, float aspect) {
    skyFirst = static_cast<std::uint32_t>(stream.size());
    // Set before the checks below, so a camera without a gradient ends up with no sky to draw.
    skyCount = 0;
    const float strength = Mathf::Clamp01(cam.skyGradient);
    // The comparison is written so that a strength that is not a number also returns. An
    // orthographic camera looks in the same direction at every pixel, so it has no elevation to
    // shade by.
    if (cam.clearFlags != CameraClearFlags::SolidColor || !(strength > 0) || cam.orthographic) return;
    const Color bg = cam.backgroundColor;
    // The zenith: the horizon colour darker and more saturated (its square), as a clear sky is.
    const Color top{bg.r * bg.r, bg.g * bg.g, bg.b * bg.b, 1};
    const float tanHalf = std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad);
    const auto colourAt = [&](float sx, float sy) {
        // Rebuilds the view ray through a screen point, with sx and sy from -1 to 1. The field of
        // view is the vertical one: at 90 degrees tanHalf is 1, and the width is scaled by the
        // aspect.
        const Vector3 dir = (cameraForward + cameraRight * (sx * tanHalf * aspect) + cameraUp * (sy * tanHalf)).normalized();
        // The elevation runs from 0 at the horizon or below to 1 at 60 degrees and above, so 30
        // degrees gives 0.5. The inner clamp matters because rounding can push dir.y just past 1,
        // where asin has no result.
        const float up = Mathf::Clamp01(std::asin(Mathf::Clamp(dir.y, -1.0f, 1.0f)) * Mathf::Rad2Deg / 60.0f);
        const float t = up * strength;
        const Color c{bg.r + (top.r - bg.r) * t, bg.g + (top.g - bg.g) * t, bg.b + (top.b - bg.b) * t, 1};
        StreamVertex v{};
        // These are screen positions and not world ones, unlike the rest of the stream, so the
        // view matrix must not be applied to them. The depth of 0.999 sits just short of the far
        // end at 1.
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
    // Each band is a full-width strip of two triangles, 72 vertices in all, and the first runs
    // from -1 to about -0.833. A band's top and the next one's bottom come from the same sum, so
    // the strips meet exactly.
    for (int i = 0; i < kBands; ++i) {
        const float y0 = -1.0f + 2.0f * static_cast<float>(i) / kBands, y1 = -1.0f + 2.0f * static_cast<float>(i + 1) / kBands;
        const StreamVertex a = colourAt(-1, y0), b = colourAt(1, y0), c = colourAt(1, y1), d = colourAt(-1, y1);
        for (const StreamVertex& v : {a, b, c, a, c, d}) stream.push_back(v);
    }
    skyCount = static_cast<std::uint32_t>(stream.size()) - skyFirst;
}

}  // namespace drelk
