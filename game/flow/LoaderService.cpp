/*
 * Runs two separate countdowns in unscaled time, one for the overlay and one for the failure
 * message; an overlay that times out goes through Fail, which starts the second.
 */
#include "game/flow/LoaderService.h"

#include "platform/engine.h"

namespace drelk {

void LoaderService::Awake() {
    if (!instance_) instance_ = this;
}

void LoaderService::Update() {
    const float dt = Time::unscaledDeltaTime();
    if (IsShowing()) {
        shownFor_ += dt;
        if (shownFor_ >= timeout) {
            Debug::LogWarning("LoaderService: no answer from the store; the overlay gives up");
            Fail();
        }
    }
    if (IsMessageShowing()) {
        messageFor_ += dt;
        if (messageFor_ >= messageTime) failedMessage->SetActive(false);
    }
}

void LoaderService::Show() {
    shownFor_ = 0;
    if (loader) loader->SetActive(true);
}

void LoaderService::Hide() {
    if (loader) loader->SetActive(false);
}

void LoaderService::Fail() {
    if (!IsShowing()) return;
    Hide();
    if (failedMessage) {
        // A failure while an earlier message is still up starts its time over.
        messageFor_ = 0;
        failedMessage->SetActive(true);
    }
}

}  // namespace drelk
