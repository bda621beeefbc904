/*
 * Turns button taps into calls on the rest of the game. Describe publishes each handler under a
 * string name; a handler then typically plays the click sound, looks up the manager it needs and
 * passes the request on. The managers are looked up afresh on each tap and tested for null, so a
 * handler whose manager is absent quietly does less. Rewards come back through callbacks: the
 * video handlers act only once the ad service reports a result. The gift handlers share their work
 * with the gift panels, which do their own granting once their box is tapped, so a gift must go
 * through either the panel or this code, not both.
 */
#include "game/screens/UIButton.h"

#include <string>

#include "game/audio/SoundManager.h"
#include "game/audio/UISound.h"
#include "game/economy/PurchaseManager.h"
#include "game/economy/StoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/Navigation.h"
#include "game/flow/UI.h"
#include "game/screens/IncentivePopUp.h"
#include "game/screens/UICharacterGift.h"
#include "game/screens/UIFreeGift.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIMenu.h"
#include "game/screens/UIPurchase.h"
#include "game/screens/UIVideoOffer.h"
#include "game/services/AdService.h"
#include "game/services/AnalyticsService.h"
#include "game/services/IncentiveService.h"
#include "game/services/SocialService.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk {

namespace {

// The sound object belongs to the manager instance, so without a SoundManager there is nothing to
// play and the tap is silent.
void PlayButtonCue() {
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->button.get());
}

// Null when either the hub or its game controller is absent, so callers must test the result
// before using it.
GameController* Game() {
    Controller* hub = Controller::self();
    return hub ? hub->gameController.get() : nullptr;
}

// Shared by Home and NextLevel, which therefore both end up in scene 0.
void LoadHome() {
    if (Navigation* nav = Navigation::Instance()) nav->LoadScene(0, true);
}

void OpenLink(std::string_view configKey) { Application::OpenURL(Config::GetString(configKey)); }

// The coins are given before the popup is looked up, so the grant does not depend on a popup
// existing. The text is shown as passed and is not built from the amount: kGiftCoins (50) and
// kGiftText ("50 COINS!") have to be changed together.
void GiftCoins(int coins, std::string_view text) {
    StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, coins);
    if (IncentivePopUp* popUp = IncentivePopUp::Instance()) popUp->Open(text, UIButton::kOkText, false, [](bool) {});
}

void Hide(GameObject* g) {
    if (g) g->SetActive(false);
}

// The panel of type T among the scene's root objects, switched on or off (FindObjectOfType
// sees active objects only, and these panels wait switched off until a button opens them).
template <class T>
T* ScenePanel() {
    // Looks only at components on the root objects themselves, so a panel nested under another
    // object is not found. A root already marked for destruction is skipped, and the first match
    // wins.
    for (GameObject* root : SceneRoots())
        if (T* panel = root->GetComponent<T>(); panel && !root->IsDestroyRequested()) return panel;
    return nullptr;
}

}  // namespace

// The strings are the names that button content binds to. Renaming one here without changing the
// content breaks that button, while renaming the C++ method alone does not.
void UIButton::Describe(TypeBuilder<UIButton>& t) {
    t.Op("Play", &UIButton::Play)
        .Op("Replay", &UIButton::Replay)
        .Op("Revive", &UIButton::Revive)
        .Op("Skip", &UIButton::Skip)
        .Op("Home", &UIButton::Home)
        .Op("NextLevel", &UIButton::NextLevel)
        .Op("Back", &UIButton::Back)
        .Op("Settings", &UIButton::Settings)
        .Op("CloseSettingsButton", &UIButton::CloseSettingsButton)
        .Op("ShowHome", &UIButton::ShowHome)
        .Op("ToggleSound", &UIButton::ToggleSound)
        .Op("PlayButtonSound", &UIButton::PlayButtonSound)
        .Op("Rank", &UIButton::Rank)
        .Op("OpenFreeGiftPanel", &UIButton::OpenFreeGiftPanel)
        .Op("OpenCharacterGiftPanel", &UIButton::OpenCharacterGiftPanel)
        .Op("OpenVideoOfferPanel", &UIButton::OpenVideoOfferPanel)
        .Op("Share", &UIButton::Share)
        .Op("Rate", &UIButton::Rate)
        .Op("Like", &UIButton::Like)
        .Op("More", &UIButton::More)
        .Op("Leaderboard", &UIButton::Leaderboard)
        .Op("Achievements", &UIButton::Achievements)
        .Op("Purchase", &UIButton::Purchase)
        .Op("PurchaseCoin", &UIButton::PurchaseCoin)
        .Op("PurchasePopUp", &UIButton::PurchasePopUp)
        .Op("RemoveAd", &UIButton::RemoveAd)
        .Op("RestorePurchase", &UIButton::RestorePurchase)
        .Op("WatchAd", &UIButton::WatchAd)
        .Op("GiveCoin", &UIButton::GiveCoin)
        .Op("FreeGift", &UIButton::FreeGift)
        .Op("UnlockItem", &UIButton::UnlockItem)
        .Op("DeactiveButton", &UIButton::DeactiveButton)
        .Op("DisableButton", &UIButton::DisableButton);
}

// Sizes must match exactly: 5000 gives its pack id, while 2000 falls to the default and
// PurchaseCoin then never calls the store.
std::string_view UIButton::CoinPackId(int coins) {
    switch (coins) {
        case 1000: return "com.morvanta.stavel.drelk.coin_pack_1000";
        case 5000: return "com.morvanta.stavel.drelk.coin_pack_5000";
        case 10000: return "com.morvanta.stavel.drelk.coin_pack_10000";
        default: return "";
    }
}

void UIButton::Play() {
    // Only from the menu. A tap while play is already starting (the menu's exit clip runs) would
    // start a second game on top: a second start cue, a second "level_start".
    if (GlobalData::isInGamePlay || GlobalData::isToMove || GlobalData::isGameOver || UIPurchase::Instance()) return;
    PlayButtonCue();
    if (GameController* game = Game()) game->DoPlay();
}

void UIButton::Replay() {
    PlayButtonCue();
    if (GameController* game = Game()) game->DoReplay();
}

void UIButton::Revive() {
    if (GameController* game = Game()) game->DoRevive();
}

void UIButton::Skip() {
    PlayButtonCue();
    if (AdService* ads = AdService::Instance()) {
        // The controller is looked up again when the result arrives, not captured at the tap,
        // because the video may end much later and the old pointer might no longer be valid.
        ads->ShowVideoAd([](bool isRewarded) {
            if (!isRewarded) return;
            if (GameController* game = Game()) game->DoRevive();
        });
    }
}

void UIButton::Home() {
    PlayButtonCue();
    LoadHome();
}

void UIButton::NextLevel() {
    PlayButtonCue();
    LoadHome();
}

void UIButton::Back() {
    PlayButtonCue();
    if (Navigation* nav = Navigation::Instance()) nav->Back();
}

void UIButton::Settings() {
    if (UIMenu* menu = UIMenu::Instance()) menu->OpenSettingsButton();
    PlayButtonCue();
}

void UIButton::CloseSettingsButton() {
    if (UIMenu* menu = UIMenu::Instance()) menu->CloseSettingsButton();
}

void UIButton::ShowHome() {
    if (UIMenu* menu = UIMenu::Instance()) menu->ShowHome();
}

void UIButton::ToggleSound() {
    SoundManager* sm = SoundManager::Instance();
    if (!sm) return;
    // The cue is played after the switch flips, so it is heard only when turning sound on.
    sm->ToggleSound([](bool isSoundOn) {
        PlayButtonCue();
        UISound::UpdateSoundIcon(isSoundOn);
    });
}

void UIButton::PlayButtonSound() { PlayButtonCue(); }
void UIButton::Rank() { PlayButtonCue(); }
void UIButton::OpenFreeGiftPanel() {
    PlayButtonCue();
    // The panel is found before anything is hidden. If the scene has none, the game-over button
    // stays visible and can be tapped again.
    UIFreeGift* panel = ScenePanel<UIFreeGift>();
    if (!panel) return;
    if (UIGameOver* gameOver = UIGameOver::Instance()) Hide(gameOver->freeGift.get());
    panel->OpenPanel();
}

void UIButton::OpenCharacterGiftPanel() {
    PlayButtonCue();
    UICharacterGift* panel = ScenePanel<UICharacterGift>();
    if (!panel) return;
    if (UIGameOver* gameOver = UIGameOver::Instance()) Hide(gameOver->unlockItem.get());
    // Switching the panel on runs its OnEnable, which resets the box and drives the car in. No
    // character is drawn or bought until the box itself is tapped.
    panel->OpenPanel();
}

void UIButton::OpenVideoOfferPanel() {
    PlayButtonCue();
    UIVideoOffer* panel = ScenePanel<UIVideoOffer>();
    // An offer that cannot play its video would only count down and close.
    if (!panel || !AdService::IsVideoAvailable()) return;
    // Reached only when the panel exists and a video is ready, so an offer that cannot open leaves
    // its button in place.
    if (UIGameOver* gameOver = UIGameOver::Instance()) Hide(gameOver->videoOffer.get());
    panel->OpenPanel();
}

void UIButton::Share() {
    AnalyticsService::ReportToSocial(AnalyticsService::SHARE_BUTTON_CLICKED);
    PlayButtonCue();
    if (SocialService* social = SocialService::Instance()) social->Share(true);
}

void UIButton::Rate() {
    AnalyticsService::ReportToSocial(AnalyticsService::RATE_CLICKED);
    PlayButtonCue();
    OpenLink("links.storePage");
}

void UIButton::Like() {
    AnalyticsService::ReportToSocial(AnalyticsService::FB_LIKE_CLICKED);
    PlayButtonCue();
    OpenLink("links.socialPage");
}

void UIButton::More() {
    PlayButtonCue();
    OpenLink("links.developerPage");
}

void UIButton::Leaderboard() {
    PlayButtonCue();
    // A static call, as for the achievements, so unlike Share it needs no SocialService instance
    // here.
    SocialService::ShowLeaderBoard();
}

void UIButton::Achievements() {
    PlayButtonCue();
    SocialService::ShowAchievement();
}

void UIButton::Purchase() {
    PlayButtonCue();
    if (UI* ui = UI::Instance()) ui->Show(ui->purchasePrefab.get(), true, true);
}

void UIButton::PurchaseCoin(int coins) {
    const std::string_view id = CoinPackId(coins);
    if (!id.empty()) StoreManager::Buy(id);
}

void UIButton::PurchasePopUp() {
    if (IncentivePopUp* popUp = IncentivePopUp::Instance()) popUp->OpenCoinPopUp();
}

void UIButton::RemoveAd() {
    PlayButtonCue();
    // The cue has already played by now, so without a PurchaseManager the tap still sounds but
    // does nothing else.
    if (PurchaseManager* pm = PurchaseManager::Instance()) pm->RemoveAd();
}

void UIButton::RestorePurchase() {
    PlayButtonCue();
    if (PurchaseManager* pm = PurchaseManager::Instance()) pm->RestorePurchase();
}

void UIButton::WatchAd() {
    PlayButtonCue();
    // Read once, before the video starts, and used both to hide the button and to choose which
    // event to report.
    UIGameOver* gameOver = UIGameOver::Instance();
    if (gameOver) Hide(gameOver->watchAd.get());
    if (AdService* ads = AdService::Instance()) {
        // Captures nothing, so the grant does not rely on this button or the game-over screen
        // still existing when the video ends.
        ads->ShowVideoAd([](bool isRewarded) {
            if (isRewarded) GiftCoins(kGiftCoins, kGiftText);
        });
    }
    // Reported when offered, whatever the video's outcome (on the shop page there is no
    // game-over screen).
    AnalyticsService::ReportToSocial(gameOver ? AnalyticsService::COIN_VIDEO_TAKEN_FROM_GAMEOVER
                                              : AnalyticsService::COIN_VIDEO_OFFERED_FROM_PURCHASE_PAGE);
}

void UIButton::GiveCoin() { GiftCoins(kGiftCoins, kGiftText); }

void UIButton::FreeGift() {
    // On the free-gift screen its box is the gift: one tap, one gift, one report.
    if (UIFreeGift* panel = UIFreeGift::Instance()) {
        // Tested before reporting, because OpenGiftBox silently ignores a tap on a box that is
        // opening or already opened, and the report would otherwise count a gift nobody received.
        if (!panel->IsGiftWaiting()) return;
        AnalyticsService::ReportToSocial(AnalyticsService::FREE_GIFT_TAKEN);
        panel->OpenGiftBox();
        // The panel gives its own coins and records the time after its one-second opening. Falling
        // through would add kGiftCoins on top: with the default giftvalues, 20 plus 50.
        return;
    }
    AnalyticsService::ReportToSocial(AnalyticsService::FREE_GIFT_TAKEN);
    GiftCoins(kGiftCoins, kGiftText);
    // The same two records the panel's GrantGift makes, so a gift taken here also counts as the
    // day's gift when the panel is next enabled.
    IncentiveService::SaveCurrentTime(IncentiveService::DAILY_OFFER_TIME);
    IncentiveService::SetFlagToFirstTimeOffer();
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->unlock.get());
    if (UIGameOver* gameOver = UIGameOver::Instance()) Hide(gameOver->freeGift.get());
}

// Only the report happens here; the character is drawn and bought in UICharacterGift::OpenGiftBox.
void UIButton::UnlockItem(bool) { AnalyticsService::ReportToSocial(AnalyticsService::CHARACTER_UNLOCK_OFFER_TAKEN); }

// Does the same as DisableButton. Both names are registered in Describe, so content may be bound
// to either.
void UIButton::DeactiveButton(GameObject* g) { Hide(g); }
void UIButton::DisableButton(GameObject* b) { Hide(b); }

}  // namespace drelk
