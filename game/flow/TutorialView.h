#pragma once
// A few hint images shown for a moment when the scene starts: after 2 s every hint appears at
// once and fades out over the next 2 s, then its object is switched off. The hints only tell;
// they never take a tap (a touch goes through them to what lies below), and they belong to the
// menu and the run: once the game is over or the shop is open they are gone at once.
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
    void Update() override;

    static void Describe(TypeBuilder<TutorialView>& t);

private:
    Sequence Hints();
};

}  // namespace drelk
