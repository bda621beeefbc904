#pragma once
// Base of a component of which the scene is expected to hold one: `Instance()` finds it on
// first use and remembers it.
//
//   class Conductor : public Singleton<Conductor> {
//       DRELK_COMPONENT(Conductor, Component)
//       ...
//   };
//   if (Conductor* c = Conductor::Instance()) c->Play();
#include <string>

#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace drelk {

template <class T>
class Singleton : public Component {
public:
    /// The T in use: the remembered one, or else the first active and enabled T in the scene.
    /// nullptr (with a log line, on every call) while the scene holds none.
    static T* Instance() {
        // A Ref reads none once its component is destroyed, so the lookup then runs again.
        if (!instance) {
            instance = FindObjectOfType<T>();
            if (!instance)
                Debug::LogError("An instance of " + T::StaticType().name +
                                " is needed in the scene, but there is none.");
        }
        return instance.get();
    }

private:
    static inline GameStatic<Ref<T>> instance;
};

}  // namespace drelk
