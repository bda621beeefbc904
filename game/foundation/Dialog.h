#pragma once
// The two-button dialog as the services see it: the rating prompt, the games-services notice and
// the permission question are asked through `Dialog::Open`, without knowing the screen that
// shows them. The screens' dialog hands in how it shows a request when it is created; while no
// dialog lives (a scene without one, a test) nothing is shown and Open says so.
#include <functional>
#include <string_view>

#include "game/foundation/GameStatic.h"

namespace drelk {

/// One question: `details` with a submit and a cancel button for the captions that are not empty
/// (the title is shown nowhere); `cancelAnimation` opens at once. Each callback runs once its
/// button has closed the dialog.
struct DialogRequest {
    std::string_view title, details, submitText, cancelText;
    bool cancelAnimation = false;
    std::function<void(bool)> onSubmit, onCancel;
};

class Dialog {
public:
    using Shower = bool (*)(DialogRequest request);

    /// Shows `request` on the live dialog; false, and nothing shown, while none lives.
    static bool Open(DialogRequest request) {
        const Shower show = shower_;
        return show && show(std::move(request));
    }
    /// How the live dialog shows a request (the dialog screen sets it when it is created; it
    /// finds the live dialog itself, so a destroyed one is never reached).
    static void SetShower(Shower show) { shower_ = show; }

private:
    static inline GameStatic<Shower> shower_ = nullptr;
};

}  // namespace drelk
