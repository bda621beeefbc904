#pragma once
/// The push-notification SDK: registration of this app, notifications that arrive or that the
/// player opens, this device's external user id, and posting a notification to other players.
///
/// Set-up order, as the SDK wants it: `StartInit(appId, senderProjectNumber)`, the two handlers,
/// `EndInit()`, then options such as `SetInFocusDisplaying`. Handlers run on the main thread,
/// when the SDK delivers (never inside the call that set them).
///
/// The app installs a provider (`Push::SetSdk`); until then the accessor gives one that
/// delivers nothing and fails every post (at once). Main thread only.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace drelk {

/// Extra key-value data a notification carries. Values are text; numbers and bools sent by a
/// server arrive as their JSON text.
using PushAdditionalData = std::map<std::string, std::string>;

/// What a notification says.
struct PushPayload {
    std::string notificationId;
    std::string title;
    std::string body;                   ///< the message text
    PushAdditionalData additionalData;  ///< empty when it carries none
};

/// A notification as the SDK hands it to the received handler.
struct PushNotificationInfo {
    PushPayload payload;
    bool isAppInFocus = false;  ///< it arrived while the game was in the foreground
};

/// What the opened handler gets when the player taps a notification.
struct PushOpenedResult {
    PushNotificationInfo notification;
    std::string actionId;  ///< the button tapped, empty for the notification itself
};

/// How a notification that arrives while the game is in the foreground is shown by the system.
enum class PushInFocusDisplay { None, InAppAlert, Notification };

/// One value of a notification map: a text table (such as language code → text) or a list of
/// texts (such as external user ids).
using PushMapValue = std::variant<std::map<std::string, std::string>, std::vector<std::string>>;
/// A notification to post: "contents" (language code → text) and who gets it
/// ("include_external_user_ids", a list), as the SDK's servers name them.
using PushNotificationMap = std::map<std::string, PushMapValue>;
/// The SDK's answer to a post (not inspected by the game).
using PushResponseMap = std::map<std::string, std::string>;

class PushSdk {
public:
    virtual ~PushSdk() = default;

    using ReceivedHandler = std::function<void(const PushNotificationInfo&)>;
    using OpenedHandler = std::function<void(const PushOpenedResult&)>;
    using ResponseHandler = std::function<void(const PushResponseMap&)>;

    /// Begins set-up for application `appId`; `senderProjectNumber` may be empty (none).
    virtual void StartInit(std::string_view appId, std::string_view senderProjectNumber) = 0;
    /// The handler for every notification that arrives (replaces an earlier one).
    virtual void HandleNotificationReceived(ReceivedHandler handler) = 0;
    /// The handler for every notification the player opens (replaces an earlier one).
    virtual void HandleNotificationOpened(OpenedHandler handler) = 0;
    /// Finishes set-up; notifications are delivered from then on.
    virtual void EndInit() = 0;
    virtual void SetInFocusDisplaying(PushInFocusDisplay display) = 0;
    /// Names this device for posts addressed by external user id.
    virtual void SetExternalUserId(std::string_view userId) = 0;
    /// Posts `notification`; exactly one of the handlers runs once, later (either may be empty).
    virtual void PostNotification(const PushNotificationMap& notification, ResponseHandler onSuccess,
                                  ResponseHandler onFailure) = 0;
};

namespace Push {
/// The installed provider, or the one that does nothing (see above).
PushSdk& sdk();
/// Installs `s` (not owned; nullptr: the do-nothing one); returns the one it replaces (nullptr
/// when that was the do-nothing one).
PushSdk* SetSdk(PushSdk* s);
}  // namespace Push

}  // namespace drelk
