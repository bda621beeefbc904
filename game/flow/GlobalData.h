#pragma once
#include "game/foundation/GameStatic.h"
// The game flags: four static booleans that say where the current game stands. They start
// false when the app starts and survive every reload of the game scene (only statics, the
// settings store and the object kept across loads carry anything from one game to the next).
//
//   isInGamePlay   a game runs and its HUD is up. Set by the HUD page's first frame and by the
//                  menu's exit animation; cleared by the reset and by game over.
//   isGameOver     the current game has ended. Set by game over; cleared by the reset and by
//                  play start.
//   isToMove       the player may run. Set by play start (before the HUD exists); cleared by
//                  the reset and by game over.
//   isReviveTaken  the game now running is a revived one. Set just before the reload that a
//                  revive causes; cleared by the game-over page when it shows its menu or
//                  skips the revive offer.
namespace drelk {

struct GlobalData {
    static inline GameStatic<bool> isInGamePlay = false;
    static inline GameStatic<bool> isGameOver = false;
    static inline GameStatic<bool> isToMove = false;
    static inline GameStatic<bool> isReviveTaken = false;

    /// All four back to false, as at app start (tests, a fresh session).
    static void ResetAll() { isInGamePlay = isGameOver = isToMove = isReviveTaken = false; }
};

}  // namespace drelk
