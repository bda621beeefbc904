#pragma once
// On the camera: every object with a renderer that the camera's forward ray passes within
// `DistanceToPlayer` is made see-through for this frame (AutoTransparent).
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/render_assets.h"

namespace drelk {

class ClearSight : public Component {
    DRELK_COMPONENT(ClearSight, Component)
public:
    float DistanceToPlayer = 5;
    Shader transparentShader;  ///< resolved from the name when the component wakes
    std::string transparentShaderName = "Transparent";  ///< content: "transparentShader"

    void Awake() override;
    void Update() override;

    static void Describe(TypeBuilder<ClearSight>& t) {
        t.Field("DistanceToPlayer", &ClearSight::DistanceToPlayer)
            .Field("transparentShader", &ClearSight::transparentShaderName);
    }
};

}  // namespace drelk
