#pragma once
// One colour environment of the levels: the sky (camera background and fog), the colour of the
// world material and the texture of the two textured world materials. Environments are child
// objects of the level controller's object, listed in order in LevelController::environments.
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class EnvironmentProperty : public Component {
    DRELK_COMPONENT(EnvironmentProperty, Component)
public:
    Color skyColor = Color::white();
    Color worldColor = Color::white();
    /// An image file for the textured world materials; empty: they draw untextured.
    std::string texture;

    static void Describe(TypeBuilder<EnvironmentProperty>& t) {
        t.Field("skyColor", &EnvironmentProperty::skyColor)
            .Field("worldColor", &EnvironmentProperty::worldColor)
            .Field("texture", &EnvironmentProperty::texture)
            .NamesImage();
    }
};

}  // namespace drelk
