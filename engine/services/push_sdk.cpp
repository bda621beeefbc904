// The push accessor (platform/push.h) and its do-nothing default.
#include "platform/push.h"

namespace drelk {

namespace {

class NoPushSdk final : public PushSdk {
public:
    void StartInit(std::string_view, std::string_view) override {}
    void HandleNotificationReceived(ReceivedHandler) override {}
    void HandleNotificationOpened(OpenedHandler) override {}
    void EndInit() override {}
    void SetInFocusDisplaying(PushInFocusDisplay) override {}
    void SetExternalUserId(std::string_view) override {}
    void PostNotification(const PushNotificationMap&, ResponseHandler, ResponseHandler onFailure) override {
        // Answers at once, inside the call, so a caller waiting for a result still gets one; an
        // empty handler is skipped.
        if (onFailure) onFailure({{"errors", "no push service"}});
    }
};

NoPushSdk gNoSdk;
PushSdk* gSdk = nullptr;  // not owned

}  // namespace

namespace Push {
PushSdk& sdk() { return gSdk ? *gSdk : gNoSdk; }
// Null brings back the do-nothing default. Returning the previous pointer lets an installer
// restore it; the object passed in must outlive its registration.
PushSdk* SetSdk(PushSdk* s) {
    PushSdk* previous = gSdk;
    gSdk = s;
    return previous;
}
}  // namespace Push

}  // namespace drelk
