#include "game/player/AutoTransparent.h"

#include "platform/engine/time.h"

namespace drelk {

void AutoTransparent::BeTransparent(Shader shader) {
    SetEnabled(true);
    m_Transparency = m_TargetTransparancy;
    if (!renderer) renderer = GetComponent<RendererBase>();
    if (!renderer) return;
    // The renderer's own copy: a shared material would turn every object using it see-through.
    const std::shared_ptr<Material> m = renderer->material();
    if (!hasOldShader) {
        m_OldShader = m->shader();
        m_OldColor = m->color;
        hasOldShader = true;
    }
    m->SetShader(shader);
}

void AutoTransparent::Update() {
    Material* m = renderer ? renderer->material().get() : nullptr;
    if (m_Transparency < 1) {
        if (m) m->color.a = m_Transparency;
    } else {
        if (m && hasOldShader) {
            m->SetShader(m_OldShader);
            m->color = m_OldColor;
        }
        hasOldShader = false;  // a later block stores whatever the object looks like then
        SetEnabled(false);
    }
    // Back from 0.3 to opaque within m_FallOff seconds once nothing holds it down.
    m_Transparency += Time::deltaTime() * (1 - m_TargetTransparancy) / m_FallOff;
}

}  // namespace drelk
