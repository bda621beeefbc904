/*
 * Applies the target rate and disables vertical sync, which would otherwise pace frames by the
 * display.
 */
#include "game/flow/FPSHandler.h"

#include "platform/application.h"

namespace drelk {

void FPSHandler::Awake() {
    Application::SetTargetFrameRate(fps);
    Application::SetVSyncCount(0);
}

}  // namespace drelk
