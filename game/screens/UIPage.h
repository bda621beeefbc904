#pragma once
// The base component of every page that the page manager shows (menu, HUD, game over, shop).
// It relays the manager's two notices to the components on the page's root object:
//
//  - "OnUIEnable", on the page's first frame, to every component there that implements
//    IUIEnableHandler (no component of the game needs it today; the hook is kept for pages
//    that want to act once the page is up);
//  - "OnUIDisabling(isFinished)", on Hide, to every component there that implements
//    IUIDisablingHandler.
//
// Why an interface and not a named message: the hide notice carries a callback, and a named
// operation takes at most one bool, int, float, string or object. A page component opts in by
// deriving from the handler interface, exactly as UI widgets opt into pointer events:
//
//   class UIMenu : public Component, public IUIDisablingHandler {
//       void OnUIDisabling(PageCallback isFinished) override;   // call isFinished(true) when done
//   };
//
// Components without the interface are skipped. Each page hidden by the manager must carry one
// component whose OnUIDisabling calls the callback (at once, or when its exit animation ends);
// otherwise the page is never replaced.
#include <functional>

#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

/// The hide callback: called with true once the page's exit is over.
using PageCallback = std::function<void(bool)>;

/// Hears the page's enable notice (first frame of the page).
struct IUIEnableHandler {
    virtual ~IUIEnableHandler() = default;
    virtual void OnUIEnable() = 0;
};

/// Hears the page's hide notice. The handler may call `isFinished` at once or keep it and call
/// it later (for example at the end of an exit animation); it must call it at most once.
struct IUIDisablingHandler {
    virtual ~IUIDisablingHandler() = default;
    virtual void OnUIDisabling(PageCallback isFinished) = 0;
};

class UIPage : public Component {
    DRELK_COMPONENT(UIPage, Component)
public:
    /// Sends "OnUIEnable" to the handlers on this object.
    void Start() override;
    /// Sends "OnUIDisabling(isFinished)" to the handlers on this object, in component order.
    /// The page manager goes on hiding the page only when one of them calls isFinished(true).
    /// Nothing is called back when no component handles it.
    void Hide(PageCallback isFinished);
    /// Number of components on this object that would hear the hide notice.
    int disablingHandlerCount() const;
};

}  // namespace drelk
