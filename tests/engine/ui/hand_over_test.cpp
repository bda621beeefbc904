// Handing a press in progress to another object: the giver hears its release at once and no
// click follows; the taker hears the press, then the drag and the release as if it had been
// touched; and nothing is handed without a press or without a taker.
#include "engine/ui/ui_fixture.h"

namespace drelk::test {
namespace {

// On press, gives the pointer to `to`.
class Giver : public Component, public IPointerDownHandler {
    DRELK_COMPONENT(Giver, Component)
public:
    Ref<GameObject> to;
    void OnPointerDown(PointerEventData&) override { Ui::HandOverPointer(to.get()); }
};

class HandOverTest : public UiTest {
protected:
    void SetUp() override { Screen(1080, 1920); }
};

TEST_F(HandOverTest, TheTakerGetsThePressTheDragAndTheReleaseAndTheGiverNoClick) {
    GameObject* canvas = MakeCanvas();
    // The taker lies elsewhere (below the button, like the joystick's full-screen catcher on a
    // lower canvas): where the finger moves does not matter once it is handed over.
    GameObject* taker = MakeRect("Taker", canvas, {0, 0}, {0, 0}, {200, 200});
    taker->AddComponent<Image>();
    taker->AddComponent<PointerRecorder>();
    Button* button = MakeButton("Play", canvas, {540, 500});
    button->gameObject()->AddComponent<Giver>()->to = taker;

    Down({540, 500});
    EXPECT_FALSE(button->pressed()) << "the button let go of the press";
    EXPECT_EQ(Calls(), std::vector<std::string>{"Taker.Down"});
    Move({540, 560});
    Move({560, 620});
    Up({560, 620});
    const std::vector<std::string> expected = {"Taker.Down", "Taker.BeginDrag", "Taker.Drag", "Taker.Drag", "Taker.Up",
                                               "Taker.EndDrag"};
    EXPECT_EQ(Calls(), expected) << "no click for anyone, no second press";

    // The next touch on the button starts over with the button.
    Calls().clear();
    button->gameObject()->GetComponent<Giver>()->SetEnabled(false);
    Tap({540, 500});
    EXPECT_EQ(Calls(), std::vector<std::string>{"Play.onClick"});
}

TEST_F(HandOverTest, NothingIsHandedWithoutAPressOrATaker) {
    GameObject* canvas = MakeCanvas();
    GameObject* taker = MakeRect("Taker", canvas, {0, 0}, {0, 0}, {200, 200});
    taker->AddComponent<Image>();
    taker->AddComponent<PointerRecorder>();
    Ui::HandOverPointer(taker);  // no finger down
    EXPECT_TRUE(Calls().empty());

    Button* button = MakeButton("Play", canvas, {540, 500});
    button->gameObject()->AddComponent<Giver>();  // no taker linked
    Tap({540, 500});
    EXPECT_EQ(Calls(), std::vector<std::string>{"Play.onClick"});
}

}  // namespace
}  // namespace drelk::test
