// The floating joystick: where it lands, the direction and the knob for each drag, the strength
// that trails the finger by one event, and the drag that starts a game from the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "game/screens/UIPurchase.h"
#include "player_fixture.h"

namespace drelk::test {
namespace {

class JoystickTest : public PlayerTest {
protected:
    Vector2 Knob() const { return joystick->jsImg->rectTransform()->anchoredPosition; }
    Vector2 BaseCentre() const { return joystick->bgImg->rectTransform()->screenCenter(); }
    int GamesStarted() const {
        const auto names = analytics.Names();
        return static_cast<int>(std::count(names.begin(), names.end(), "analytics:level_start"));
    }
};

TEST_F(JoystickTest, DirectionKnobAndStrengthFollowTheFingerOneEventBehind) {
    // A 300 × 300 base: x = 2 · offset.x / 300, the knob at a third of the base, strength in
    // units of 33 measured before the knob moves for the event.
    struct Step {
        const char* what;
        char action;  // 'p' press, 'd' drag, 'r' release
        Vector2 finger;
        float distance;
        Vector3 direction;
        Vector2 knob;
    } steps[] = {
        {"press: the joystick lands under the finger", 'p', {300, 500}, 0, {0, 0, 0}, {0, 0}},
        {"half a base to the right", 'd', {450, 500}, 0, {1, 0, 0}, {100, 0}},
        {"up and right", 'd', {375, 575}, 100.0f / 33, {0.5f, 0, 0.5f}, {50, 50}},
        {"beyond the corner: clamped to length 1", 'd', {600, 800}, 70.7107f / 33, {0.7071f, 0, 0.7071f}, {70.71f, 70.71f}},
        {"release: strength kept, knob centred", 'r', {600, 800}, 70.7107f / 33, {0, 0, 0}, {0, 0}},
        {"a new touch starts from 0 elsewhere", 'p', {800, 1200}, 0, {0, 0, 0}, {0, 0}},
        {"straight up", 'd', {800, 1260}, 0, {0, 0, 0.4f}, {0, 40}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.action == 'p') Press(s.finger);
        if (s.action == 'd') Drag(s.finger);
        if (s.action == 'r') Release();
        EXPECT_NEAR(joystick->distance, s.distance, 1e-3f);
        EXPECT_TRUE(Near(joystick->InputDirection, s.direction));
        EXPECT_NEAR(Knob().x, s.knob.x, 0.01f);
        EXPECT_NEAR(Knob().y, s.knob.y, 0.01f);
        if (s.action == 'p') {
            EXPECT_NEAR(BaseCentre().x, s.finger.x, 0.01f);
            EXPECT_NEAR(BaseCentre().y, s.finger.y, 0.01f);
        }
    }
    EXPECT_FALSE(Input::multiTouchEnabled());
}

TEST_F(JoystickTest, ATouchStartsOneGameFromTheMenuOnly) {
    GameObject* shop = nullptr;
    struct Case {
        const char* label;
        std::function<void()> arrange;
        bool starts;
    } cases[] = {
        {"menu", [] {}, true},
        {"boss introduction", [&] { pc->isBossFocusing = true; }, false},
        {"shop open",
         [&] {
             shop = world.NewObject("Shop");
             shop->AddComponent<UIPurchase>()->SetEnabled(false);  // registered, nothing else
             world.Activate(*shop);
         },
         false},
        {"after game over", [] { GlobalData::isGameOver = true; }, false},
        {"game running", [] { GlobalData::isInGamePlay = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GlobalData::ResetAll();
        pc->isBossFocusing = false;
        if (shop) DestroyImmediate(shop);
        shop = nullptr;
        c.arrange();
        analytics.calls.clear();

        Press({500, 700});
        EXPECT_EQ(GlobalData::isToMove, c.starts);
        // The touch that starts the game already runs the hero (the UI hears it before Update).
        EXPECT_EQ(view->IsRunning, c.starts);
        Drag({560, 700});
        Drag({600, 760});
        EXPECT_EQ(GamesStarted(), c.starts ? 1 : 0);
        Release();
        view->StopRunning();
    }
}

}  // namespace
}  // namespace drelk::test
