#pragma once
// A few hint images shown for a moment when the scene starts: after 2 s every hint appears at
// once and fades out over the next 2 s, then its object is switched off.
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class Image;

class TutorialView : public Component {
    DRELK_COMPONENT(TutorialView, Component)
public:
    /// Seconds before the hints show, and of their fade.
    static constexpr float kDelay = 2.0f;
    static constexpr float kFadeTime = 2.0f;

    std::vector<Ref<Image>> images;

    void Start() override;

    static void Describe(TypeBuilder<TutorialView>& t);

private:
    Sequence Hints();
};

}  // namespace drelk
