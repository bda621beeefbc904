#include "game/flow/DontDestroy.h"

namespace drelk {

void DontDestroy::Awake() {
    if (instance_ && instance_.get() != this) {
        // The copy a reload brings: switched off first so none of its services wakes or
        // starts before it goes at the end of the frame.
        gameObject()->SetActive(false);
        Destroy(gameObject());
        return;
    }
    instance_ = this;
    DontDestroyOnLoad(gameObject());
}

}  // namespace drelk
