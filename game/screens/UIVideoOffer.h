#pragma once
// A countdown offer to watch a rewarded video: the fill drains over 8 s of game time, a skip
// button shows once less than 0.6 of it is left (after 3.2 s), and the offer closes itself one
// frame after the fill has run out. The outcome goes out through four content events.
// Enabling the panel again restarts the countdown from full.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIVideoOffer : public Component {
    DRELK_COMPONENT(UIVideoOffer, Component)
public:
    /// Share of the countdown drained per second (8 s in all).
    static constexpr float kDrainPerSecond = 0.125f;
    /// The skip button shows below this share.
    static constexpr float kSkipBelow = 0.6f;

    /// Remaining share of the countdown, 1 down to 0.
    float deltaTime = 1;
    Ref<Image> fillImage;
    Ref<GameObject> skipButton;
    EventList onVideoStarted, onVideoFinished, onVideoNotFinished, onClosed;
    bool isRunning = true;

    void OnEnable() override;
    void Update() override;

    /// The watch button: stops the countdown, raises onVideoStarted, plays the cue and asks for
    /// the video; onVideoFinished or onVideoNotFinished follows with its result.
    void Click();
    /// The skip button: stops the countdown and raises onClosed.
    void Close();

    /// The content's open and close controls: switch the panel's own object on or off (an
    /// inactive panel's operations still run, so a button elsewhere can open it).
    void OpenPanel() { gameObject()->SetActive(true); }
    void ClosePanel() { gameObject()->SetActive(false); }

    static void Describe(TypeBuilder<UIVideoOffer>& t);
};

}  // namespace drelk
