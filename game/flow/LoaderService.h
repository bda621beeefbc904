#pragma once
// A busy overlay shown while the store works.
//
// The overlay swallows every touch, so it must never outlive the purchase that raised it: the
// store takes it down when the purchase ends, with `Fail` when the purchase could not even start
// (the store is not there), and the overlay gives up by itself after `timeout` seconds of real
// time (a store that never answers). Giving up shows `failedMessage` for `messageTime` seconds.
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class LoaderService : public Component {
    DRELK_COMPONENT(LoaderService, Component)
public:
    /// The first one created, while it is alive.
    static LoaderService* Instance() { return instance_.get(); }

    /// The overlay's object.
    Ref<GameObject> loader;
    /// What the player sees when a purchase failed without an answer (optional; content).
    Ref<GameObject> failedMessage;
    /// Longest time the overlay stays up, in seconds of real time (time scale ignored): long
    /// enough for a player to answer the store's own purchase screen, short enough that a store
    /// that never answers does not lock the game.
    float timeout = 20;
    /// How long the failure message stays, in seconds of real time.
    float messageTime = 3;

    void Awake() override;
    /// Counts the overlay's and the message's time.
    void Update() override;
    /// Activates the overlay (and restarts its time).
    void Show();
    /// Deactivates the overlay.
    void Hide();
    /// When the overlay is up: takes it down and shows the failure message. Nothing otherwise,
    /// so a store that reports a failure nobody waited for shows nothing.
    void Fail();
    /// True while the overlay is up.
    bool IsShowing() const { return loader && loader->activeSelf(); }
    /// True while the failure message is shown.
    bool IsMessageShowing() const { return failedMessage && failedMessage->activeSelf(); }

    static void Describe(TypeBuilder<LoaderService>& t) {
        t.Field("loader", &LoaderService::loader)
            .Field("failedMessage", &LoaderService::failedMessage)
            .Field("timeout", &LoaderService::timeout)
            .Field("messageTime", &LoaderService::messageTime)
            .Op("Show", &LoaderService::Show)
            .Op("Hide", &LoaderService::Hide)
            .Op("Fail", &LoaderService::Fail);
    }

private:
    static inline GameStatic<Ref<LoaderService>> instance_;
    float shownFor_ = 0;
    float messageFor_ = 0;
};

}  // namespace drelk
