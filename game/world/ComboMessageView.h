#pragma once
// The combo banner: shows a text such as "DOUBLE KILL!! x2" for 2.5 seconds after the last Show,
// replaying its entry animation each time, then hides itself. It belongs to play: it hides the
// moment the game is over and does not show after that.
#include <string>

#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class ComboMessageView : public Component {
    DRELK_COMPONENT(ComboMessageView, Component)
public:
    /// Seconds the banner stays after the last Show.
    static constexpr float kShowDuration = 2.5f;

    Ref<Animator> anim;
    Ref<Text> message;
    /// Time shown, 0..1 over 2.5 s.
    float dt = 0;

    void Update() override;

    /// Shows `msg` and (re)starts the 2.5 seconds and the "Action" animation.
    void Show(std::string msg);
    void Hide();

    static void Describe(TypeBuilder<ComboMessageView>& t);
};

}  // namespace drelk
