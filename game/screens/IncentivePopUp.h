#pragma once
// The reward dialog ("50 COINS!" and the like), which can show a character instead of its text,
// and the coin-offer window (how to get more coins: buy a pack or watch a video). The shop and
// the coin buttons open it; the C key opens the coin offer too.
//
// One scene-wide instance on its own canvas, drawn above the pages and pointed at the main
// camera; the canvas is hidden while closed. Opening and closing animate like PopUp (panel to
// 0.7 and back to 0, the window zoomed 0 -> 1.1 -> 1 and 1.1 -> 0, 0.2 s each). The callback
// given to the last `Open` is called after every closing of the reward window, a cancel
// included; a linked `showedCharacter` is destroyed when closing ends.
#include <functional>
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/ui.h"

namespace drelk {

class IncentivePopUp : public Component {
    DRELK_COMPONENT(IncentivePopUp, Component)
public:
    using Callback = std::function<void(bool)>;

    /// The first dialog created, while it lives.
    static IncentivePopUp* Instance() { return instance_.get(); }

    // Content.
    Ref<Canvas> canvas;
    Ref<Image> panel;
    Ref<GameObject> popUpBox, coinPopUpBox;
    Ref<Text> buttonTextValue, details;
    Ref<GameObject> characterHolder;
    Ref<Image> characterImage;
    Ref<GameObject> watchAd;
    Ref<GameObject> showedCharacter;

    /// From the end of the opening zoom-in until closing ends (the back key reads it).
    bool isOpen = false;
    /// Content only: the button calls its callback before closing instead of after.
    bool cancelAnimation = false;
    Callback isSubmitClicked;

    /// Takes Instance if none is alive, hides the canvas and points it at the main camera.
    void Awake() override;
    /// The C key opens the coin offer.
    void Update() override;

    /// The reward window with `details` (or the character holder when
    /// `isToActiveCharacterHolder`), a new button caption unless `buttonTextValue` is empty,
    /// the popUp cue; `isButtonClicked` is kept for the next closing.
    void Open(std::string_view details, std::string_view buttonTextValue, bool isToActiveCharacterHolder,
              Callback isButtonClicked);
    /// The coin-offer window; its watch-a-video button shows only when a video is ready.
    void OpenCoinPopUp();
    /// Shows the character holder in place of the text.
    void ActiveCharacterHolder();
    /// The reward window's button: closes with the kept callback (with `cancelAnimation` the
    /// callback runs at once and the closing has none).
    void ButtonAction();
    /// Closes the reward window; `isClicked(true)` runs when it has gone (when given).
    void Close(Callback isClicked = nullptr);
    /// Closes the coin-offer window (`isCoinPopUp`) or the reward window, with the kept callback.
    void Cancel(bool isCoinPopUp);
    bool IsOpen() const { return isOpen; }
    /// Fades the panel to `alpha` in 0.2 s (from 0 when `alpha` is exactly 1).
    void FadePanel(float alpha);

    /// The closing of one window, for callers that start it themselves (the back key):
    /// `StartSequence(popUp->CloseSequence(cb, false))` on this component.
    Sequence CloseSequence(Callback isClicked, bool isCoinPopUp);

    static void Describe(TypeBuilder<IncentivePopUp>& t);

private:
    Sequence OpenSequence(bool isCoinPopUp);
    void PointAtMainCamera();
    void SetCanvasShown(bool on);
    GameObject* Window(bool isCoinPopUp) const { return (isCoinPopUp ? coinPopUpBox : popUpBox).get(); }
    void CloseOp() { Close(nullptr); }
    static inline GameStatic<Ref<IncentivePopUp>> instance_;
};

}  // namespace drelk
