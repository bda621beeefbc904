#include "engine/render/register_render.h"

#include "engine/content/loader.h"
#include "engine/render/image.h"
#include "platform/camera.h"
#include "platform/particles.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk {

void RegisterRenderTypes(Registry& registry) {
    registry.AddTypes<Camera, Light, RendererBase, MeshRenderer, SpriteRenderer, TextMesh, BlobShadow, ParticleSystem,
                      TrailRenderer, MeshCombine, SceneRenderSettings, MaterialAsset>();
    // Every image that content names is read and decoded once when the content loads, so a
    // broken picture of the fifth environment is refused at start, not met at the fourth boss.
    Content::SetFileCheck(FieldFile::Image, &ImageFileProblem);
}

}  // namespace drelk
