#pragma once
// Push notifications: registers the app with the push SDK when the game scene starts, turns
// arrived and opened notifications that carry additional data into one static event, and sends
// notifications to another player by external user id, through the SDK or by an HTTP POST to
// the maker's endpoint (config "push.endpoint", an https:// host; the path is fixed).
//
//   PushNotification::OnNotificationRecieved().Subscribe([](const PushAdditionalData& d, const std::string& m) { ... });
//   StartSequence(PushNotification::SendNotification(userId, "gift", "50", "A gift for you!", [](bool ok) { ... }));
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/http.h"
#include "platform/push.h"

namespace drelk {

/// The record posted to the maker's endpoint, fields in this order, all strings.
struct PostNVM {
    std::string buildId;  ///< the app's package identifier
    std::string userId;   ///< the receiver's external user id
    std::string key;
    std::string value;
    std::string message;  ///< the notification text

    void WriteJson(JsonWriter& w) const {
        w.Field("buildId", buildId).Field("userId", userId).Field("key", key).Field("value", value).Field("message", message);
    }
};

class PushNotification : public Component {
    DRELK_COMPONENT(PushNotification, Component)
public:
    static constexpr std::string_view kEndpointPath = "/PushNotification/send";

    /// The push SDK's application id (content).
    std::string appId;

    /// Raised for every arrived or opened notification that carries additional data, with
    /// that data and the notification's text.
    static Event<PushAdditionalData, std::string>& OnNotificationRecieved();

    /// Takes Instance when none is alive.
    void Awake() override;
    /// Calls Init.
    void Start() override;

    /// Starts the SDK with `appId` (no sender project number), sets both handlers, finishes
    /// set-up and keeps arrivals in the foreground away from the system's display.
    static void Init();
    static void HandleNotificationReceived(const PushNotificationInfo& notification);
    static void HandleNotificationOpened(const PushOpenedResult& result);
    /// This device's external user id.
    static void SetUserId(std::string_view userId);
    /// Posts `content` (language code → text) to `userId` alone through the SDK; `success`
    /// hears true or false once (may be empty).
    static void SendNotification(std::string_view userId, const std::map<std::string, std::string>& content,
                                 std::function<void(bool)> success);
    /// The POST to the maker's endpoint as a sequence the caller starts; `response` hears true
    /// or false once, on the main thread. Failures also write the request's error text to the
    /// log. No retries.
    static Sequence SendNotification(std::string userId, std::string key, std::string value, std::string message,
                                     std::function<void(bool)> response);
    /// The endpoint's full address: config "push.endpoint" and the path.
    static std::string EndpointUrl();

    static void Describe(TypeBuilder<PushNotification>& t);

private:
    static inline GameStatic<Ref<PushNotification>> instance_;
};

}  // namespace drelk
