#pragma once
// The shared two-button dialog: a message with up to two buttons (submit and cancel), each
// with its own callback, and a second window for a revive offer. The rating prompt, the
// games-services and permission notices and the back key's exit question use it.
//
// One scene-wide instance on its own canvas, drawn above the pages; the canvas is hidden while
// the dialog is closed. Opening fades the dimming panel to 0.7 and zooms the window from 0 to
// 1.1 and back to 1 (0.2 s each); closing fades the panel out and zooms to 1.1 then to 0, and
// only then calls the callback it was given, so a button's callback runs about 0.4 s after the
// press, once the dialog has gone. `isOpen` is set when the first zoom of the opening ends and
// cleared when closing ends.
//
// A second Open while one is showing replaces the texts and callbacks and starts another
// opening beside the running one; the replaced callbacks are never called. A Close during the
// opening zoom stops the opening and closes from where it is.
#include <functional>
#include <string>
#include <string_view>

#include "game/foundation/Dialog.h"
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/ui.h"

namespace drelk {

class PopUp : public Component {
    DRELK_COMPONENT(PopUp, Component)
public:
    using Callback = std::function<void(bool)>;

    /// The first dialog created, while it lives (later ones do not replace it).
    static PopUp* Instance() { return instance_.get(); }

    // Content.
    Ref<Canvas> canvas;
    Ref<Image> panel;
    Ref<GameObject> popUpBox, revivePopUp;
    Ref<GameObject> submit, cancel;
    Ref<Text> submitTextValue, cancelTextValue;
    Ref<Text> details;

    /// From the end of the opening zoom-in until closing ends (the back key reads it).
    bool isOpen = false;
    /// Open at once instead of animating, and call the submit callback before closing.
    bool cancelAnimation = false;
    Callback isSubmitClicked, isCancelClicked;

    /// Takes Instance if none is alive and hides the canvas; answers `Dialog::Open` from then on.
    void Awake() override;

    /// Shows `details` (the title is shown nowhere) with a submit and a cancel button for the
    /// captions that are not empty, plays the popUp cue and opens (at once with
    /// `cancelAnimation`). With both captions empty only the back key can close it.
    void Open(std::string_view title, std::string_view details, std::string_view submitTextValue,
              std::string_view cancelTextValue, bool cancelAnimation, Callback isSubmitClicked,
              Callback isCancelClicked);
    /// Shows the revive window at once (no animation, no sound) and keeps both callbacks.
    void OpenRevivePopUp(Callback isSubmitClicked, Callback isCancelClicked);
    /// The submit button: the button cue, then with `cancelAnimation` the submit callback at
    /// once and a closing without one; otherwise a closing that ends with the submit callback.
    void Submit();
    /// The cancel button: the button cue and a closing that ends with the cancel callback.
    void Cancel();
    /// Closes: the revive window at once, else with the closing animation; `isClicked(true)`
    /// runs when the dialog has gone (when given).
    void Close(Callback isClicked = nullptr);
    bool IsOpen() const { return isOpen; }
    /// On screen as far as the back key is concerned: opening (before `isOpen`), open, or
    /// closing.
    bool IsShowing() const;
    /// The closing animation is under way.
    bool IsClosing() const { return closing_; }
    /// Fades the panel to `alpha` in 0.2 s (from 0 when `alpha` is exactly 1).
    void FadePanel(float alpha);

    static void Describe(TypeBuilder<PopUp>& t);

private:
    Sequence OpenSequence();
    Sequence CloseSequence(Callback isClicked);
    void OpenAtOnce();
    void SetCanvasShown(bool on);
    void CloseOp() { Close(nullptr); }
    void OpenRevivePopUpOp() { OpenRevivePopUp(nullptr, nullptr); }
    // A service's question, on the live dialog (false while none lives).
    static bool ShowRequest(DialogRequest request);
    bool opening_ = false, closing_ = false;
    static inline GameStatic<Ref<PopUp>> instance_;
};

}  // namespace drelk
