// MeshCombine: merges the meshes under an object into one mesh with a submesh per material.
#include <string>

#include "engine/render/render_world.h"
#include "platform/engine/log.h"

namespace drelk {

void MeshCombine::Start() { Combine(); }

// Gathers every source into `parts` first, then switches the sources off, merges them and puts the
// result on this object.
void MeshCombine::Combine() {
    GameObject* self = gameObject();
    const std::vector<MeshFilter*> filters = self->GetComponentsInChildren<MeshFilter>();
    Debug::Log("Total mesh found " + std::to_string(filters.size()));

    struct Part {
        std::shared_ptr<const Mesh> mesh;
        Matrix4x4 pose;
        std::vector<std::shared_ptr<Material>> materials;
    };
    std::vector<Part> parts;
    parts.reserve(filters.size());
    // Takes each part from its own space through world space into this object's, so the merged
    // mesh stays in place under this transform.
    const Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    for (MeshFilter* f : filters) {
        if (!f->mesh) continue;
        Part p;
        p.mesh = f->mesh;
        p.pose = toLocal * f->transform()->localToWorldMatrix();
        if (const MeshRenderer* r = f->GetComponent<MeshRenderer>()) p.materials = r->sharedMaterials;
        parts.push_back(std::move(p));
    }
    // The originals would otherwise be drawn along with the merged mesh. If this object's own
    // filter is in the list it goes off too, hence the SetActive(true) at the end.
    for (MeshFilter* f : filters) f->gameObject()->SetActive(false);

    // One submesh per distinct material (none counts as one), in order of first use.
    std::vector<std::shared_ptr<Material>> slots;
    // Materials match by pointer, so two equal but separate materials get two slots. Null is a
    // slot value like the others.
    auto slotOf = [&](const std::shared_ptr<Material>& m) {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == m) return i;
        slots.push_back(m);
        return slots.size() - 1;
    };
    auto merged = std::make_shared<Mesh>();
    for (const Part& p : parts) {
        // Give the part's submeshes the merged mesh's slot numbers, then append.
        Mesh remapped = *p.mesh;
        std::vector<std::vector<std::uint32_t>> subs(slots.size() + remapped.submeshes.size());
        std::size_t highest = 0;
        for (std::size_t s = 0; s < remapped.submeshes.size(); ++s) {
            // Submeshes beyond the material list reuse its last entry: three submeshes with
            // materials A, B are drawn as A, B, B.
            const std::shared_ptr<Material> m =
                p.materials.empty() ? nullptr : p.materials[std::min(s, p.materials.size() - 1)];
            const std::size_t slot = slotOf(m);
            if (subs.size() <= slot) subs.resize(slot + 1);
            auto& dst = subs[slot];
            // Submeshes of one part that share a material are joined here.
            dst.insert(dst.end(), remapped.submeshes[s].begin(), remapped.submeshes[s].end());
            highest = std::max(highest, slot + 1);
        }
        // Drops unused entries at the end but keeps empty ones below `highest`, since position is
        // the slot number. If A and B hold slots 0 and 1, a part using only B becomes {empty, its
        // indices}.
        subs.resize(highest);
        remapped.submeshes = std::move(subs);
        Meshes::Append(*merged, remapped, p.pose);
    }
    // Submesh k must pair with slots[k], so both lists end up the same length, even when no part
    // was found.
    merged->submeshes.resize(slots.size());

    MeshFilter* own = self->GetComponent<MeshFilter>();
    if (!own) own = self->AddComponent<MeshFilter>();
    own->mesh = merged;
    MeshRenderer* renderer = self->GetComponent<MeshRenderer>();
    if (!renderer) renderer = self->AddComponent<MeshRenderer>();
    renderer->sharedMaterials = slots;
    self->SetActive(true);
}

}  // namespace drelk
