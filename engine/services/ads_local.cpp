// The local ads provider (ads_local.h): house ads drawn with the UI toolkit on a top canvas.
//
// Sections: the per-world stage (deferred answers, the ads' clock, the drawn views) · handles ·
// the provider.
#include "engine/services/ads_local.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "platform/config.h"
#include "platform/engine/clock.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {

namespace {

// --- the per-world stage ---------------------------------------------------------------------------

// What a full-screen ad being shown needs from the stage.
struct FullScreenShow {
    bool rewarded = false;
    float videoSeconds = 5;
    bool playsByItself = false;
    float closeDelay = 1;
    std::function<void()> onEarned;  // the handle's reward event (checks the handle lives)
    std::function<void()> onClosed;  // the handle's close event
};

constexpr Color kNavy{0.106f, 0.165f, 0.282f, 1};
constexpr Color kBackdrop{0.055f, 0.082f, 0.149f, 0.97f};
constexpr Color kGold{1.0f, 0.784f, 0.196f, 1};
constexpr Color kGreen{0.361f, 0.839f, 0.353f, 1};
constexpr Color kPale{0.784f, 0.824f, 0.922f, 1};
constexpr Color kTrack{0.18f, 0.212f, 0.314f, 1};

GameObject* NewUi(const char* name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                  Vector2 position, Vector2 size) {
    GameObject* g = CreateGameObject(name);
    if (parent) g->transform()->SetParent(parent->transform(), false);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return g;
}

GameObject* NewCentred(const char* name, GameObject* parent, Vector2 position, Vector2 size) {
    return NewUi(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

Image* AddImage(GameObject* g, const char* sprite, Color color, bool raycast = false) {
    auto* image = g->AddComponent<Image>();
    if (sprite) image->SetSprite(sprite);
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}

Text* AddText(GameObject* g, std::string_view text, float size, Color color, TextAnchor alignment = TextAnchor::MiddleCenter) {
    auto* label = g->AddComponent<Text>();
    label->text = std::string(text);
    label->fontSize = size;
    label->color = color;
    label->alignment = alignment;
    label->outlineColor = {0.05f, 0.08f, 0.15f, 0.9f};
    label->outlineWidth = 3;
    return label;
}

class AdsStage final : public World::SystemBase {
public:
    explicit AdsStage(World& world) : world_(world) {
        world.AddHook(FramePhase::PreUpdate, [this] { Step(); });
    }

    /// Runs `fn` in the PreUpdate step of a later frame.
    void Post(std::function<void()> fn) { pending_.push_back({world_.time.frameCount, std::move(fn)}); }

    /// Shows or hides the banner strip.
    void SetBannerShown(bool on) {
        if (!on && !banner_) return;
        Build();
        banner_->SetActive(on);
    }

    bool fullScreenShowing() const { return showing_ != nullptr; }

    /// Puts a full-screen ad up; false when one is already showing.
    bool ShowFullScreen(FullScreenShow show) {
        if (showing_) return false;
        Build();
        showing_ = std::make_unique<FullScreenShow>(std::move(show));
        elapsed_ = 0;
        earned_ = false;
        const bool video = showing_->rewarded;
        message_->SetText(video ? "Watch to the end for your reward" : "New swords are waiting in the shop!");
        progress_->SetActive(video);
        countdown_->gameObject()->SetActive(video);
        fill_->fillAmount = 0;
        Refresh();
        fullScreen_->SetActive(true);
        return true;
    }

    /// Takes the full-screen ad down; its close event follows in the next frame.
    void CloseFullScreen() {
        if (!showing_) return;
        std::unique_ptr<FullScreenShow> closed = std::move(showing_);
        if (fullScreen_) fullScreen_->SetActive(false);
        Post(std::move(closed->onClosed));
    }

private:
    struct Pending {
        std::uint32_t postedInFrame = 0;
        std::function<void()> fn;
    };

    void Step() {
        if (!pending_.empty()) {
            // An answer may post another: it waits for the next frame like any other.
            std::vector<Pending> due, later;
            for (Pending& p : pending_) (p.postedInFrame < world_.time.frameCount ? due : later).push_back(std::move(p));
            pending_ = std::move(later);
            for (Pending& p : due) p.fn();
        }
        if (!showing_) return;
        // The back key closes a full-screen ad as its close button does (as on a phone, where
        // the ad's own screen takes the key).
        if (world_.input.backDown) {
            CloseFullScreen();
            return;
        }
        Tick(world_.time.unscaledDeltaTime);
    }

    void Tick(float dt) {
        elapsed_ += dt;
        if (!showing_->rewarded) {
            if (showing_->playsByItself && elapsed_ >= showing_->closeDelay) CloseFullScreen();
            return;
        }
        const float length = std::max(showing_->videoSeconds, 0.01f);
        if (!earned_ && elapsed_ >= length) {
            earned_ = true;
            Refresh();
            // The handler may show or close things; nothing of this stage is touched after it
            // except through `showing_`, checked again below.
            if (auto earned = showing_->onEarned) earned();
            return;
        }
        Refresh();
        if (earned_ && showing_ && showing_->playsByItself && elapsed_ >= length + showing_->closeDelay) CloseFullScreen();
    }

    void Refresh() {
        if (!showing_ || !showing_->rewarded) return;
        const float length = std::max(showing_->videoSeconds, 0.01f);
        fill_->fillAmount = Mathf::Clamp01(elapsed_ / length);
        if (earned_) {
            countdown_->SetText("Reward earned!");
        } else {
            const int left = static_cast<int>(std::ceil(length - elapsed_));
            countdown_->SetText("Reward in " + std::to_string(std::max(left, 1)));
        }
    }

    // Builds the canvas and both views once per world; they survive scene loads.
    void Build() {
        if (canvas_) return;
        GameObject* root = CreateGameObject("HouseAds");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>()->sortingOrder = LocalAds::kCanvasOrder;
        auto* scaler = root->AddComponent<CanvasScaler>();
        scaler->referenceResolution = {1080, 1920};
        scaler->matchWidthOrHeight = 0.5f;
        DontDestroyOnLoad(root);
        canvas_ = root;

        // Banner: a strip along the bottom edge.
        GameObject* banner = NewUi("HouseBanner", root, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150});
        AddImage(banner, "white", kNavy, true);
        GameObject* tag = NewUi("AdTag", banner, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {28, 0}, {84, 56});
        AddImage(tag, "panel_rounded", kGold);
        GameObject* tagText = NewUi("Label", tag, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        AddText(tagText, "AD", 34, kNavy)->outlineColor = Color::clear();
        GameObject* line = NewUi("BannerText", banner, {0, 0}, {1, 1}, {0.5f, 0.5f}, {20, 0}, {-300, 0});
        Text* lineText = AddText(line, "New heroes are waiting in the shop!", 42, Color::white(), TextAnchor::MiddleLeft);
        lineText->wrap = false;
        // Narrow phones (9:21) leave the line less room: it shrinks rather than run under the coin.
        lineText->bestFit = true;
        lineText->minSize = 28;
        lineText->maxSize = 42;
        GameObject* coin = NewUi("Coin", banner, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-32, 0}, {96, 96});
        AddImage(coin, "icon_coin", Color::white());
        banner->SetActive(false);
        banner_ = banner;

        // Full-screen ad: the house ad or the rewarded video.
        GameObject* full = NewUi("HouseFullScreen", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        AddImage(full, "white", kBackdrop, true);
        GameObject* fullTag = NewUi("AdTag", full, {0, 1}, {0, 1}, {0, 1}, {48, -64}, {110, 64});
        AddImage(fullTag, "panel_rounded", kGold);
        AddText(NewUi("Label", fullTag, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), "AD", 38, kNavy)->outlineColor =
            Color::clear();

        GameObject* close = NewUi("HouseAdClose", full, {1, 1}, {1, 1}, {1, 1}, {-40, -90}, {136, 136});
        AddImage(close, "circle", {1, 1, 1, 0.22f}, true);
        close->AddComponent<Button>()->onClick.AddListener([this] { CloseFullScreen(); });
        AddImage(NewCentred("Icon", close, {0, 0}, {72, 72}), "icon_close", Color::white());

        Text* title = AddText(NewCentred("Title", full, {0, 430}, {1000, 220}), "DRELK", 190, Color::white());
        title->outlineWidth = 6;
        AddText(NewCentred("Tagline", full, {0, 270}, {960, 90}), "Cut your way through", 62, kPale);
        GameObject* art = NewCentred("Art", full, {0, -40}, {420, 420});
        AddImage(art, "circle", kGreen);
        AddImage(NewCentred("Play", art, {16, 0}, {200, 200}), "icon_play", Color::white());
        // Narrower than the narrowest phone's canvas (9:21 is about 940 units wide).
        message_ = AddText(NewCentred("Message", full, {0, -380}, {860, 100}), "", 54, Color::white());
        message_->bestFit = true;
        message_->minSize = 34;
        message_->maxSize = 54;

        GameObject* progress = NewCentred("Progress", full, {0, -540}, {760, 48});
        AddImage(progress, "panel_rounded", kTrack)->type = ImageType::Sliced;
        GameObject* fill = NewUi("Fill", progress, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-12, -12});
        fill_ = AddImage(fill, "panel_rounded", kGreen);
        fill_->type = ImageType::Filled;
        fill_->fillMethod = FillMethod::Horizontal;
        progress_ = progress;
        countdown_ = AddText(NewCentred("Countdown", full, {0, -640}, {900, 90}), "", 56, kGold);
        full->SetActive(false);
        fullScreen_ = full;
    }

    World& world_;
    std::vector<Pending> pending_;
    std::unique_ptr<FullScreenShow> showing_;
    float elapsed_ = 0;
    bool earned_ = false;
    Ref<GameObject> canvas_, banner_, fullScreen_, progress_;
    Ref<Text> message_, countdown_;
    Ref<Image> fill_;
};

AdsStage* Stage() {
    World* world = World::Current();
    return world ? &world->System<AdsStage>() : nullptr;
}

// The stage if the current world has one (never makes it: a handle may go with its world).
AdsStage* ExistingStage() {
    World* world = World::Current();
    return world ? world->FindSystem<AdsStage>() : nullptr;
}

// Runs `fn` in a later frame of the current world (at once when there is none: nothing would
// ever run it otherwise).
void Later(std::function<void()> fn) {
    if (AdsStage* stage = Stage()) stage->Post(std::move(fn));
    else fn();
}

}  // namespace

// --- the provider's shared state ---------------------------------------------------------------------

struct LocalAds::Core {
    Options options;
    RequestConfiguration configuration;

    // --- the daily video cap (stored values are outside input: any int is healed here) ---
    static int Today() {
        const std::int64_t ms = Clock::NowMs();
        return static_cast<int>((ms >= 0 ? ms : ms - 86399999) / 86400000);
    }
    // Videos paid today; a count from another day (or a negative one) is none.
    static int PaidToday() {
        SettingsStore& settings = Settings();
        const int day = settings.GetInt(kVideoDayKey);
        const int today = Today();
        // A day ahead of the clock means the clock was set back: its count stands for today.
        if (day < today) return 0;
        return std::max(settings.GetInt(kVideoCountKey), 0);
    }
    bool CapReached() const { return PaidToday() >= options.videosPerDay; }
    static void CountPaid() {
        SettingsStore& settings = Settings();
        const int paid = PaidToday();
        const int count = paid < INT_MAX ? paid + 1 : paid;
        settings.Transaction([&] { return settings.SetInt(kVideoDayKey, Today()) && settings.SetInt(kVideoCountKey, count); });
    }
    // Live banners (not owned: each removes itself when destroyed), to decide the strip.
    std::vector<const BannerView*> banners;

    void RefreshBanner() const {
        bool shown = false;
        for (const BannerView* b : banners) shown = shown || (b->IsLoaded() && b->IsVisible());
        if (AdsStage* stage = shown ? Stage() : ExistingStage()) stage->SetBannerShown(shown);
    }
};

namespace {

// --- handles -------------------------------------------------------------------------------------------

// Answers a load the way the mode says, in a later frame, if the handle still lives then.
// `onLoaded` runs before the handle's event (the banner updates its strip there).
template <class H>
void AnswerLoad(LocalAds::Mode mode, H* handle, const std::shared_ptr<bool>& alive) {
    if (mode == LocalAds::Mode::None) return;
    Later([mode, handle, alive] {
        if (!*alive) return;
        if (mode == LocalAds::Mode::Ready) {
            handle->MarkLoaded();
            handle->OnAdLoaded.Invoke();  // last: the handler may destroy the handle
        } else {
            handle->OnAdFailedToLoad.Invoke(AdError{LocalAds::kNoFillCode, "No fill"});
        }
    });
}

class LocalBanner final : public BannerView {
public:
    LocalBanner(std::shared_ptr<LocalAds::Core> core, std::string_view id) : core_(std::move(core)), id_(id) {
        core_->banners.push_back(this);
    }
    ~LocalBanner() override {
        *alive_ = false;
        std::erase(core_->banners, this);
        core_->RefreshBanner();
    }
    void LoadAd(const AdRequest&) override { AnswerLoad(core_->options.mode, this, alive_); }
    void Show() override {
        visible_ = true;
        core_->RefreshBanner();
    }
    void Hide() override {
        visible_ = false;
        core_->RefreshBanner();
    }
    bool IsLoaded() const override { return loaded_; }
    bool IsVisible() const override { return visible_; }
    const std::string& adUnitId() const override { return id_; }
    void MarkLoaded() {
        loaded_ = true;
        core_->RefreshBanner();
    }

private:
    std::shared_ptr<LocalAds::Core> core_;
    std::string id_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loaded_ = false, visible_ = false;
};

// The two full-screen kinds differ only in the reward.
template <class Base, bool kRewarded>
class LocalFullScreen final : public Base {
public:
    LocalFullScreen(std::shared_ptr<LocalAds::Core> core, std::string_view id) : core_(std::move(core)), id_(id) {}
    ~LocalFullScreen() override { *alive_ = false; }
    void LoadAd(const AdRequest&) override {
        if constexpr (kRewarded) {
            if (core_->options.mode == LocalAds::Mode::Ready && core_->CapReached()) {
                // Today's videos are all paid: no fill, as a network says past its cap.
                AnswerLoad(LocalAds::Mode::Fail, this, alive_);
                return;
            }
        }
        AnswerLoad(core_->options.mode, this, alive_);
    }
    bool IsLoaded() const override { return loaded_; }
    void Show() override {
        AdsStage* stage = Stage();
        if (!loaded_ || !stage) return;
        const LocalAds::Options& o = core_->options;
        FullScreenShow show;
        show.rewarded = kRewarded;
        show.videoSeconds = o.videoSeconds;
        show.playsByItself = o.playsByItself;
        show.closeDelay = o.closeDelay;
        const std::shared_ptr<bool> alive = alive_;
        LocalFullScreen* self = this;
        if constexpr (kRewarded) {
            show.onEarned = [alive, self] {
                LocalAds::Core::CountPaid();
                if (*alive) self->OnUserEarnedReward.Invoke(AdReward{"coins", 1});
            };
        }
        show.onClosed = [alive, self] {
            if (*alive) self->OnAdClosed.Invoke();
        };
        if (stage->ShowFullScreen(std::move(show))) loaded_ = false;  // a shown ad is used up
    }
    const std::string& adUnitId() const override { return id_; }
    void MarkLoaded() { loaded_ = true; }

private:
    std::shared_ptr<LocalAds::Core> core_;
    std::string id_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loaded_ = false;
};

}  // namespace

// --- the provider ----------------------------------------------------------------------------------------

bool LocalAds::ParseMode(std::string_view text, Mode& mode) {
    if (text == "ready") mode = Mode::Ready;
    else if (text == "none") mode = Mode::None;
    else if (text == "fail") mode = Mode::Fail;
    else return false;
    return true;
}

LocalAds::LocalAds(Options options) : core_(std::make_shared<Core>()) {
    if (options.videoSeconds < 0) options.videoSeconds = static_cast<float>(Config::GetNumber("ads.houseVideoSeconds", 5));
    if (options.videosPerDay < 0) options.videosPerDay = std::max(Config::GetInt("ads.houseVideosPerDay", kDefaultVideosPerDay), 0);
    core_->options = options;
}

LocalAds::~LocalAds() {
    if (&Ads::sdk() == this) Ads::SetSdk(nullptr);
}

void LocalAds::Install() { Ads::SetSdk(this); }

const LocalAds::Options& LocalAds::options() const { return core_->options; }

const RequestConfiguration& LocalAds::requestConfiguration() const { return core_->configuration; }

void LocalAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    core_->configuration = configuration;
}

void LocalAds::Initialize(std::function<void(const AdInitializationStatus&)> onComplete) {
    if (!onComplete) return;
    Later([done = std::move(onComplete)] { done(AdInitializationStatus{true, "house ads"}); });
}

std::unique_ptr<BannerView> LocalAds::CreateBanner(std::string_view adUnitId, AdSize, AdPosition) {
    // House banners always sit along the bottom edge, at the standard height.
    return std::make_unique<LocalBanner>(core_, adUnitId);
}

std::unique_ptr<InterstitialAd> LocalAds::CreateInterstitial(std::string_view adUnitId) {
    return std::make_unique<LocalFullScreen<InterstitialAd, false>>(core_, adUnitId);
}

std::unique_ptr<RewardedAd> LocalAds::CreateRewarded(std::string_view adUnitId) {
    return std::make_unique<LocalFullScreen<RewardedAd, true>>(core_, adUnitId);
}

}  // namespace drelk
