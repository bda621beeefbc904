/*
 * Runs a timed offer: enabling it starts a countdown, which ends in onClosed unless Click or Close
 * stops it first. Click asks the ad service for a video and reports the outcome through one of two
 * events.
 */
#include "game/screens/UIVideoOffer.h"

#include "game/audio/SoundManager.h"
#include "game/services/AdService.h"
#include "platform/engine.h"

namespace drelk {

void UIVideoOffer::Describe(TypeBuilder<UIVideoOffer>& t) {
    t.Op("OpenPanel", &UIVideoOffer::OpenPanel)
        .Op("ClosePanel", &UIVideoOffer::ClosePanel)
        .Field("fillImage", &UIVideoOffer::fillImage)
        .Field("skipButton", &UIVideoOffer::skipButton)
        .Field("onVideoStarted", &UIVideoOffer::onVideoStarted)
        .Field("onVideoFinished", &UIVideoOffer::onVideoFinished)
        .Field("onVideoNotFinished", &UIVideoOffer::onVideoNotFinished)
        .Field("onClosed", &UIVideoOffer::onClosed)
        .Op("Click", &UIVideoOffer::Click)
        .Op("Close", &UIVideoOffer::Close);
}

void UIVideoOffer::OnEnable() {
    // Despite its name, this is the fraction of time left, from 1 down to 0, and not a frame time.
    deltaTime = 1;
    isRunning = true;
    if (skipButton) skipButton->SetActive(false);
}

void UIVideoOffer::Update() {
    if (!isRunning) return;
    if (deltaTime > 0) {
        deltaTime -= kDrainPerSecond * Time::deltaTime();
        if (deltaTime < kSkipBelow && skipButton) skipButton->SetActive(true);
        if (fillImage) fillImage->SetFillAmount(deltaTime);
        return;
    }
    // Cleared before the event, so a listener that enables the panel again keeps its new
    // countdown.
    isRunning = false;
    onClosed.Invoke();
}

void UIVideoOffer::Click() {
    // Stops the countdown first, so it can't raise onClosed while the video plays.
    isRunning = false;
    onVideoStarted.Invoke();
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->button.get());
    AdService* ads = AdService::Instance();
    if (!ads) return;
    const Ref<UIVideoOffer> self = this;
    ads->ShowVideoAd([self](bool rewarded) {
        if (!self) return;  // the panel went with its scene while the video played
        if (rewarded) self->onVideoFinished.Invoke();
        else self->onVideoNotFinished.Invoke();
    });
}

void UIVideoOffer::Close() {
    isRunning = false;
    onClosed.Invoke();
}

}  // namespace drelk
