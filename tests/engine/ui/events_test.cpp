// The event system: who gets the press and the click, drags with their threshold, the scroll
// view, and events landing before Update.
#include "engine/ui/ui_fixture.h"

namespace drelk::test {
namespace {

// The tests place objects, feed the pointer through Down, Move, Up and Tap, and compare the names
// that the handlers add to Calls() in order. At this screen size one canvas unit is one pixel, so
// positions and pointer coordinates can be compared directly.
class EventsTest : public UiTest {
protected:
    void SetUp() override { Screen(1080, 1920); }
};

TEST_F(EventsTest, TheTopmostOfTwoOverlappingButtonsGetsTheClick) {
    GameObject* canvas = MakeCanvas();
    Button* first = MakeButton("First", canvas, {500, 500});
    Button* second = MakeButton("Second", canvas, {560, 520});  // drawn later, on top
    Tap({540, 510});
    EXPECT_EQ(Calls(), std::vector<std::string>{"Second.onClick"});

    // Draw order decides, not creation order: moved first among its siblings, Second is under.
    Calls().clear();
    // Under the same canvas, later siblings draw on top, and the pointer follows that order.
    second->transform()->SetAsFirstSibling();
    Tap({540, 510});
    EXPECT_EQ(Calls(), std::vector<std::string>{"First.onClick"});

    // Where only one lies, that one.
    Calls().clear();
    // This point lies outside First, so Second gets the click even though it is now the lower one.
    Tap({640, 560});
    EXPECT_EQ(Calls(), std::vector<std::string>{"Second.onClick"});
    (void)first;
}

TEST_F(EventsTest, ACanvasWithAHigherSortingOrderIsOnTop) {
    // The canvas with the higher order is made first, so creation order would give the opposite
    // answer.
    GameObject* top = MakeCanvas("Top", 5);
    GameObject* below = MakeCanvas("Below", 0);
    MakeButton("OnTop", top, {500, 500});
    MakeButton("Under", below, {500, 500});
    Tap({500, 500});
    EXPECT_EQ(Calls(), std::vector<std::string>{"OnTop.onClick"});
}

TEST_F(EventsTest, OnlyRaycastTargetsBlockThePointer) {
    struct Case {
        bool raycastTarget;
        std::vector<std::string> calls;
    };
    // The cover lies over the whole screen and has no handler. As a raycast target it takes the
    // tap and nothing is called; otherwise the tap passes through to the button.
    for (const Case& c : {Case{false, {"Button.onClick"}}, Case{true, {}}}) {
        SCOPED_TRACE(c.raycastTarget);
        Calls().clear();
        GameObject* canvas = MakeCanvas();
        MakeButton("Button", canvas, {500, 500});
        GameObject* cover = MakeRect("Cover", canvas, {0, 0}, {0, 0}, {1080, 1920});
        cover->AddComponent<Image>()->raycastTarget = c.raycastTarget;
        Tap({500, 500});
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Ui::IsPointerOverUi(), true);  // the cover or the button
        // Removed at once, so that this row's cover and button are not still there to be hit in
        // the next row.
        DestroyImmediate(canvas);
    }
}

TEST_F(EventsTest, AClickNeedsTheReleaseOnTheSameInteractableButton) {
    GameObject* canvas = MakeCanvas();
    Button* b = MakeButton("B", canvas, {500, 500});
    const Color pressed = b->pressedColor;
    Down({500, 500});
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(b->GetComponent<Image>()->tint(), pressed);
    // The press ends on release wherever the pointer is, and the tint returns to normal, but
    // without a click.
    Up({900, 1500});  // slid off before letting go
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(b->GetComponent<Image>()->tint(), b->normalColor);
    EXPECT_TRUE(Calls().empty());

    // A disabled button takes its disabled tint and ignores a tap; the last tap shows that
    // enabling it again is enough to restore it.
    b->SetInteractable(false);
    Tap({500, 500});
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(b->GetComponent<Image>()->tint(), b->disabledColor);
    b->SetInteractable(true);
    Tap({500, 500});
    EXPECT_EQ(Calls(), std::vector<std::string>{"B.onClick"});
}

TEST_F(EventsTest, ADragBeginsPastTheThresholdThenDragsAndEndsInOrder) {
    GameObject* canvas = MakeCanvas();
    GameObject* pad = MakeRect("Pad", canvas, {0, 0}, {100, 100}, {600, 600});
    pad->AddComponent<Image>();
    pad->AddComponent<PointerRecorder>();
    // The distances below are chosen around this value, so the test means nothing with another
    // one.
    ASSERT_EQ(Ui::dragThreshold(), 10.0f);
    Down({300, 300});
    // The distance is the root of 6 * 6 + 5 * 5, about 7.8.
    Move({306, 305});  // 7.8 px: not yet a drag
    EXPECT_EQ(Calls(), std::vector<std::string>{"Pad.Down"});
    // Crossing the threshold sends BeginDrag and a first Drag in the same move.
    Move({312, 300});  // 12 px from the press
    Move({400, 350});
    Move({400, 350});  // no movement, no drag event
    // The release is at a new position, which makes the third Drag before Up. The pad is still
    // under the pointer and also took the press, so it gets a Click as well, and EndDrag comes
    // last.
    Up({420, 360});
    const std::vector<std::string> expected = {"Pad.Down", "Pad.BeginDrag", "Pad.Drag", "Pad.Drag",
                                               "Pad.Drag", "Pad.Up",        "Pad.Click", "Pad.EndDrag"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(EventsTest, EventsGoToTheNearestHandlerUpTheParents) {
    GameObject* canvas = MakeCanvas();
    // Has no image, so the pointer cannot hit it directly. It hears the tap only because the hit
    // on Inner is passed up to the nearest parent with a handler.
    GameObject* outer = MakeRect("Outer", canvas, {0, 0}, {0, 0}, {800, 800});
    outer->AddComponent<PointerRecorder>();
    GameObject* inner = MakeRect("Inner", outer, {0, 0}, {100, 100}, {200, 200});
    inner->AddComponent<Image>();  // the target; no handler of its own
    Tap({150, 150});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Outer.Down", "Outer.Up", "Outer.Click"}));
}

struct AxisCase {
    bool horizontal, vertical;
    Vector2 moved;  // of the content, canvas units
};

TEST_F(EventsTest, AScrollViewMovesItsContentWithTheFingerAlongItsAxesOnly) {
    Screen(1080, 2400);  // 1.118 pixels per unit: the finger's pixels become units
    // The height is 2400/1920 = 1.25 times that of the other tests and the width is the same; the
    // scale is the geometric mean of the two ratios, about 1.118.
    const float s = std::sqrt(1.25f);
    for (const AxisCase& c : {AxisCase{false, true, {0, 100}}, AxisCase{true, false, {-50, 0}}, AxisCase{true, true, {-50, 100}}}) {
        SCOPED_TRACE(std::to_string(c.horizontal) + std::to_string(c.vertical));
        GameObject* canvas = MakeCanvas();
        GameObject* view = MakeRect("View", canvas, {0.5f, 0.5f}, {}, {800, 1200});
        view->AddComponent<Image>();
        GameObject* content = MakeRect("Content", view, {0.5f, 1}, {0, 0}, {800, 3000});
        auto* scroll = view->AddComponent<ScrollRect>();
        scroll->content = content->GetComponent<RectTransform>();
        scroll->horizontal = c.horizontal;
        scroll->vertical = c.vertical;
        Down({540, 1200});
        // About 62 pixels, well past the drag threshold. The content follows the whole way from
        // the press, including the part below the threshold.
        Move({540 - 25 * s, 1200 + 50 * s});
        Move({540 - 50 * s, 1200 + 100 * s});
        EXPECT_TRUE(scroll->dragging());
        // The finger went -50 units in x and 100 in y in each row; an axis that is switched off
        // stays at 0.
        EXPECT_TRUE(Near2(content->GetComponent<RectTransform>()->anchoredPosition, c.moved, 1e-3f));
        // No inertia: once let go it stays.
        Up({540 - 50 * s, 1200 + 100 * s});
        // A far move with no button held, which would drag the content a long way if the scroll
        // view still followed the pointer.
        Move({0, 0});
        EXPECT_FALSE(scroll->dragging());
        EXPECT_TRUE(Near2(content->GetComponent<RectTransform>()->anchoredPosition, c.moved, 1e-3f));
        DestroyImmediate(canvas);
    }
}

TEST_F(EventsTest, DraggingAScrollViewFromAButtonTakesThePressFromIt) {
    GameObject* canvas = MakeCanvas();
    GameObject* view = MakeRect("View", canvas, {0, 0}, {0, 0}, {1080, 1920});
    view->AddComponent<Image>();
    view->AddComponent<PointerRecorder>();  // hears the view's drags beside the ScrollRect
    GameObject* content = MakeRect("Content", view, {0, 0}, {0, 0}, {1080, 4000});
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->content = content->GetComponent<RectTransform>();
    scroll->horizontal = false;
    Button* b = MakeButton("Item", content, {540, 500});
    // The button is the nearest handler for the press, so the view's recorder gets no Down.
    Down({540, 500});
    EXPECT_TRUE(b->pressed());
    // 60 pixels is a drag. The button does not handle drags, so the view above it takes over and
    // the button loses its press.
    Move({540, 560});
    EXPECT_FALSE(b->pressed());
    Up({540, 560});
    // No Item.onClick, although the release is where the drag ended and the button moved along
    // with the content.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"View.BeginDrag", "View.Drag", "View.EndDrag"}));
    EXPECT_TRUE(Near2(scroll->content->anchoredPosition, {0, 60}));
}

// Reads in Update whether the press was already handled in this frame.
class TouchToStart : public Component, public IPointerDownHandler {
    DRELK_COMPONENT(TouchToStart, Component)
public:
    bool started = false;
    bool seenInUpdate = false;
    void OnPointerDown(PointerEventData&) override { started = true; }
    // Button-down is true only in the frame of the press. If pointer events came after Update,
    // started would still be false here and seenInUpdate would never be set.
    void Update() override {
        if (Input::GetMouseButtonDown(0)) seenInUpdate = started;
    }
};

TEST_F(EventsTest, PointerEventsAreDispatchedBeforeUpdateInTheSameFrame) {
    GameObject* canvas = MakeCanvas();
    GameObject* start = MakeRect("Start", canvas, {0, 0}, {0, 0}, {1080, 1920});
    start->AddComponent<Image>();
    auto* t = start->AddComponent<TouchToStart>();
    world.Frame(1.0f / 60);  // Start runs
    // Runs a frame itself, so both flags can be checked right after it.
    Down({540, 960});
    EXPECT_TRUE(t->started);
    EXPECT_TRUE(t->seenInUpdate);
}

}  // namespace
}  // namespace drelk::test
