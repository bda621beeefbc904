/*
 * Hands the registry the render components, the scene's render settings and the material asset
 * type in one AddTypes call.
 */
#include "engine/render/register_render.h"

#include "platform/render.h"

namespace drelk {

void RegisterRenderTypes(Registry& registry) {
    registry.AddTypes<Camera, Light, RendererBase, MeshRenderer, SpriteRenderer, TextMesh, BlobShadow, ParticleSystem,
                      TrailRenderer, MeshCombine, SceneRenderSettings, MaterialAsset>();
}

}  // namespace drelk
