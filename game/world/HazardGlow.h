#pragma once
// Makes burning ground and deadly rails read as dangerous: their shared material's colour pulses
// slowly between two hot colours and its texture drifts, the same on every patch (the values
// follow game time, not each patch's own count, so many patches sharing one material agree).
#include <memory>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/render_assets.h"

namespace drelk {

class HazardGlow : public Component {
    DRELK_COMPONENT(HazardGlow, Component)
public:
    std::string material;                 ///< content: the shared material to animate
    Color colorA{1.0f, 0.3f, 0.05f, 1};   ///< one end of the pulse
    Color colorB{1.0f, 0.75f, 0.2f, 1};   ///< the other end
    float period = 1.6f;                  ///< seconds for one pulse there and back
    Vector2 scroll{0.0f, 0.12f};          ///< texture drift, texture widths per second

    void Start() override;
    void Update() override;

    /// The colour at game time `t`: colorA at 0, colorB half a period later.
    Color ColorAt(float t) const;

    static void Describe(TypeBuilder<HazardGlow>& t);

private:
    std::shared_ptr<Material> mat_;
};

}  // namespace drelk
