/*
 * Hands the flow component types to the registry in a single AddTypes call. A further component
 * for this group needs its header included here and its type added to the argument list, or this
 * function will not register it.
 */
#include "game/flow/Controller.h"
#include "game/flow/DontDestroy.h"
#include "game/flow/EnvironmentProperty.h"
#include "game/flow/FPSHandler.h"
#include "game/flow/GameController.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelEvents.h"
#include "game/flow/LevelFailFinishAnimation.h"
#include "game/flow/LoaderService.h"
#include "game/flow/Navigation.h"
#include "game/flow/TutorialView.h"
#include "game/flow/UI.h"
#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterFlowTypes(Registry& registry) {
    registry.AddTypes<Controller, GameController, LevelController, EnvironmentProperty, UI, Navigation,
                      DontDestroy, LoaderService, FPSHandler, TutorialView, LevelFailFinishAnimation,
                      LevelEvents>();
}
}  // namespace drelk
