#pragma once
// Slides its object back and forth along its local x axis between `minX` and `maxX`, at one
// unit of travel per `moveDuration` seconds. With `randomDirection` the first leg goes toward
// +x four times out of five, so a row of sliders does not move in lock-step.
#include <cstdint>

#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class XMove : public Component {
    DRELK_COMPONENT(XMove, Component)
public:
    float moveDuration = 1;      ///< seconds per unit of travel
    float maxX = 2;              ///< turn back toward -x at or beyond this local x
    float minX = 2;              ///< turn back toward +x at or below this local x (content sets the range)
    std::int32_t moveDirection = 1;  ///< +1 or -1
    bool randomDirection = true;

    /// Draws the first direction when `randomDirection` is set.
    void Start() override;
    /// Moves, then turns at the ends (the lower end wins when both hold).
    void Update() override;

    static void Describe(TypeBuilder<XMove>& t) {
        t.Field("moveDuration", &XMove::moveDuration)
            .Field("maxX", &XMove::maxX)
            .Field("minX", &XMove::minX)
            .Field("moveDirection", &XMove::moveDirection)
            .Field("randomDirection", &XMove::randomDirection);
    }
};

}  // namespace drelk
