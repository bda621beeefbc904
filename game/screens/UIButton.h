#pragma once
// The click handlers of the game's buttons. A button in the screens' content carries a UIButton
// and binds its onClick to one of the operations below (by name). The component has no state:
// each handler plays the button cue (where it has one) and hands the request to the part of the
// game that owns it: flow, navigation, store, ads, social services, popups.
//
// Cues: most handlers play `SoundManager::button` first. Revive, CloseSettingsButton, ShowHome,
// PurchaseCoin, PurchasePopUp, GiveCoin, UnlockItem and the two hide helpers play nothing;
// Settings plays it after the toggle; ToggleSound from its callback (so it is heard only when
// the sound is turned on); Share, Rate and Like report first; FreeGift plays `unlock` near the
// end.
#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class UIButton : public Component {
    DRELK_COMPONENT(UIButton, Component)
public:
    /// Coins granted by the free gift and by GiveCoin / a watched coin video, and the popup
    /// text that names them.
    static constexpr int kGiftCoins = 50;
    static constexpr std::string_view kGiftText = "50 COINS!";
    static constexpr std::string_view kOkText = "OK";

    /// Starts a game, only from the menu: not while a game runs or is starting
    /// (`GlobalData::isInGamePlay` / `isToMove`), not on the game-over screen (`isGameOver`) and
    /// not while the shop page is open. Otherwise nothing at all, not even the cue, so one start
    /// plays one cue and reports the start once.
    void Play();
    void Replay();
    /// Revives at once, without an advert.
    void Revive();
    /// A rewarded video; revives only when it was watched to the end.
    void Skip();
    /// Reloads scene 0 behind the loading cover.
    void Home();
    void NextLevel();
    void Back();
    /// Flips the menu's settings drop-down, then plays the cue.
    void Settings();
    void CloseSettingsButton();
    void ShowHome();
    /// Flips the sound switch; the callback plays the cue and swaps the sound icon.
    void ToggleSound();
    void PlayButtonSound();
    void Rank();
    /// The gift and video-offer screens are root objects of the scene that start switched off,
    /// and page templates cannot link to them: these find the screen's panel in the scene
    /// (active or not), play the cue and switch it on. The free and character gifts also hide
    /// the game-over screen's button that opened them (the panel takes over from it); the video
    /// offer opens only while a rewarded video is ready, and hides the game-over screen's
    /// video-offer button. Without a panel in the scene they play the cue and do nothing more.
    void OpenFreeGiftPanel();
    void OpenCharacterGiftPanel();
    void OpenVideoOfferPanel();
    /// Reports, plays the cue, shares a screenshot (asking for the permission first).
    void Share();
    /// Report, cue, then the store page ("links.storePage") / the social page
    /// ("links.socialPage"); More opens the developer page ("links.developerPage").
    void Rate();
    void Like();
    void More();
    void Leaderboard();
    void Achievements();
    /// Opens the shop page behind the loading panel.
    void Purchase();
    /// 1000, 5000 or 10000: buys that coin pack; any other value does nothing.
    void PurchaseCoin(int coins);
    void PurchasePopUp();
    void RemoveAd();
    void RestorePurchase();
    /// A rewarded coin video: hides the game-over screen's watch-ad button when that screen
    /// exists, reports where the video was offered before it ends, and grants kGiftCoins with
    /// a popup only when it was watched to the end.
    void WatchAd();
    /// Grants kGiftCoins with a popup.
    void GiveCoin();
    /// The free gift is taken: reports it, then on the free-gift screen opens its box, which
    /// gives the screen's gift (once: a tap on a box already opened reports nothing). Without
    /// that screen open: grants kGiftCoins with a popup, restarts the daily offer clock, plays
    /// `unlock` and hides the game-over screen's free-gift button.
    void FreeGift();
    /// The character-gift offer is taken: reports it (`isBall` is not used).
    void UnlockItem(bool isBall);
    /// Hide the given scene object (none: nothing).
    void DeactiveButton(GameObject* g);
    void DisableButton(GameObject* b);

    /// The store product id of a coin pack of that size, or "" for other sizes.
    static std::string_view CoinPackId(int coins);

    static void Describe(TypeBuilder<UIButton>& t);
};

}  // namespace drelk
