#include "game/audio/UISound.h"
#include "game/economy/ScoreManager.h"
#include "game/register.h"
#include "game/screens/UIButton.h"
#include "game/screens/UIGameInfo.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIGameOverScore.h"
#include "game/screens/UIGamePlay.h"
#include "game/screens/UIGamePlayCurrency.h"
#include "game/screens/UIGamePlayScore.h"
#include "game/screens/UIMenu.h"
#include "game/screens/UIPage.h"
#include "game/screens/UIPlayHold.h"
#include "game/screens/UIProductPrice.h"
#include "game/screens/UIScore.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterScreenTypes(Registry& registry) {
    registry.AddTypes<UIPage, UIMenu, UIButton, UIGamePlay, UIGameOver, UIGamePlayScore, UIGameOverScore,
                      UIGamePlayCurrency, UIScore, UIGameInfo, ScoreManager, UISound, UIPlayHold, UIProductPrice>();
}
}  // namespace drelk
