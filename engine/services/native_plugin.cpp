// The native-plugin accessor (platform/native_plugin.h), its empty default, and the way a
// provider's answers reach a scene object by name.
#include "platform/native_plugin.h"

#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

namespace {

class NoPlugin final : public NativePlugin {
public:
    std::unique_ptr<NativeClass> FindClass(std::string_view) override { return nullptr; }
};

NoPlugin gNoPlugin;
NativePlugin* gPlugin = nullptr;  // not owned

}  // namespace

namespace Native {

NativePlugin& plugin() { return gPlugin ? *gPlugin : gNoPlugin; }

NativePlugin* SetPlugin(NativePlugin* p) {
    NativePlugin* previous = gPlugin;
    gPlugin = p;
    return previous;
}

int SendToObject(std::string_view objectName, std::string_view operation, std::string_view text) {
    GameObject* target = FindGameObject(objectName);
    if (!target) {
        Debug::LogWarning("native: no object '" + std::string(objectName) + "' for " + std::string(operation));
        return 0;
    }
    return target->SendMessage(operation, Arg::String(std::string(text)));
}

}  // namespace Native
}  // namespace drelk
