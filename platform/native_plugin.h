#pragma once
/// The maker's native plugin: Java classes reached by class and method name, and callbacks that
/// the plugin sends back to a scene object by the object's name and an operation name.
///
/// Calls: `Native::plugin().FindClass("pkg.Class")` gives a class handle (nullptr when the
/// class does not exist); the handle is released when it is destroyed, so a caller that keeps
/// it in a local releases it whether or not its call failed. `CallStatic` calls a static
/// method with string arguments and gives what it returned, or `ok` false with an error text
/// (no such method, the method failed).
///
/// Callbacks: a provider answers later by `Native::SendToObject(objectName, operation, text)`,
/// which runs the named operation (with `text` as its one string argument) on the active scene
/// object of that name, the way content messages run. Nothing happens when no such object is
/// active (a log line says so).
///
/// The app installs a provider (`Native::SetPlugin`); until then the accessor gives one with no
/// classes. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace drelk {

/// What a static Java method gave back.
struct NativeResult {
    enum class Kind { Void, Bool, String };
    bool ok = false;            ///< false: the call failed; `error` says why
    Kind kind = Kind::Void;
    bool boolValue = false;     ///< Kind::Bool
    std::string stringValue;    ///< Kind::String
    std::string error;

    static NativeResult Void() { NativeResult r; r.ok = true; return r; }
    static NativeResult Bool(bool v) { NativeResult r; r.ok = true; r.kind = Kind::Bool; r.boolValue = v; return r; }
    static NativeResult String(std::string v) {
        NativeResult r; r.ok = true; r.kind = Kind::String; r.stringValue = std::move(v); return r;
    }
    static NativeResult Failure(std::string why) { NativeResult r; r.error = std::move(why); return r; }
};

/// A handle to one Java class; the class reference is released when this is destroyed.
class NativeClass {
public:
    virtual ~NativeClass() = default;
    virtual NativeResult CallStatic(std::string_view method, const std::vector<std::string>& args) = 0;
};

class NativePlugin {
public:
    virtual ~NativePlugin() = default;
    /// A fresh handle to `className`, or nullptr when the plugin has no such class.
    virtual std::unique_ptr<NativeClass> FindClass(std::string_view className) = 0;
};

namespace Native {
/// The installed provider, or one with no classes.
NativePlugin& plugin();
/// Installs `p` (not owned; nullptr: the empty one); returns the one it replaces (nullptr when
/// that was the empty one).
NativePlugin* SetPlugin(NativePlugin* p);
/// Provider side: runs `operation(text)` on the active scene object named `objectName`.
/// Returns the number of components that ran it (0 and a log line when none did).
int SendToObject(std::string_view objectName, std::string_view operation, std::string_view text);
}  // namespace Native

}  // namespace drelk
