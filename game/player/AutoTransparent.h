#pragma once
// Added at run time to an object that blocks the camera's view of the player. Each call of
// BeTransparent holds it at alpha 0.3 with the see-through shader; once the calls stop it
// fades back to opaque within 0.5 s, then puts its own shader and colour back and disables
// itself.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk {

class AutoTransparent : public Component {
    DRELK_COMPONENT(AutoTransparent, Component)
public:
    static constexpr float m_TargetTransparancy = 0.3f;
    static constexpr float m_FallOff = 0.5f;

    Shader m_OldShader;
    bool hasOldShader = false;         ///< a shader and colour are stored
    Color m_OldColor = Color::black();
    float m_Transparency = 0.3f;
    Ref<RendererBase> renderer;

    /// Enables, resets the alpha to 0.3, stores the material's shader and colour the first time
    /// and switches the material to `shader`.
    void BeTransparent(Shader shader);

    void Update() override;
};

}  // namespace drelk
