#pragma once
// Runtime permissions through the maker's native plugin, and the plugin's answers.
//
// The plugin answers a permission request later, by calling one of the three handlers on the
// scene object named "NativeActivity" with the permission's Android name; the handlers raise the
// matching static event. That object lives for the whole run: the first NativeActivity renames
// its object and keeps it across scene loads, and a copy in a reloaded scene removes its own.
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

/// The permissions the plugin can be asked about, in the plugin's order.
enum class AndroidPermission : int {
    ACCESS_COARSE_LOCATION,
    ACCESS_FINE_LOCATION,
    ADD_VOICEMAIL,
    BODY_SENSORS,
    CALL_PHONE,
    CAMERA,
    GET_ACCOUNTS,
    PROCESS_OUTGOING_CALLS,
    READ_CALENDAR,
    READ_CALL_LOG,
    READ_CONTACTS,
    READ_EXTERNAL_STORAGE,
    READ_PHONE_STATE,
    READ_SMS,
    RECEIVE_MMS,
    RECEIVE_SMS,
    RECEIVE_WAP_PUSH,
    RECORD_AUDIO,
    SEND_SMS,
    USE_SIP,
    WRITE_CALENDAR,
    WRITE_CALL_LOG,
    WRITE_CONTACTS,
    WRITE_EXTERNAL_STORAGE,
};

class NativeActivity : public Component {
    DRELK_COMPONENT(NativeActivity, Component)
public:
    /// The scene object the plugin sends its answers to.
    static constexpr std::string_view kObjectName = "NativeActivity";
    static constexpr std::string_view kPermissionClass = "morvanta.nativeactivity.Permission";

    static NativeActivity* Instance() { return instance_.get(); }

    /// Each raised with the permission's Android name.
    static Event<std::string>& OnPermissionGranted();
    static Event<std::string>& OnPermissionDeniedOnce();
    static Event<std::string>& OnPermissionDeniedForever();

    /// "android.permission." followed by the enumerator's name.
    static std::string AndroidName(AndroidPermission p);

    /// Takes Instance, renames its object and keeps it across loads; a later one destroys its
    /// own object.
    void Awake() override;

    /// Whether `p` is granted (false when the plugin cannot be reached).
    static bool IsPermitted(AndroidPermission p);
    /// Whether the player refused `p` and will not be asked again (false when unreachable).
    static bool IsPermissionDeniedForever(AndroidPermission p);
    /// Asks the player for `p`; the answer arrives through one of the handlers below.
    static void RequestPremission(AndroidPermission p);

    // What the plugin calls.
    void _OnPermissionGranted(std::string permission);
    void _OnPermissionDeniedOnce(std::string permission);
    void _OnPermissionDeniedForever(std::string permission);

    static void Describe(TypeBuilder<NativeActivity>& t);

private:
    static inline GameStatic<Ref<NativeActivity>> instance_;
};

}  // namespace drelk
