/*
 * Connects the push SDK to the game in both directions. Start hands the SDK the app id and two
 * static handlers, which both feed one event. For sending, one SendNotification overload posts
 * through the SDK to a user id, and the other is a coroutine that posts a JSON record to the
 * configured endpoint; each reports success or failure to an optional callback. Awake has to
 * register the instance before Init runs, because the app id is read from it.
 */
#include "game/services/PushNotification.h"

#include <memory>
#include <utility>
#include <vector>

#include "game/foundation/GameStatic.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk {

void PushNotification::Describe(TypeBuilder<PushNotification>& t) { t.Field("appId", &PushNotification::appId); }

Event<PushAdditionalData, std::string>& PushNotification::OnNotificationRecieved() {
    static GameStatic<Event<PushAdditionalData, std::string>> e;
    return e;
}

void PushNotification::Awake() {
    if (!instance_) instance_ = this;
}

void PushNotification::Start() { Init(); }

void PushNotification::Init() {
    PushSdk& sdk = Push::sdk();
    // The id comes from the registered instance, which need not be the component whose Start is
    // running; with none alive an empty id is passed.
    const PushNotification* self = instance_.get();
    sdk.StartInit(self ? self->appId : std::string(), "");
    sdk.HandleNotificationReceived(&PushNotification::HandleNotificationReceived);
    sdk.HandleNotificationOpened(&PushNotification::HandleNotificationOpened);
    sdk.EndInit();
    // In the foreground a notification only reaches the game, the system shows nothing.
    sdk.SetInFocusDisplaying(PushInFocusDisplay::None);
}

void PushNotification::HandleNotificationReceived(const PushNotificationInfo& notification) {
    const PushPayload& payload = notification.payload;
    // A notification with a body but no additional data raises nothing, even when there are
    // subscribers.
    if (!payload.additionalData.empty() && OnNotificationRecieved().subscriberCount() > 0)
        OnNotificationRecieved().Invoke(payload.additionalData, payload.body);
}

void PushNotification::HandleNotificationOpened(const PushOpenedResult& result) {
    // Opening takes the same path as arriving, so subscribers cannot tell the two apart.
    HandleNotificationReceived(result.notification);
}

void PushNotification::SetUserId(std::string_view userId) { Push::sdk().SetExternalUserId(userId); }

void PushNotification::SendNotification(std::string_view userId, const std::map<std::string, std::string>& content,
                                        std::function<void(bool)> success) {
    PushNotificationMap notification;
    notification["contents"] = content;
    // The recipients are a list even for a single user, hence the vector with one element.
    notification["include_external_user_ids"] = std::vector<std::string>{std::string(userId)};
    // One callback object for both answers; the SDK runs exactly one of them.
    auto done = std::make_shared<std::function<void(bool)>>(std::move(success));
    Push::sdk().PostNotification(
        notification,
        [done](const PushResponseMap&) {
            if (*done) (*done)(true);
        },
        [done](const PushResponseMap&) {
            if (*done) (*done)(false);
        });
}

std::string PushNotification::EndpointUrl() {
    // Trailing slashes are cut before the path is appended, so "host//" becomes "host"; an empty
    // setting leaves the path alone.
    std::string host = Config::GetString("push.endpoint");
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + std::string(kEndpointPath);
}

// The strings are taken by value because they must live in the coroutine's frame; views or
// references could dangle by the time the body runs.
Sequence PushNotification::SendNotification(std::string userId, std::string key, std::string value,
                                            std::string message, std::function<void(bool)> response) {
    // Filled by position, and the four moved arguments are all strings, so a swapped pair would
    // still compile.
    PostNVM record{Application::identifier(), std::move(userId), std::move(key), std::move(value), std::move(message)};
    HttpRequest request;
    request.method = "POST";
    request.url = EndpointUrl();
    request.headers = {{"Content-Type", "application/json"}};
    request.body = Json::ToJson(record);

    const HttpOperationPtr op = Http::client().Send(std::move(request));
    // A named wait: a lambda inside a temporary in the co_await expression is not safe with
    // every compiler we build with.
    WaitUntil done{[op] { return op->isDone(); }};
    // Suspends until the request has finished, successfully or not; the response is read only
    // after that.
    co_await std::move(done);

    // The reference points into the operation, which the local op keeps alive until the end.
    const HttpResponse& r = op->response();
    if (!r.succeeded()) {
        Debug::Log(r.error);
        if (response) response(false);
    } else if (response) {
        response(true);
    }
}

}  // namespace drelk
