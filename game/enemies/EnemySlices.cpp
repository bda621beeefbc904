/*
 * Copies the mesh and materials of reference objects onto their paired pieces whenever the
 * component is enabled.
 */
#include "game/enemies/EnemySlices.h"

#include <algorithm>

#include "platform/mesh.h"
#include "platform/renderers.h"

namespace drelk {

void EnemySlices::Describe(TypeBuilder<EnemySlices>& t) {
    t.Field("body", &EnemySlices::body).Field("reference", &EnemySlices::reference);
}

void EnemySlices::OnEnable() {
    // The shorter list sets the count: with 5 pieces and 3 references, the last 2 pieces keep
    // their look.
    const std::size_t n = std::min(body.size(), reference.size());
    for (std::size_t i = 0; i < n; ++i) {
        GameObject* piece = body[i].get();
        const GameObject* ref = reference[i].get();
        if (!piece || !ref) continue;
        auto* filter = piece->GetComponent<MeshFilter>();
        const auto* refFilter = ref->GetComponent<MeshFilter>();
        // Mesh and materials are copied independently, so a pair lacking one component still
        // shares the other.
        if (filter && refFilter) filter->mesh = refFilter->mesh;
        auto* renderer = piece->GetComponent<MeshRenderer>();
        const auto* refRenderer = ref->GetComponent<MeshRenderer>();
        if (renderer && refRenderer) renderer->sharedMaterials = refRenderer->sharedMaterials;
    }
}

}  // namespace drelk
