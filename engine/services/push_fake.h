#pragma once
// A push SDK for tests: records the set-up and every post, and lets the test deliver
// notifications and answer posts. While a FakePushSdk lives it is the installed provider.
//
//   FakePushSdk push;
//   ... the game starts ...
//   push.Arrive({.body = "Hi", .additionalData = {{"gift", "50"}}});
//   push.posts[0].onSuccess({});
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/push.h"

namespace drelk {

class FakePushSdk final : public PushSdk {
public:
    FakePushSdk() : previous_(Push::SetSdk(this)) {}
    ~FakePushSdk() override { Push::SetSdk(previous_); }
    FakePushSdk(const FakePushSdk&) = delete;
    FakePushSdk& operator=(const FakePushSdk&) = delete;

    struct Post {
        PushNotificationMap notification;
        ResponseHandler onSuccess, onFailure;
    };

    /// Set-up calls in order: "start", "received", "opened", "end", "focus".
    std::vector<std::string> setUp;
    std::string appId, senderProjectNumber, externalUserId;
    PushInFocusDisplay inFocus = PushInFocusDisplay::InAppAlert;
    ReceivedHandler received;
    OpenedHandler opened;
    std::vector<Post> posts;

    /// A notification arriving now (to the received handler, if one is set).
    void Arrive(PushPayload payload) {
        if (!received) return;
        PushNotificationInfo info;
        info.payload = std::move(payload);
        info.isAppInFocus = true;
        received(info);
    }
    /// The player opening a notification now.
    void OpenNotification(PushPayload payload) {
        if (!opened) return;
        PushOpenedResult r;
        r.notification.payload = std::move(payload);
        opened(r);
    }

    void StartInit(std::string_view id, std::string_view sender) override {
        setUp.push_back("start");
        appId = std::string(id);
        senderProjectNumber = std::string(sender);
    }
    void HandleNotificationReceived(ReceivedHandler h) override {
        setUp.push_back("received");
        received = std::move(h);
    }
    void HandleNotificationOpened(OpenedHandler h) override {
        setUp.push_back("opened");
        opened = std::move(h);
    }
    void EndInit() override { setUp.push_back("end"); }
    void SetInFocusDisplaying(PushInFocusDisplay d) override {
        setUp.push_back("focus");
        inFocus = d;
    }
    void SetExternalUserId(std::string_view id) override { externalUserId = std::string(id); }
    void PostNotification(const PushNotificationMap& n, ResponseHandler ok, ResponseHandler fail) override {
        posts.push_back({n, std::move(ok), std::move(fail)});
    }

private:
    PushSdk* previous_;
};

}  // namespace drelk
