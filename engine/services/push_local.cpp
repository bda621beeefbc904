// The local push provider (push_local.h).
#include "engine/services/push_local.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/data_files.h"
#include "engine/services/service_calls.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {
// Null both when the key is missing and when it holds another type, so callers need one check. The
// pointer leads into the map and is good only while the map lives.
const std::map<std::string, std::string>* TableOf(const PushNotificationMap& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? nullptr : std::get_if<std::map<std::string, std::string>>(&it->second);
}
// Works as TableOf does, for a list of strings.
const std::vector<std::string>* ListOf(const PushNotificationMap& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? nullptr : std::get_if<std::vector<std::string>>(&it->second);
}
}  // namespace

LocalPushSdk::LocalPushSdk(std::string logPath) : logPath_(std::move(logPath)) {}

LocalPushSdk::~LocalPushSdk() {
    // Only takes itself out; a provider installed after this one stays.
    if (&Push::sdk() == this) Push::SetSdk(nullptr);
}

void LocalPushSdk::Install() { Push::SetSdk(this); }

// Set-up begins again: until EndInit, posts are refused and a notification whose turn comes is
// dropped.
void LocalPushSdk::StartInit(std::string_view appId, std::string_view) {
    appId_ = std::string(appId);
    initialized_ = false;
}
void LocalPushSdk::HandleNotificationReceived(ReceivedHandler handler) { received_ = std::move(handler); }
void LocalPushSdk::HandleNotificationOpened(OpenedHandler handler) { opened_ = std::move(handler); }
void LocalPushSdk::EndInit() { initialized_ = true; }
void LocalPushSdk::SetInFocusDisplaying(PushInFocusDisplay display) { inFocus_ = display; }
void LocalPushSdk::SetExternalUserId(std::string_view userId) { externalUserId_ = std::string(userId); }

// The checks are made when the deferred call runs, not here, so a handler set or an EndInit made
// in between still counts. A notification that finds no handler is dropped, not kept.
void LocalPushSdk::Receive(PushPayload payload) {
    // The weak pointer expires with this object, so a call still waiting then does nothing.
    ServiceCalls::Later([weak = std::weak_ptr<LocalPushSdk*>(self_), payload = std::move(payload)] {
        const auto self = weak.lock();
        if (!self || !(*self)->initialized_ || !(*self)->received_) return;
        PushNotificationInfo info;
        info.payload = payload;
        info.isAppInFocus = true;
        // Called through a copy, because the handler may install another one and so replace the
        // stored function while it runs.
        const ReceivedHandler handler = (*self)->received_;
        handler(info);
    });
}

// Follows the same path as Receive, with the opened handler and the chosen action's id.
void LocalPushSdk::Open(PushPayload payload, std::string actionId) {
    ServiceCalls::Later([weak = std::weak_ptr<LocalPushSdk*>(self_), payload = std::move(payload),
                         actionId = std::move(actionId)] {
        const auto self = weak.lock();
        if (!self || !(*self)->initialized_ || !(*self)->opened_) return;
        PushOpenedResult result;
        result.notification.payload = payload;
        result.actionId = actionId;
        const OpenedHandler handler = (*self)->opened_;
        handler(result);
    });
}

// Checks the post, logs it, answers it and, if the current user is a recipient, delivers it back
// to this game. The first problem found is the one reported: an empty post before EndInit fails
// with "push: not initialised".
void LocalPushSdk::PostNotification(const PushNotificationMap& notification, ResponseHandler onSuccess,
                                    ResponseHandler onFailure) {
    const auto* contents = TableOf(notification, "contents");
    const auto* to = ListOf(notification, "include_external_user_ids");
    const char* problem = !initialized_                 ? "push: not initialised"
                          : !contents || contents->empty() ? "push: no contents"
                          : !to || to->empty()             ? "push: no recipients"
                                                           : nullptr;
    // A refused post is neither logged nor numbered, and its failure arrives later, as a success
    // would.
    if (problem) {
        ServiceCalls::Later([onFailure = std::move(onFailure), why = std::string(problem)] {
            if (onFailure) onFailure({{"errors", why}});
        });
        return;
    }

    PushPayload payload;
    payload.notificationId = std::to_string(nextId_++);
    // Without English text the first key in map order is used: "de" when there are "fr" and "de".
    // The check above ensures there is at least one.
    const auto en = contents->find("en");
    payload.body = en != contents->end() ? en->second : contents->begin()->second;
    if (const auto* data = TableOf(notification, "data")) payload.additionalData = *data;

    // The ordered type keeps the keys as inserted, and dump without an indent gives a single line,
    // so one post is one line of the log.
    nlohmann::ordered_json line;
    line["to"] = *to;
    line["contents"] = *contents;
    if (!payload.additionalData.empty()) line["data"] = payload.additionalData;
    Write(line.dump());

    bool toSelf = false;
    // An empty user id matches nobody. A user listed twice still gets one notification, though
    // recipients in the answer counts both.
    for (const std::string& id : *to) toSelf = toSelf || (!externalUserId_.empty() && id == externalUserId_);
    // Takes the id out before the payload is moved into Receive below.
    const PushResponseMap answer = {{"id", payload.notificationId}, {"recipients", std::to_string(to->size())}};
    ServiceCalls::Later([onSuccess = std::move(onSuccess), answer] {
        if (onSuccess) onSuccess(answer);
    });
    if (toSelf) Receive(std::move(payload));
}

void LocalPushSdk::Write(const std::string& line) {
    if (logPath_.empty()) return;
    // Never through a link planted at its name, and whole lines only (see data_files.h).
    std::uint64_t size = 0;
    std::string why;
    const int fd = DataFiles::OpenForAppend(logPath_, size, why);
    if (fd < 0 || !DataFiles::WriteAll(fd, line + "\n", why)) {
        if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) why += "; the line may be torn";
        Debug::LogWarning("push: cannot write " + logPath_ + " (" + why + ")");
    }
    DataFiles::Close(fd);
}

}  // namespace drelk
