#pragma once
// The local push provider: platform/push.h on one device, without a push server.
//
// It keeps this device's external user id and delivers every accepted post addressed to that
// id back to the received handler, as a notification that arrived while the game is in the
// foreground; so a device can notify itself. Posts to other ids are accepted and go nowhere.
// A post is accepted when set-up has finished and it has a non-empty "contents" table and a
// non-empty "include_external_user_ids" list; an optional "data" table becomes the delivered
// notification's additional data, and its text is contents["en"] (else the first entry).
// Answers and deliveries come one frame later (native_deferred.h). Every accepted post is also
// appended as one JSON line to the log file when one is given:
//   {"to":["u1"],"contents":{"en":"Hi"},"data":{"gift":"50"}}
//
// The app installs it for the run:
//   LocalPushSdk push(dataDir + "/push.jsonl");
//   push.Install();          // uninstalls itself when destroyed
#include <memory>
#include <string>
#include <string_view>

#include "platform/push.h"

namespace drelk {

class LocalPushSdk final : public PushSdk {
public:
    /// `logPath` empty: posts are not written anywhere.
    explicit LocalPushSdk(std::string logPath = "");
    ~LocalPushSdk() override;
    LocalPushSdk(const LocalPushSdk&) = delete;
    LocalPushSdk& operator=(const LocalPushSdk&) = delete;

    void Install();

    /// A notification arriving from outside (tools, scripts): delivered to the received handler
    /// on the next frame, once set-up has finished (dropped before).
    void Receive(PushPayload payload);
    /// The player opening a notification: delivered to the opened handler on the next frame.
    void Open(PushPayload payload, std::string actionId = "");

    const std::string& externalUserId() const { return externalUserId_; }
    const std::string& appId() const { return appId_; }
    bool initialized() const { return initialized_; }
    PushInFocusDisplay inFocusDisplay() const { return inFocus_; }

    void StartInit(std::string_view appId, std::string_view senderProjectNumber) override;
    void HandleNotificationReceived(ReceivedHandler handler) override;
    void HandleNotificationOpened(OpenedHandler handler) override;
    void EndInit() override;
    void SetInFocusDisplaying(PushInFocusDisplay display) override;
    void SetExternalUserId(std::string_view userId) override;
    void PostNotification(const PushNotificationMap& notification, ResponseHandler onSuccess,
                          ResponseHandler onFailure) override;

private:
    void Write(const std::string& line);

    std::string logPath_;
    std::string appId_;
    std::string externalUserId_;
    bool initialized_ = false;
    PushInFocusDisplay inFocus_ = PushInFocusDisplay::InAppAlert;
    ReceivedHandler received_;
    OpenedHandler opened_;
    int nextId_ = 1;
    // Deferred deliveries hold this weakly: one still pending when the provider goes is dropped.
    std::shared_ptr<LocalPushSdk*> self_ = std::make_shared<LocalPushSdk*>(this);
};

}  // namespace drelk
