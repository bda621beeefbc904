/*
 * Hands the component types of the game's screens to the engine's registry in a single call.
 */
#include "game/register.h"
#include "game/screens/IncentivePopUp.h"
#include "game/screens/PopUp.h"
#include "game/screens/ScrollSnapLayoutGroup.h"
#include "game/screens/UIButton.h"
#include "game/screens/UICategoryView.h"
#include "game/screens/UICharacterGift.h"
#include "game/screens/UIFreeGift.h"
#include "game/screens/UIGameInfo.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIGameOverScore.h"
#include "game/screens/UIGamePlay.h"
#include "game/screens/UIGamePlayCurrency.h"
#include "game/screens/UIGamePlayScore.h"
#include "game/screens/UIGiftParts.h"
#include "game/screens/UIMenu.h"
#include "game/screens/UIMessage.h"
#include "game/screens/UIPage.h"
#include "game/screens/UIPlayHold.h"
#include "game/screens/UIProductPrice.h"
#include "game/screens/UIPurchase.h"
#include "game/screens/UIPurchasePageCurrency.h"
#include "game/screens/UIRemoveAd.h"
#include "game/screens/UIScore.h"
#include "game/screens/UIVideoOffer.h"
#include "game/screens/VerticalScrollGridLayoutGroup.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterScreenTypes(Registry& registry) {
    // The list is kept by hand: a new screen component needs its name here and an include above
    // that declares it. Several entries, such as UIGiftBox and UICar, have no include of their own
    // name and are declared by one of the other headers. IUIEnableHandler and IUIDisablingHandler
    // from UIPage.h do not belong in the list, because they are plain interfaces and do not derive
    // from Component.
    registry.AddTypes<UIPurchase, UIPurchasePageCurrency, UIRemoveAd, UICategoryView, ScrollSnapLayoutGroup,
                      VerticalScrollGridLayoutGroup, UIPage, UIMenu, UIButton, UIGamePlay, UIGameOver,
                      UIGamePlayScore, UIGameOverScore, UIGamePlayCurrency, UIScore, UIGameInfo, UIPlayHold,
                      UIProductPrice, PopUp, IncentivePopUp, UIMessage, UIFreeGift, UICharacterGift,
                      UIVideoOffer, UIGiftBox, UIGiftBoxHolder, UIGiftValue, UIGiftBoxAnimator, UIBackButton,
                      UIUseCoinButton, UICar>();
}
}  // namespace drelk
