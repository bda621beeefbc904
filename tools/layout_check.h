#pragma once
// The layout check: every page and dialog of the game opened in turn, at each phone shape, and
// looked over the way a player would see it. A moment (the menu with its settings open, the HUD
// in play, the results after a win or a loss, the shop, each popup, gift and offer screen, the
// leaderboard, the sandbox store's dialog, the house ads) is reached in a fresh in-process game
// on the given content, through the same taps and calls the game makes, and then its screen
// fails when:
//  - two visible interactive elements (buttons) overlap, or a tap on a button lands on
//    something else (a hint or a panel that is not a full-screen dialog backdrop);
//  - a button is clipped by the screen edge, the safe area or the banner strip;
//  - a text overflows its box, or two texts from different elements cover each other, or a
//    text covers a button;
//  - something of a moment that is over still draws: combo banners, point pop-ups, the
//    joystick ring and the hints outside play, the HUD outside play;
//  - on the menu, the menu's elements cover the hero; in play, the HUD's texts cover the way
//    ahead of the hero.
// With pictures on, each moment is drawn off-screen and tiled into one contact sheet per shape.
//
//   LayoutCheck::Options o;  o.contentDir = "content";  o.sheetDir = "build/layout";
//   std::vector<LayoutProblem> problems;
//   if (!RunLayoutCheck(o, problems, error)) ...      // content refused, no GL for pictures
//   for (auto& p : problems) ...                       // "menu @ 9:16: ..." lines
#include <string>
#include <vector>

#include "platform/ui.h"

namespace drelk {

class World;

/// A phone (or tablet) screen the layout must hold on.
struct PhoneShape {
    std::string name;  ///< "9:16", "9:19.5", "9:21", "3:4"
    int width = 0, height = 0;
    /// Pixels along the top edge taken by the status bar and camera cut-out of such phones.
    int safeTop = 0;
};
/// 9:16 (1080 × 1920), 9:19.5 (1080 × 2340), 9:21 (1080 × 2520) and 3:4 (1536 × 2048).
const std::vector<PhoneShape>& PhoneShapes();

/// Names of the moments the check opens, in the order of the contact sheet.
std::vector<std::string> LayoutMoments();

/// What a screen must keep to, beyond the rules that hold everywhere.
struct ScreenRules {
    int width = 0, height = 0;
    int safeTop = 0;
    bool inPlay = false;        ///< combo banners, pop-ups, the joystick ring and the HUD may draw
    bool hintsAllowed = false;  ///< the tutorial hints may draw (menu and HUD at a scene's start)
    bool heroClear = false;     ///< the page must leave the hero uncovered (the menu)
    bool wayAheadClear = false; ///< texts must leave the way ahead of the hero clear (play)
};

/// The problems of the current screen of `world` (made current), one line each.
std::vector<std::string> CheckScreen(World& world, const ScreenRules& rules);

struct LayoutProblem {
    std::string moment, shape, text;
};

struct LayoutCheckOptions {
    std::string contentDir;
    /// Where the contact sheets go ("layout_9x16.png" ...); empty: no pictures.
    std::string sheetDir;
    /// Where each moment's full-size picture goes too ("<shape> <moment>.png"); empty: none.
    /// Needs `sheetDir`.
    std::string frameDir;
    /// Shapes and moments to check (empty: all).
    std::vector<std::string> shapes, moments;
};

/// Opens every moment at every shape. False with `error` when the content is refused, a moment
/// cannot be reached, or pictures were asked for and no off-screen GL is available.
[[nodiscard]] bool RunLayoutCheck(const LayoutCheckOptions& options, std::vector<LayoutProblem>& problems,
                                  std::string& error);

}  // namespace drelk
