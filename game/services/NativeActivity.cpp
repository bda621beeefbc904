/*
 * Turns permission queries and requests into static calls on the plugin's class, all made through
 * CallPermission. The two queries reduce the result to a bool at once, while a request only starts
 * the question. Its answer comes back later through a handler on the kept scene object, which
 * passes it on as a static event.
 */
#include "game/services/NativeActivity.h"

#include <iterator>
#include <memory>

#include "game/foundation/GameStatic.h"
#include "platform/engine.h"
#include "platform/native_plugin.h"

namespace drelk {

namespace {
// Indexed by the enumerator's value, so the order must match AndroidPermission: CAMERA is 5 and
// picks the sixth name. Two swapped entries would ask about the wrong permission.
constexpr const char* kPermissionNames[] = {
    "ACCESS_COARSE_LOCATION", "ACCESS_FINE_LOCATION", "ADD_VOICEMAIL",  "BODY_SENSORS",     "CALL_PHONE",
    "CAMERA",                 "GET_ACCOUNTS",         "PROCESS_OUTGOING_CALLS", "READ_CALENDAR", "READ_CALL_LOG",
    "READ_CONTACTS",          "READ_EXTERNAL_STORAGE", "READ_PHONE_STATE", "READ_SMS",       "RECEIVE_MMS",
    "RECEIVE_SMS",            "RECEIVE_WAP_PUSH",     "RECORD_AUDIO",   "SEND_SMS",         "USE_SIP",
    "WRITE_CALENDAR",         "WRITE_CALL_LOG",       "WRITE_CONTACTS", "WRITE_EXTERNAL_STORAGE",
};
// Compares the count only (24 names, last enumerator 23). It notices neither a changed order nor
// an enumerator added after WRITE_EXTERNAL_STORAGE.
static_assert(std::size(kPermissionNames) == static_cast<std::size_t>(AndroidPermission::WRITE_EXTERNAL_STORAGE) + 1);

// One fresh class handle per call, released on return whatever the call did.
NativeResult CallPermission(const char* method, AndroidPermission p) {
    std::unique_ptr<NativeClass> cls = Native::plugin().FindClass(NativeActivity::kPermissionClass);
    // A missing class becomes an ordinary failed result, so callers need no null check of their
    // own.
    if (!cls) return NativeResult::Failure("no class " + std::string(NativeActivity::kPermissionClass));
    return cls->CallStatic(method, {NativeActivity::AndroidName(p)});
}

// A failed call and a result that is not a bool both count as no, so false can also mean that the
// question was never answered.
bool AnswerOf(const NativeResult& r) { return r.ok && r.kind == NativeResult::Kind::Bool && r.boolValue; }
}  // namespace

void NativeActivity::Describe(TypeBuilder<NativeActivity>& t) {
    t.Op("_OnPermissionGranted", &NativeActivity::_OnPermissionGranted)
        .Op("_OnPermissionDeniedOnce", &NativeActivity::_OnPermissionDeniedOnce)
        .Op("_OnPermissionDeniedForever", &NativeActivity::_OnPermissionDeniedForever);
}

Event<std::string>& NativeActivity::OnPermissionGranted() {
    static GameStatic<Event<std::string>> e;
    return e;
}
Event<std::string>& NativeActivity::OnPermissionDeniedOnce() {
    static GameStatic<Event<std::string>> e;
    return e;
}
Event<std::string>& NativeActivity::OnPermissionDeniedForever() {
    static GameStatic<Event<std::string>> e;
    return e;
}

std::string NativeActivity::AndroidName(AndroidPermission p) {
    const auto i = static_cast<std::size_t>(p);
    // A value outside the table gives the bare prefix instead of reading past the end.
    return std::string("android.permission.") + (i < std::size(kPermissionNames) ? kPermissionNames[i] : "");
}

void NativeActivity::Awake() {
    if (!instance_) {
        instance_ = this;
        gameObject()->SetName(kObjectName);
        // Kept objects are whole root trees: stand alone so the services around us still
        // reload with their scene.
        transform()->SetParent(nullptr);
        DontDestroyOnLoad(gameObject());
    } else if (instance_.get() != this) {
        // Removes the whole object with everything on it, not just this component; the kept
        // instance and its name stay untouched.
        Destroy(gameObject());
    }
}

bool NativeActivity::IsPermitted(AndroidPermission p) { return AnswerOf(CallPermission("hasPermission", p)); }

bool NativeActivity::IsPermissionDeniedForever(AndroidPermission p) {
    return AnswerOf(CallPermission("isPermissionDeniedForever", p));
}

void NativeActivity::RequestPremission(AndroidPermission p) {
    const NativeResult r = CallPermission("requestPermission", p);
    // Success here means only that the call went through, not that the player agreed.
    if (!r.ok) Debug::LogError("permission request: " + r.error);
}

void NativeActivity::_OnPermissionGranted(std::string permission) {
    // An answer that arrives while nobody is subscribed is dropped, not stored, so subscribe
    // before requesting.
    if (OnPermissionGranted().subscriberCount() > 0) OnPermissionGranted().Invoke(permission);
}
void NativeActivity::_OnPermissionDeniedOnce(std::string permission) {
    if (OnPermissionDeniedOnce().subscriberCount() > 0) OnPermissionDeniedOnce().Invoke(permission);
}
void NativeActivity::_OnPermissionDeniedForever(std::string permission) {
    if (OnPermissionDeniedForever().subscriberCount() > 0) OnPermissionDeniedForever().Invoke(permission);
}

}  // namespace drelk
