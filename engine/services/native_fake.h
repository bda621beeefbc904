#pragma once
// A native plugin for tests: the permission and share classes with answers the test sets,
// every call recorded, and a count of class handles still held (each call must release its
// own). While a FakeNativePlugin lives it is the installed provider.
//
//   FakeNativePlugin native;
//   native.permitted = false;
//   ... the game asks for a permission ...
//   EXPECT_EQ(native.Methods(), (std::vector<std::string>{"hasPermission", "requestPermission"}));
//   native.Answer("_OnPermissionDeniedOnce");   // as the plugin would, on the "NativeActivity" object
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/native_plugin.h"

namespace drelk {

class FakeNativePlugin final : public NativePlugin {
public:
    FakeNativePlugin() : previous_(Native::SetPlugin(this)) {}
    ~FakeNativePlugin() override { Native::SetPlugin(previous_); }
    FakeNativePlugin(const FakeNativePlugin&) = delete;
    FakeNativePlugin& operator=(const FakeNativePlugin&) = delete;

    struct Call {
        std::string className, method;
        std::vector<std::string> args;
    };

    bool permitted = false;      ///< hasPermission's answer
    bool deniedForever = false;  ///< isPermissionDeniedForever's answer
    bool shareFails = false;     ///< shareImage fails (as a throwing Java method would)
    bool classesMissing = false; ///< FindClass finds nothing
    std::vector<Call> calls;
    int openHandles = 0;
    int handlesMade = 0;

    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.method);
        return out;
    }
    /// The last requested permission's answer, sent the way the plugin sends it.
    int Answer(std::string_view operation) {
        std::string permission;
        for (const Call& c : calls)
            if (c.method == "requestPermission" && !c.args.empty()) permission = c.args[0];
        return Native::SendToObject("NativeActivity", operation, permission);
    }

    std::unique_ptr<NativeClass> FindClass(std::string_view className) override {
        if (classesMissing) return nullptr;
        return std::make_unique<Handle>(*this, std::string(className));
    }

private:
    class Handle final : public NativeClass {
    public:
        Handle(FakeNativePlugin& p, std::string name) : p_(p), name_(std::move(name)) {
            ++p_.openHandles;
            ++p_.handlesMade;
        }
        ~Handle() override { --p_.openHandles; }
        NativeResult CallStatic(std::string_view method, const std::vector<std::string>& args) override {
            p_.calls.push_back({name_, std::string(method), args});
            if (method == "hasPermission") return NativeResult::Bool(p_.permitted);
            if (method == "isPermissionDeniedForever") return NativeResult::Bool(p_.deniedForever);
            if (method == "requestPermission") return NativeResult::Void();
            if (method == "shareImage")
                return p_.shareFails ? NativeResult::Failure("share sheet unavailable") : NativeResult::String("ok");
            return NativeResult::Failure("no method " + std::string(method));
        }

    private:
        FakeNativePlugin& p_;
        std::string name_;
    };
    NativePlugin* previous_;
};

}  // namespace drelk
