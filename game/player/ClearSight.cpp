/*
 * Casts a ray forward each frame and renews the see-through state of the rendered objects it hits.
 * Nothing is undone here: an object the ray leaves fades back by itself.
 */
#include "game/player/ClearSight.h"

#include "game/player/AutoTransparent.h"
#include "platform/physics.h"

namespace drelk {

void ClearSight::Awake() { transparentShader = Shader::Find(transparentShaderName); }

void ClearSight::Update() {
    const Transform* t = transform();
    for (const RaycastHit& hit : Physics::RaycastAll(t->position(), t->forward(), DistanceToPlayer)) {
        GameObject* g = hit.collider ? hit.collider->gameObject() : nullptr;
        if (!g || !g->GetComponent<RendererBase>()) continue;
        AutoTransparent* at = g->GetComponent<AutoTransparent>();
        // Added once per object, then found again on later hits.
        if (!at) at = g->AddComponent<AutoTransparent>();
        at->BeTransparent(transparentShader);
    }
}

}  // namespace drelk
