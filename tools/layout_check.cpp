// The layout check (layout_check.h).
//
// Sections: what a screen shows (elements gathered from the canvases) · the screen rules ·
// the moments and how each is reached · the run over shapes and moments.
#include "tools/layout_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/backends/graphics.h"
#include "app/session.h"
#include "engine/core/settings_memory.h"
#include "engine/services/ads_local.h"
#include "engine/services/games_local.h"
#include "engine/services/purchasing_local.h"
#include "engine/ui/ui_system.h"
#include "game/economy/StoreManager.h"
#include "game/enemies/EnemyView.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/TutorialView.h"
#include "game/player/PlayerController.h"
#include "game/player/VirtualJoystick.h"
#include "game/screens/IncentivePopUp.h"
#include "game/screens/PopUp.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIGamePlay.h"
#include "game/screens/UIMenu.h"
#include "game/screens/UIMessage.h"
#include "game/screens/UIPurchase.h"
#include "game/services/AdService.h"
#include "game/services/SocialService.h"
#include "game/world/ComboMessageView.h"
#include "game/world/FinishSpotView.h"
#include "game/world/PointPopUpView.h"
#include "game/world/PopUpPointView.h"
#include "platform/camera.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/games_services.h"
#include "tools/contact_sheet.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// What a screen shows
// ---------------------------------------------------------------------------------------------

namespace {

// Compared with the product of a graphic's two alphas, so 0.2 × 0.2 = 0.04 already counts as
// unseen.
constexpr float kMinAlpha = 0.05f;
// Overlaps smaller than this (pixels on each axis) are anti-aliased edges touching, not covers.
constexpr float kSlack = 2.0f;

// Graphic stands for whatever is drawn and is not a Text. Gather has to try Text before Graphic,
// since a Text is a Graphic too.
enum class Kind { Button, Text, Graphic };

// One thing on the screen for the rules to compare. An object with both a button and an image
// gives two elements with the same `object`. The pointer is borrowed from the scene, so elements
// are good only while the scene stays as it was gathered.
struct Element {
    Kind kind = Kind::Graphic;
    const GameObject* object = nullptr;
    std::string path;
    Rect box;           // screen pixels
    int order = 0;      // draw order over the whole screen
    bool fullScreen = false;
    bool raycast = false;
    bool inScroll = false;  // inside a scroll view (scrolls off the edges by design)
};

// Walks up the parents and puts each name in front, giving for example "Menu/Panel/ShopButton"
// with no leading slash.
std::string PathOf(const GameObject* g) {
    std::string p = g->name();
    for (const Transform* t = g->transform()->parent(); t; t = t->parent()) p = t->gameObject()->name() + "/" + p;
    return p;
}

// An object counts as below itself. The rules lean on this: a button's own image or label is part
// of the button and never a conflict with it.
bool IsBelow(const GameObject* g, const GameObject* ancestor) {
    return g == ancestor || (g && ancestor && g->transform()->IsChildOf(ancestor->transform()));
}

// Boxes that do not meet give a size of 0, not a negative one. For spans 0..10 and 20..30, x0 is
// 20 and x1 is 10, and the width is clamped from -10 to 0. Without the clamp, two negative sides
// would multiply to a positive area in Gather.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Both axes must pass the slack: a shared strip of 50 x 2 pixels is no cover, a shared patch of 3
// x 3 is.
bool Covers(const Rect& a, const Rect& b) {
    const Rect i = Intersect(a, b);
    return i.width > kSlack && i.height > kSlack;
}

std::string Px(const Rect& r) {
    char b[96];
    std::snprintf(b, sizeof b, "(%.0f,%.0f %.0fx%.0f)", static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.width), static_cast<double>(r.height));
    return b;
}

float Alpha(const Graphic& g) { return g.color.a * g.tint().a; }

// The box a text's lines take in its rectangle's own space, as the UI draws them.
Rect TextBlock(UiFont& font, const Text& text, const std::vector<float>& widths, float size) {
    // Works in the rectangle's own units with y growing upward. `widths` holds one entry per line
    // and must not be empty, as size() - 1 would wrap around; Gather skips a text whose layout has
    // no lines.
    const RectTransform* rt = text.rectTransform();
    const Rect r = rt->rect();
    float w = 0;
    for (const float lw : widths) w = std::max(w, lw);
    const float advance = font.lineHeight() * size * text.lineSpacing;
    // Line spacing applies between lines and not after the last. With a line height of 60 units
    // and a spacing of 1.5, three lines take 2 × 90 + 60 = 240.
    const float h = advance * static_cast<float>(widths.size() - 1) + font.lineHeight() * size;
    // The nine anchors run row by row from the top left, so 5 gives row 1, column 2: middle right.
    const int anchor = std::clamp(static_cast<int>(text.alignment), 0, 8);
    const int row = anchor / 3, column = anchor % 3;
    // `top` is the block's upper edge, and the box's y is found by going down from it. A block 40
    // high, centred in a rectangle from -50 to 50, has its top at 20 and its y at -20.
    const float top = row == 0 ? r.y + r.height : (row == 1 ? r.y + r.height * 0.5f + h * 0.5f : r.y + h);
    const float left = column == 0 ? r.x : (column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w);
    return {left, top - h, w, h};
}

// The transform may turn as well as scale, so all four corners are mapped and the upright box
// around them is taken. A 100 x 20 box turned by 90 degrees comes out as 20 x 100.
Rect ToScreen(const RectTransform& rt, const Rect& local) {
    const Affine2 m = rt.localToScreen();
    const Vector2 corners[4] = {m.Apply({local.x, local.y}), m.Apply({local.x + local.width, local.y}),
                                m.Apply({local.x, local.y + local.height}),
                                m.Apply({local.x + local.width, local.y + local.height})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vector2& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// `elements` stays in draw order. `problems` starts with the overflowing texts Gather meets, and
// CheckScreen adds the rest behind them.
struct Screen {
    std::vector<Element> elements;
    std::vector<std::string> problems;
};

// Visits an object before its children and the children by index, so an element's place in the
// list is its draw order. An inactive object drops out with everything under it.
void Gather(UiSystem& ui, const GameObject& g, bool inScroll, const ScreenRules& rules, Screen& s) {
    if (!g.activeInHierarchy()) return;
    const RectTransform* rt = g.GetComponent<RectTransform>();
    // Handed down to the children, while this object's own elements use `inScroll`.
    const bool scroll = inScroll || g.GetComponent<ScrollRect>() != nullptr;
    if (rt) {
        const Rect box = rt->screenRect();
        // A box squeezed to a pixel or less shows nothing, so its components are passed over. The
        // children are still visited, as they can be larger than their parent.
        const bool visible = box.width > 1 && box.height > 1;
        const float screenArea = static_cast<float>(rules.width) * rules.height;
        for (const auto& c : g.components()) {
            if (!c->enabled() || c->IsDestroyRequested() || !visible) continue;
            if (const auto* button = dynamic_cast<const Button*>(c.get())) {
                // A button that cannot be pressed is not held to the button rules, though its
                // image and label are still gathered as a graphic and a text.
                if (!button->interactable) continue;
                Element e;
                e.kind = Kind::Button;
                e.object = &g;
                e.path = PathOf(&g);
                e.box = box;
                e.order = static_cast<int>(s.elements.size());
                e.inScroll = inScroll;  // the scroll view itself stays on screen
                s.elements.push_back(e);
            } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
                if (text->text.empty() || Alpha(*text) < kMinAlpha) continue;
                // This is the UI's own stored layout, which is why CheckScreen calls Layout()
                // before gathering.
                const auto& layout = UiAccess::LayoutOf(*text);
                if (layout.lines.empty()) continue;
                const Rect local = TextBlock(ui.font(text->bold), *text, layout.widths, layout.resolvedSize);
                const Rect own = rt->rect();
                // The block may spill into the line's leading below the glyphs; more is an overflow.
                const float spare = 0.3f * layout.resolvedSize;
                // Measured in the text's own units, so the phone's scale plays no part. At a size
                // of 40 the spare is 12: a block 110 high passes in a box of 98, because 98 is
                // within 98 + 1, while one 112 high is reported.
                if (local.width > own.width + 1 || local.height - spare > own.height + 1) {
                    s.problems.push_back("text \"" + text->text + "\" of " + PathOf(&g) + " overflows its box (" +
                                         std::to_string(static_cast<int>(local.width)) + "x" +
                                         std::to_string(static_cast<int>(local.height)) + " in " +
                                         std::to_string(static_cast<int>(own.width)) + "x" +
                                         std::to_string(static_cast<int>(own.height)) + ")");
                }
                Element e;
                e.kind = Kind::Text;
                e.object = &g;
                e.path = PathOf(&g) + " \"" + text->text + "\"";
                // The box of the lines as drawn, not of the text's rectangle, so the empty part of
                // a wide rectangle does not count as covering its neighbours.
                e.box = ToScreen(*rt, local);
                e.order = static_cast<int>(s.elements.size());
                e.inScroll = inScroll;
                s.elements.push_back(e);
            } else if (const auto* graphic = dynamic_cast<const Graphic*>(c.get())) {
                Element e;
                e.kind = Kind::Graphic;
                e.object = &g;
                e.path = PathOf(&g);
                e.box = box;
                e.order = static_cast<int>(s.elements.size());
                e.raycast = graphic->raycastTarget;
                e.inScroll = inScroll;
                // Only the part on the screen counts, so a panel still sliding in is not yet
                // full-screen. At 1080 x 1920 it must show at least 1,866,240 pixels.
                const Rect onScreen = Intersect(box, {0, 0, static_cast<float>(rules.width), static_cast<float>(rules.height)});
                e.fullScreen = onScreen.width * onScreen.height >= 0.9f * screenArea;
                // Invisible catchers (a full-screen touch area) count for taps only.
                if (Alpha(*graphic) < kMinAlpha && !graphic->raycastTarget) continue;
                // The suffix is a marker and not just wording: ModalOver compares these last 12
                // characters, and other rules search the path for "(invisible)". Changing it here
                // means changing it there.
                if (Alpha(*graphic) < kMinAlpha) e.kind = Kind::Graphic, e.path += " (invisible)";
                s.elements.push_back(e);
            }
        }
    }
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) Gather(ui, *t->GetChild(i)->gameObject(), scroll, rules, s);
}

// The first full-screen panel drawn after `e` that is not part of it: a dialog's backdrop.
const Element* ModalOver(const Screen& s, const Element& e) {
    // The list is in draw order, so the first match is the lowest backdrop. Panels above or below
    // `e` in its own branch are left out, or a page would count as hidden by its own background.
    // Invisible catchers are left out because they hide nothing.
    for (const Element& o : s.elements)
        if (o.order > e.order && o.fullScreen && o.kind == Kind::Graphic && !IsBelow(o.object, e.object) &&
            !IsBelow(e.object, o.object) && !(o.path.size() > 12 && o.path.compare(o.path.size() - 12, 12, " (invisible)") == 0))
            return &o;
    return nullptr;
}

// The hero's box on the screen (pixels), from feet to head; false without a hero or camera.
bool HeroBox(Rect& out) {
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    const Camera* cam = Camera::main();
    if (!pc || !cam) return false;
    // The hero's origin sits half a unit above the feet.
    const Vector3 feet = pc->transform()->position() - Vector3{0, 0.5f, 0};
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    // Projects the eight corners of a box 0.9 wide, 1.9 high and 0.6 deep and keeps their
    // extremes, which holds from any camera angle.
    for (const float dx : {-0.45f, 0.45f})
        for (const float dy : {0.0f, 1.9f})
            for (const float dz : {-0.3f, 0.3f}) {
                const Vector3 p = cam->WorldToScreenPoint(feet + Vector3{dx, dy, dz});
                // A corner level with the camera or behind it has no meaningful place on the
                // screen, so there is no box at all. `out` is written only on success.
                if (p.z <= 0) return false;
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

template <class T>
void Leftovers(const char* what, bool allowed, std::vector<std::string>& problems) {
    // With `allowed` true nothing is searched. Otherwise every active component of type T in the
    // current world gives a problem of its own, named by its path.
    if (allowed) return;
    for (GameObject* root : SceneRoots())
        for (const T* c : root->GetComponentsInChildren<T>())
            if (c->isActiveAndEnabled()) problems.push_back(std::string(what) + " " + PathOf(c->gameObject()) + " still shows");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The screen rules
// ---------------------------------------------------------------------------------------------

std::vector<std::string> CheckScreen(World& world, const ScreenRules& rules) {
    // Must come first: the UI system fetched next is the current one, and the scene searches
    // further down take no world either.
    world.MakeCurrent();
    UiSystem& ui = *UiSystem::Current();
    ui.Layout();
    Screen s;
    std::vector<Canvas*> canvases;
    // The order of this list becomes the order of the elements, and with it what counts as drawn
    // over what.
    ui.OrderedCanvases(canvases);
    for (const Canvas* c : canvases)
        if (c->isActiveAndEnabled()) Gather(ui, *c->gameObject(), false, rules, s);

    // The banner strip, when drawn, takes the bottom of the screen from every page.
    float bottom = 0;
    // The strip is known by its object's name, and also has to touch the bottom edge and span the
    // full width. With no strip `bottom` stays 0 and the safe area reaches down to the screen's
    // edge.
    for (const Element& e : s.elements)
        if (e.kind == Kind::Graphic && (e.object->name() == "HouseBanner" || e.object->name() == "Strip") &&
            e.box.y <= 1 && e.box.width >= rules.width - 1)
            bottom = std::max(bottom, e.box.y + e.box.height);
    // With y growing upward the banner raises the lower edge and safeTop lowers the upper one. On
    // 1080 x 2340 with 80 kept free and a strip 150 high, the area runs from 150 to 2260, which is
    // 2110 high.
    const Rect safe{0, bottom, static_cast<float>(rules.width), static_cast<float>(rules.height - rules.safeTop) - bottom};

    // Buttons a player can reach: not under a dialog's backdrop drawn after them.
    std::vector<const Element*> buttons, texts;
    // These lists point into s.elements, so nothing may be added to it from here on. The rules
    // below add to s.problems only.
    for (const Element& e : s.elements) {
        if (ModalOver(s, e)) continue;
        if (e.kind == Kind::Button) buttons.push_back(&e);
        if (e.kind == Kind::Text) texts.push_back(&e);
    }
    const Rect whole{0, 0, static_cast<float>(rules.width), static_cast<float>(rules.height)};
    // Buttons wholly off the screen are waiting for their page's animation to bring them in.
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(), [&](const Element* b) { return !Covers(b->box, whole); }),
                  buttons.end());
    for (const Element* b : buttons) {
        if (!b->inScroll) {
            const Rect in = Intersect(b->box, safe);
            // One pixel of slack on each axis absorbs rounding. A button at x = -30 and 200 wide
            // keeps 170 inside, and 171 < 200 reports it.
            if (in.width + 1 < b->box.width || in.height + 1 < b->box.height) {
                const bool banner = b->box.y < bottom;
                s.problems.push_back("button " + b->path + " " + Px(b->box) + " is cut off by " +
                                     (banner ? "the banner strip" : "the screen edge or the safe area"));
            }
        }
        // A tap on its middle must reach it.
        const Vector2 mid = b->box.center();
        // A hit on the button's own image or label passes, as those are below it. A tap that meets
        // no graphic at all is not reported.
        if (const Graphic* hit = ui.Raycast(mid); hit && !IsBelow(hit->gameObject(), b->object)) {
            bool own = false;  // a child button of this one answers for itself
            // Matches the hit object exactly: a tap that lands on a plain image inside another
            // button is still reported.
            for (const Element* o : buttons) own = own || (o != b && o->object == hit->gameObject());
            if (!own) s.problems.push_back("a tap on button " + b->path + " lands on " + PathOf(hit->gameObject()));
        }
    }
    // Starting j after i takes each pair once. Buttons nested in one another are skipped, since
    // the inner one is meant to lie on the outer.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            const Element& a = *buttons[i];
            const Element& b = *buttons[j];
            if (IsBelow(a.object, b.object) || IsBelow(b.object, a.object)) continue;
            if (Covers(a.box, b.box)) s.problems.push_back("buttons " + a.path + " " + Px(a.box) + " and " + b.path + " " + Px(b.box) + " overlap");
        }
    // Texts: not over each other from different elements, not over a button they are not part of.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Element& t = *texts[i];
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const Element& o = *texts[j];
            if (IsBelow(t.object, o.object) || IsBelow(o.object, t.object)) continue;
            // Skipped only when both scroll: a scrolling text that runs over a fixed one is still
            // reported.
            if (t.inScroll && o.inScroll) continue;
            if (Covers(t.box, o.box)) s.problems.push_back("texts " + t.path + " and " + o.path + " cover each other");
        }
        // Draw order does not matter here: a text under a foreign button is as wrong as one on top
        // of it.
        for (const Element* b : buttons)
            if (!IsBelow(t.object, b->object) && Covers(t.box, b->box))
                s.problems.push_back("text " + t.path + " " + Px(t.box) + " covers button " + b->path + " " + Px(b->box));
    }
    // Texts wholly on the screen or wholly off it (sliding in); never cut by its edge.
    for (const Element* t : texts)
        if (!t->inScroll && Covers(t->box, whole)) {
            // Measured against the whole screen, not the safe area, so a text that reaches into
            // the banner strip or the top margin is no fault by this rule.
            const Rect in = Intersect(t->box, whole);
            if (in.width + 1 < t->box.width || in.height + 1 < t->box.height)
                s.problems.push_back("text " + t->path + " " + Px(t->box) + " is cut off by the screen edge");
        }
    // A panel drawn after a text it is no part of hides it (a counter's plate over a title).
    for (const Element* t : texts)
        for (const Element& g : s.elements)
            if (g.kind == Kind::Graphic && g.order > t->order && !g.fullScreen && !g.inScroll && !IsBelow(g.object, t->object) &&
                !IsBelow(t->object, g.object) && g.path.find("(invisible)") == std::string::npos && Covers(g.box, t->box))
                s.problems.push_back(g.path + " " + Px(g.box) + " draws over text " + t->path);
    // Panels of another layer drawn over a button (a hint, a banner): they hide it or its edge.
    for (const Element* b : buttons)
        for (const Element& g : s.elements)
            if (g.kind == Kind::Graphic && g.order > b->order && !g.fullScreen && !IsBelow(g.object, b->object) &&
                !IsBelow(b->object, g.object) && g.object->GetComponentInParent<Canvas>() != b->object->GetComponentInParent<Canvas>() &&
                g.path.find("(invisible)") == std::string::npos && Covers(g.box, b->box))
                s.problems.push_back(g.path + " " + Px(g.box) + " draws over button " + b->path);

    // What belongs to play is gone outside it; the hints only at a scene's start on menu and HUD.
    Leftovers<ComboMessageView>("the combo banner", rules.inPlay, s.problems);
    // This view and the next are two separate types reported in the same words; the path in the
    // problem tells them apart.
    Leftovers<PointPopUpView>("the point pop-up", rules.inPlay, s.problems);
    Leftovers<PopUpPointView>("the point pop-up", rules.inPlay, s.problems);
    // The HUD stays through the level-end banner; once another page is up it must be gone.
    Leftovers<UIGamePlay>("the HUD", rules.inPlay || (!UIGameOver::Instance() && !UIPurchase::Instance() && !UIMenu::Instance()),
                          s.problems);
    // The rings may stay active as long as they are faded out, so their alpha is tested too. The
    // hints below are judged the same way.
    if (!rules.inPlay)
        for (GameObject* root : SceneRoots())
            for (const VirtualJoystick* j : root->GetComponentsInChildren<VirtualJoystick>())
                for (const Image* ring : {j->bgImg.get(), j->jsImg.get()})
                    if (ring && ring->isActiveAndEnabled() && Alpha(*ring) >= kMinAlpha)
                        s.problems.push_back("the joystick ring " + PathOf(ring->gameObject()) + " still shows");
    if (!rules.hintsAllowed)
        for (GameObject* root : SceneRoots())
            for (const TutorialView* tv : root->GetComponentsInChildren<TutorialView>())
                for (const Ref<Image>& hint : tv->images)
                    if (hint && hint->isActiveAndEnabled() && Alpha(*hint) >= kMinAlpha)
                        s.problems.push_back("the hint " + PathOf(hint->gameObject()) + " still shows");

    Rect hero;
    // HeroBox fails without a hero or a camera, and then both rules are passed over without a
    // problem being reported.
    if ((rules.heroClear || rules.wayAheadClear) && HeroBox(hero)) {
        if (rules.heroClear)
            for (const Element& e : s.elements)
                if (!e.fullScreen && e.path.find("(invisible)") == std::string::npos && !ModalOver(s, e) && Covers(e.box, hero))
                    s.problems.push_back(e.path + " " + Px(e.box) + " covers the hero " + Px(hero));
        if (rules.wayAheadClear) {
            // The track the hero runs into: a column over the hero up to near the top bar.
            const float cx = hero.center().x, w = 0.36f * rules.width;
            const Rect ahead{cx - w / 2, hero.y + hero.height, w, 0.84f * rules.height - (hero.y + hero.height)};
            for (const Element* t : texts)
                if (Covers(t->box, ahead)) s.problems.push_back("text " + t->path + " " + Px(t->box) + " hides the way ahead " + Px(ahead));
        }
    }
    return s.problems;
}

// ---------------------------------------------------------------------------------------------
// The moments
// ---------------------------------------------------------------------------------------------

const std::vector<PhoneShape>& PhoneShapes() {
    // Name, width, height, then the strip kept free at the top. The names select shapes in
    // LayoutCheckOptions and also go into the picture files' names.
    static const std::vector<PhoneShape> shapes = {
        {"9:16", 1080, 1920, 0},
        {"9:19.5", 1080, 2340, 80},
        {"9:21", 1080, 2520, 80},
        {"3:4", 1536, 2048, 0},
    };
    return shapes;
}

namespace {

// A fixed step, so a moment is reached after the same number of frames however fast the machine
// is.
constexpr float kFrame = 1.0f / 60;

// One game in-process with the app's local services, the way a fresh install meets it.
class Game {
public:
    Game(const PhoneShape& shape, LocalAds::Mode ads)
        : ads_(LocalAds::Options{ads, /*playsByItself=*/false}), purchasing_(LocalPurchasing::Mode::Ask) {
        shape_ = shape;
    }
    // The game's flags are global and would carry over into the next moment's game. This body runs
    // before the members are destroyed, so the session still exists while they are reset.
    ~Game() { GlobalData::ResetAll(); }

    // Prepares everything short of the scene. Start is a separate call so that RunLayoutCheck can
    // write a moment's settings in between, after the store is attached and before the scene is
    // built.
    bool Load(const std::string& contentDir, bool picture, std::string& error) {
        session_ = std::make_unique<Session>();
        session_->world().MakeCurrent();
        ResetGameProcess(11);
        // The store's controller of an earlier game died with that game's sandbox store.
        StoreManager::ResetForNewRun();
        // The session keeps using this store after the call, so `store_` is declared ahead of
        // `session_`: members are destroyed in reverse order.
        session_->UseSettings(&store_);
        std::vector<std::string> errors;
        if (!session_->LoadContent(contentDir, errors)) {
            error = "the content in " + contentDir + " was refused" + (errors.empty() ? "" : ": " + errors.front());
            return false;
        }
        std::string text;
        // A config.json that cannot be read is passed over; one that is read but does not merge
        // fails the load.
        if (ReadWholeFile(contentDir + "/config.json", text) && !Config::Merge(text, &error)) return false;
        games_.Install();
        purchasing_.Install();
        ads_.Install();
        // Set before Start, so the scene comes up at the shape's size from its first frame.
        session_->input().screenWidth = shape_.width;
        session_->input().screenHeight = shape_.height;
        if (picture) {
            picture_ = HeadlessPicture::Create(session_->world(), shape_.width, shape_.height, error);
            if (!picture_) return false;
        }
        return true;
    }
    void Start() { session_->StartScene(); }

    SettingsStore& settings() { return store_; }
    World& world() { return session_->world(); }

    void Seconds(float s) {
        // Rounds to whole frames: 0.2 seconds make 12 and 1.5 make 90. Plain truncation could lose
        // a frame when the division lands just under a whole number.
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) Frame();
    }
    void Frame() {
        session_->Frame(kFrame);
        // Ends the frame's input after the session has seen it. Click and Press do not take
        // pointerDown back themselves, nor Click and Release pointerUp, so frames must be run
        // through here and not on the session directly.
        session_->input().EndFrame();
    }
    // Takes two frames, one with the pointer going down and one with it going up, because a tap
    // needs both. Returns false, with no input sent, when the named object offers no point to
    // click.
    bool Click(const std::string& name) {
        Vector2 p;
        if (!UiClickPoint(world(), name, p)) return false;
        InputState& in = session_->input();
        in.pointer = p;
        in.pointerDown = in.pointerHeld = true;
        Frame();
        in.pointerHeld = false;
        in.pointerUp = true;
        Frame();
        return true;
    }
    /// The finger down low on the screen and pushed forward: the game starts and the hero runs.
    void Press() {
        // Goes down at 85% of the width and half the height, then moves up 20 pixels a frame for
        // six frames: on 1080 x 1920 from (918, 960) to (918, 1080). The finger is still held on
        // return, so the run goes on until Release.
        InputState& in = session_->input();
        in.pointer = {shape_.width * 0.85f, shape_.height * 0.5f};
        in.pointerDown = in.pointerHeld = true;
        Frame();
        for (int i = 1; i <= 6; ++i) {
            in.pointer.y += 20;
            Frame();
        }
    }
    void Release() {
        InputState& in = session_->input();
        in.pointerHeld = false;
        in.pointerUp = true;
        Frame();
    }
    GameObject* Root(const std::string& name) {
        for (GameObject* g : SceneRoots())
            if (g->name() == name) return g;
        return nullptr;
    }
    bool Picture(RgbaImage& out, std::string& error) {
        // Works only after a Load that asked for a picture.
        if (!picture_) return false;
        out.width = shape_.width;
        out.height = shape_.height;
        return picture_->RenderAndRead(out.pixels, error);
    }

private:
    PhoneShape shape_;
    MemorySettingsStore store_;
    LocalGamesPlatform games_;
    LocalAds ads_;
    LocalPurchasing purchasing_;
    // The picture owns the GL context the world draws with: it outlives the session.
    std::unique_ptr<HeadlessPicture> picture_;
    std::unique_ptr<Session> session_;
};

// Null while there is no hub or it has no level controller, so callers must test it.
LevelController* Level() {
    const Controller* hub = Controller::self();
    return hub ? hub->levelController.get() : nullptr;
}

// RunLayoutCheck calls `before` between Load and Start and `reach` after Start, and checks the
// screen as `reach` leaves it. `before` may be empty, `reach` may not.
struct Moment {
    const char* name;
    ScreenRules rules;  // width, height and safe area are the shape's
    LocalAds::Mode ads = LocalAds::Mode::Ready;
    std::function<void(SettingsStore&)> before;   // settings before the scene is built
    std::function<bool(Game&)> reach;             // false: the moment could not be reached
};

// Plays until the level ends with `success`, then on until its results have settled; with
// `everyOffer` the results' menu shows both of its offer buttons (free gift, free coins), as it
// does when both are due, so the page is checked at its fullest.
bool FinishLevel(Game& g, bool success, bool everyOffer = false) {
    // The finger stays down through the end of the level and is lifted only once the results are
    // up, so the change of pages is also tried with a touch held.
    g.Press();
    g.Seconds(1.0f);
    LevelController* level = Level();
    if (!level || !GlobalData::isInGamePlay) return false;
    // A combo scored just before the end must not outlive play.
    if (level->comboMessage) level->comboMessage->Show("COMBO x3");
    level->OnLevelFinish(success);
    g.Seconds(0.2f);
    // A second message, this time after the end: the first tests that a banner already up is taken
    // down, this one that a late one does not stay.
    if (level->comboMessage) level->comboMessage->Show("COMBO x4");
    g.Seconds(success ? 6.0f : 3.0f);
    g.Release();
    g.Seconds(0.5f);
    if (everyOffer) {
        UIGameOver* page = UIGameOver::Instance();
        if (!page) return false;
        // Switched on directly, since a fresh install may not have either offer due.
        for (GameObject* offer : {page->freeGift.get(), page->videoOffer.get()})
            if (offer) offer->SetActive(true);
        g.Seconds(0.1f);
    }
    return static_cast<bool>(GlobalData::isGameOver);
}

bool OpenShop(Game& g) {
    g.Seconds(0.5f);
    if (!g.Click("ShopButton")) return false;
    g.Seconds(1.5f);
    // The banner comes back on the way to the shop after a game, as it does on a phone.
    AdService::ShowBanner();
    g.Seconds(0.3f);
    return true;
}

// Switches a top-level panel on directly instead of playing up to the point where the game would
// open it. The half second before lets the scene's start settle, and `seconds` lets the panel's
// own animation finish.
bool Activate(Game& g, const char* root, float seconds) {
    g.Seconds(0.5f);
    GameObject* panel = g.Root(root);
    if (!panel) return false;
    panel->SetActive(true);
    g.Seconds(seconds);
    return true;
}

// Builds the list anew on each call. Its order is the order of the names in LayoutMoments and of
// the tiles on a sheet.
std::vector<Moment> Moments() {
    ScreenRules menu;
    menu.hintsAllowed = true;
    menu.heroClear = true;
    // All defaults: the rules for a page that stands by itself.
    ScreenRules page;
    // A dialog over the menu at a scene's start: the menu's hints may be up under it.
    ScreenRules overMenu;
    overMenu.hintsAllowed = true;
    ScreenRules play;
    play.inPlay = true;
    play.hintsAllowed = true;
    play.wayAheadClear = true;
    // The moments below capture this by copy, because their functions are stored and run after
    // Moments has returned.
    const auto banner = [](Game& g) {
        AdService::ShowBanner();
        g.Seconds(0.2f);
    };
    return {
        {"menu", menu, LocalAds::Mode::Ready, nullptr,
         [banner](Game& g) {
             g.Seconds(1.0f);
             banner(g);
             g.Seconds(1.8f);  // the hints are up now
             return true;
         }},
        {"menu with settings", menu, LocalAds::Mode::Ready, nullptr,
         [banner](Game& g) {
             g.Seconds(2.0f);  // the hints come up over it
             banner(g);
             const bool ok = g.Click("SettingsButton");
             g.Seconds(0.5f);
             return ok;
         }},
        {"menu before a boss", menu, LocalAds::Mode::Ready,
         [](SettingsStore& s) {
             // Written before the scene is built, so the menu comes up with these values already
             // in place.
             s.SetInt("LEVEL_KEY", 4);
             s.SetInt("NEXT_BOSS_KEY", 1);
         },
         [banner](Game& g) {
             g.Seconds(0.5f);
             banner(g);
             g.Seconds(1.0f);
             return true;
         }},
        {"HUD in play", play, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             g.Press();
             g.Seconds(0.8f);
             // Shown half a second before the check, so the message is judged together with the
             // HUD while the finger is still down.
             if (LevelController* level = Level(); level && level->comboMessage) level->comboMessage->Show("DOUBLE KILL!! x2");
             g.Seconds(0.5f);
             return static_cast<bool>(GlobalData::isInGamePlay);
         }},
        {"at the finish", ScreenRules{0, 0, 0, true, true, false, false}, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             // The hero set down a few metres before the finish spot, the camera given time to
             // follow: the finish sign stands over its pad in view.
             g.Press();
             // Lets go at once, or the hero would run on from the place it is set down at below.
             g.Release();
             g.Seconds(1.0f);
             const FinishSpotView* finish = FindObjectOfType<FinishSpotView>();
             const Controller* hub = Controller::self();
             PlayerController* pc = hub ? hub->playerController.get() : nullptr;
             if (!finish || !pc || !GlobalData::isInGamePlay) return false;
             // The people are taken out of the picture first: one that reaches the hero would
             // end the level on its kill before the camera has followed.
             for (int i = 0; i < 500; ++i) {
                 // Relies on the search passing over inactive objects, so that each round finds
                 // another person. The bound of 500 keeps the loop finite if one should turn up
                 // again.
                 EnemyView* person = FindObjectOfType<EnemyView>();
                 if (!person) break;
                 person->gameObject()->SetActive(false);
             }
             pc->transform()->SetPosition(finish->transform()->position() + Vector3{0, 0.6f, -7});
             g.Seconds(1.5f);
             return static_cast<bool>(GlobalData::isInGamePlay);
         }},
        {"won, banner", page, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             g.Press();
             g.Seconds(1.0f);
             LevelController* level = Level();
             if (!level || !GlobalData::isInGamePlay) return false;
             // Ends the level directly rather than through FinishLevel, whose longer wait would
             // run past the banner this moment is about.
             level->OnLevelFinish(true);
             g.Release();
             g.Seconds(0.7f);  // the banner's face and caption are up
             return static_cast<bool>(GlobalData::isGameOver);
         }},
        {"won, coin offer", page, LocalAds::Mode::Ready, nullptr, [](Game& g) { return FinishLevel(g, true); }},
        {"won", page, LocalAds::Mode::None, nullptr, [](Game& g) { return FinishLevel(g, true, true); }},
        {"lost, revive offer", page, LocalAds::Mode::Ready, nullptr, [](Game& g) { return FinishLevel(g, false); }},
        {"lost", page, LocalAds::Mode::None, nullptr, [](Game& g) { return FinishLevel(g, false, true); }},
        {"shop", page, LocalAds::Mode::Ready, nullptr, OpenShop},
        {"shop, ads removed", page, LocalAds::Mode::Ready,
         [](SettingsStore& s) { s.SetInt(StoreManager::RemoveAdProductId(), 1); }, OpenShop},
        {"shop, store dialog", page, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             if (!OpenShop(g) || !g.Click("Pack1000")) return false;
             g.Seconds(0.5f);
             return true;
         }},
        {"coin offer", page, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             if (!OpenShop(g) || !IncentivePopUp::Instance()) return false;
             IncentivePopUp::Instance()->OpenCoinPopUp();
             g.Seconds(0.8f);
             return true;
         }},
        {"reward popup", overMenu, LocalAds::Mode::Ready, nullptr,
         [banner](Game& g) {
             g.Seconds(2.0f);  // while the hints show
             banner(g);
             if (!IncentivePopUp::Instance()) return false;
             IncentivePopUp::Instance()->Open("50 COINS!", "OK", false, nullptr);
             g.Seconds(0.8f);
             return true;
         }},
        {"question popup", overMenu, LocalAds::Mode::Ready, nullptr,
         [banner](Game& g) {
             g.Seconds(2.0f);  // while the hints show
             banner(g);
             if (!PopUp::Instance()) return false;
             PopUp::Instance()->Open("", "Do you really want to quit the game?", "YES", "NO", false, nullptr, nullptr);
             g.Seconds(0.8f);
             return true;
         }},
        {"revive window", overMenu, LocalAds::Mode::Ready, nullptr,
         [banner](Game& g) {
             g.Seconds(0.5f);
             banner(g);
             if (!PopUp::Instance()) return false;
             PopUp::Instance()->OpenRevivePopUp(nullptr, nullptr);
             g.Seconds(0.3f);
             return true;
         }},
        {"message", overMenu, LocalAds::Mode::Ready, nullptr,
         [banner](Game& g) {
             g.Seconds(2.0f);  // while the hints show
             banner(g);
             UIMessage* m = UIMessage::Instance();
             // The line is a child of the message page, looked up by name and shown directly, so
             // no purchase has to fail first.
             GameObject* root = g.Root("UIMessage");
             Transform* line = root ? root->transform()->Find("NotEnoughCoins") : nullptr;
             if (!m || !line) return false;
             m->Show(line->gameObject());
             g.Seconds(0.5f);
             return true;
         }},
        {"free gift", page, LocalAds::Mode::Ready, nullptr, [](Game& g) { return Activate(g, "FreeGift", 1.0f); }},
        {"character gift", page, LocalAds::Mode::Ready, nullptr, [](Game& g) { return Activate(g, "CharacterGift", 1.0f); }},
        {"video offer", page, LocalAds::Mode::Ready, nullptr, [](Game& g) { return Activate(g, "VideoOffer", 4.0f); }},
        {"leaderboard", page, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             g.Seconds(0.5f);
             // A player with a few games behind them (the game reports each new best).
             for (const long long s : {40LL, 120LL, 260LL, 410LL, 95LL, 1250LL})
                 GamesServices::platform().ReportScore(s, Config::GetString("games.leaderboard"), nullptr);
             // The leaderboard button is reached through the settings, and the scores are already
             // reported by the time the page opens.
             if (!g.Click("SettingsButton")) return false;
             g.Seconds(0.3f);
             if (!g.Click("LeaderboardButton")) return false;
             g.Seconds(1.0f);
             return true;
         }},
        {"house interstitial", page, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             g.Seconds(0.5f);
             AdService* ads = AdService::Instance();
             if (!ads) return false;
             ads->ShowInterstitialAd();
             g.Seconds(0.5f);
             return true;
         }},
        {"house video", page, LocalAds::Mode::Ready, nullptr,
         [](Game& g) {
             g.Seconds(0.5f);
             AdService* ads = AdService::Instance();
             if (!ads) return false;
             ads->ShowVideoAd(nullptr);
             g.Seconds(1.0f);
             return true;
         }},
    };
}

// An empty list selects everything. Names must match exactly, and one that fits nothing simply
// selects nothing.
bool Wanted(const std::vector<std::string>& list, const std::string& name) {
    return list.empty() || std::find(list.begin(), list.end(), name) != list.end();
}

// Colons are not allowed in file names on some systems: "9:19.5" becomes "9x19.5".
std::string FileShape(std::string name) {
    std::replace(name.begin(), name.end(), ':', 'x');
    return name;
}

}  // namespace

std::vector<std::string> LayoutMoments() {
    std::vector<std::string> names;
    for (const Moment& m : Moments()) names.push_back(m.name);
    return names;
}

// The return value says whether the check could run, not whether the screens are in order: faults
// go into `problems` and the result is still true. It is false, with the reason in `error`, when a
// game does not load, a moment is not reached or a picture fails, and what was found until then
// stays in `problems`.
bool RunLayoutCheck(const LayoutCheckOptions& options, std::vector<LayoutProblem>& problems, std::string& error) {
    const bool pictures = !options.sheetDir.empty();
    for (const PhoneShape& shape : PhoneShapes()) {
        if (!Wanted(options.shapes, shape.name)) continue;
        SheetLayout layout;
        layout.columns = 7;
        layout.tileWidth = 270;
        // Multiplies before dividing, as these are whole numbers: 270 × 2340 / 1080 = 585, while
        // 2340 / 1080 taken first would be cut to 2 and give 540.
        layout.tileHeight = 270 * shape.height / shape.width;
        layout.labelHeight = 26;
        ContactSheet sheet(layout);
        for (const Moment& m : Moments()) {
            if (!Wanted(options.moments, m.name)) continue;
            // A new game for each moment and shape, destroyed at the end of the round, so nothing
            // one moment did can reach the next.
            Game game(shape, m.ads);
            if (!game.Load(options.contentDir, pictures, error)) return false;
            if (m.before) m.before(game.settings());
            game.Start();
            if (!m.reach(game)) {
                error = std::string("the moment \"") + m.name + "\" could not be reached at " + shape.name;
                return false;
            }
            // A copy, because the rules in the list carry no size; the shape's is filled in here.
            ScreenRules rules = m.rules;
            rules.width = shape.width;
            rules.height = shape.height;
            rules.safeTop = shape.safeTop;
            // Checked before the picture is taken and with no frame run in between, so the picture
            // shows the state the problems describe.
            for (std::string& p : CheckScreen(game.world(), rules)) problems.push_back({m.name, shape.name, std::move(p)});
            if (pictures) {
                RgbaImage frame;
                if (!game.Picture(frame, error)) return false;
                sheet.Add(frame, m.name);
                // Single frames are written only along with the sheets: without a sheetDir no
                // picture exists and frameDir has no effect.
                if (!options.frameDir.empty()) {
                    const std::string path = options.frameDir + "/" + FileShape(shape.name) + " " + m.name + ".png";
                    if (!Graphics::WritePng(path, frame.width, frame.height, frame.pixels, error)) return false;
                }
            }
        }
        // A sheet with no tiles composes to an empty image, so no file is written when the moments
        // asked for match none.
        if (pictures && sheet.size() > 0) {
            const RgbaImage out = sheet.Compose();
            const std::string path = options.sheetDir + "/layout_" + FileShape(shape.name) + ".png";
            if (!Graphics::WritePng(path, out.width, out.height, out.pixels, error)) return false;
        }
    }
    return true;
}

}  // namespace drelk
