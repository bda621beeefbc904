#pragma once
// A point pop-up with a sound: the sound plays when the pop-up appears; content switches it
// off (at the end of its animation) through Deactivate.
#include "platform/audio.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/renderers.h"

namespace drelk {

class PopUpPointView : public Component {
    DRELK_COMPONENT(PopUpPointView, Component)
public:
    Ref<TextMesh> text;
    Ref<AudioSource> sound;

    void OnEnable() override;
    void Deactivate();
    /// A pop-up still rising when the level ends goes with play, not over the results.
    void Update() override;

    static void Describe(TypeBuilder<PopUpPointView>& t);
};

}  // namespace drelk
