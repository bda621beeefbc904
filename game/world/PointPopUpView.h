#pragma once
// A silent point pop-up; content switches it off through Disable.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/renderers.h"

namespace drelk {

class PointPopUpView : public Component {
    DRELK_COMPONENT(PointPopUpView, Component)
public:
    Ref<TextMesh> text;

    void Disable();
    /// A pop-up still rising when the level ends goes with play, not over the results.
    void Update() override;

    static void Describe(TypeBuilder<PointPopUpView>& t);
};

}  // namespace drelk
