// The snapping carousel: where it settles with positive and negative spacing, following the
// finger during a drag, one selection event per change of the nearest item, switching off items
// that left the screen sideways (one per frame), and the chevron.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shop_fixture.h"

namespace drelk::shoptest {
namespace {

// Checks the carousel by building one in a simulated world, advancing it frame by frame and
// reading back the content position, item states and selection events. Listen routes each OnSelect
// event into the selected list as the item's name, so a test can compare the whole order of
// announcements. That list lives as long as the fixture, so a test that builds several carousels
// has to clear it between them.
class CarouselTest : public ShopWorld {
protected:
    void Listen(ScrollSnapLayoutGroup& c) {
        selection = c.OnSelect.Subscribe([this](GameObject* item) { selected.push_back(item->name()); });
    }
    EventConnection selection;
    std::vector<std::string> selected;
};

// The content moves opposite to the item: an item placed at x is centred when the content is at
// -x. With spacing -150 and the content at 100, the items are 100, -50 and -200 from the centre,
// so b is nearest and the content settles at 150.
TEST_F(CarouselTest, SettlesOnTheNearestItemWithPositiveAndNegativeSpacing) {
    struct Case {
        const char* label;
        float spacing;
        float startX;          // content position at the layout
        float itemX[3];        // where the layout puts the items
        std::string nearest;
        float settledX;
    } cases[] = {
        {"second nearest", 150, -100, {0, 150, 300}, "b", -150},
        {"negative spacing", -150, 100, {0, -150, -300}, "b", 150},
        {"first nearest", 150, -60, {0, 150, 300}, "a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        selected.clear();
        ScrollSnapLayoutGroup& carousel = Carousel({.spacing = c.spacing, .initialPos = {c.startX, 0, 0}});
        Listen(carousel);
        // No frame has run yet, so these checks see the layout that activation alone produced,
        // before snapping moves the content.
        EXPECT_TRUE(carousel.initializeDone);
        EXPECT_EQ(carousel.itemDistance, 150);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(carousel.items[i]->GetComponent<RectTransform>()->anchoredPosition.x, c.itemX[i]) << i;

        Frames(30);
        EXPECT_NEAR(ContentX(carousel), c.settledX, 0.01f);
        EXPECT_EQ(selected, std::vector<std::string>{c.nearest}) << "one event: the nearest never changed";
        // The centred item grows, the others shrink back.
        for (const Ref<GameObject>& item : carousel.items)
            EXPECT_NEAR(item->transform()->localScale().x, item->name() == c.nearest ? 2.0f : 1.0f, 0.01f);
        DestroyImmediate(carousel.gameObject());
    }
}

TEST_F(CarouselTest, ADragMovesOnlyWithTheFingerAndAnnouncesEveryItemThatWasNearest) {
    ScrollSnapLayoutGroup& carousel = Carousel({.names = {"a", "b", "c", "d", "e"}});
    Listen(carousel);
    Frames(2);
    ASSERT_EQ(selected, std::vector<std::string>{"a"});

    Down({540, 900});
    // Sixteen steps of 30 take the content from -15 to -465. The nearest item changes around -75,
    // -225 and -375, the midpoints between neighbours, which makes b, c and d follow a.
    for (float x = 525; x >= 75; x -= 30) {  // 465 px to the left, past three items
        Move({x, 900});
        EXPECT_NEAR(ContentX(carousel), x - 540, 0.01f) << "no pull toward an item during the drag";
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"a", "b", "c", "d"}));
    Up({75, 900});
    Frames(10);
    // At -465 item 3, placed at 450, is 15 from the centre and item 4 is 135 away, so the release
    // pulls the content back to -450. d was already announced during the drag and is not announced
    // again.
    EXPECT_NEAR(ContentX(carousel), -450, 0.01f);
    EXPECT_EQ(carousel.minItemNum, 3);
    EXPECT_EQ(selected.size(), 4u);
}

TEST_F(CarouselTest, ItemsLeavingTheScreenSidewaysGoOffOnePerFrameAndThatFrameDoesNotSnap) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("item" + std::to_string(i));
    // At content x -20 the items sit at screen x 520 + 150 i: items 5 to 11 are past 1080 + 50.
    ScrollSnapLayoutGroup& carousel = Carousel({.names = names, .initialPos = {-20, 0, 0}});
    auto inactive = [&] {
        int n = 0;
        for (const Ref<GameObject>& item : carousel.items) n += item->activeSelf() ? 0 : 1;
        return n;
    };
    // Seven items are off screen and each takes a frame of its own, so the number of inactive
    // items equals the frame number.
    for (int frame = 1; frame <= 7; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        world.Frame(kFrame);
        EXPECT_EQ(inactive(), frame);
        EXPECT_EQ(ContentX(carousel), -20) << "a frame that switches an item off does no snapping";
    }
    // Item 4 sits at 520 + 600 = 1120, beyond the screen edge but inside the limit of 1130, so it
    // stays on.
    EXPECT_TRUE(carousel.items[4]->activeSelf());
    world.Frame(kFrame);
    EXPECT_EQ(inactive(), 7);
    EXPECT_GT(ContentX(carousel), -20) << "snapping resumes once nothing more goes off";

    // Brought back on screen, they come back.
    carousel.putItemsUnderThisObject->GetComponent<RectTransform>()->anchoredPosition.x = -900;
    carousel.isDragging = true;  // hold the content there
    Frames(4);  // three frames switch items 0 to 2 off, the fourth brings 5 to 10 back
    // With the content at -900, item i is at screen x -360 + 150 i: item 7 at 690 and item 9 at
    // 990, both within the 1080 width.
    EXPECT_TRUE(carousel.items[7]->activeSelf());
    EXPECT_TRUE(carousel.items[9]->activeSelf());
}

TEST_F(CarouselTest, AColumnNeverSwitchesOffItemsAboveOrBelowTheScreen) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("row" + std::to_string(i));
    ScrollSnapLayoutGroup& column = Carousel({.names = names, .spacing = 200, .type = ScrollType::Verical});
    // Row i starts at screen y 960 + 200 i, so from row 5 (1960) on the rows are outside the 1920
    // height and still have to remain active.
    Frames(5);
    for (const Ref<GameObject>& item : column.items) EXPECT_TRUE(item->activeSelf()) << item->name();
    EXPECT_NEAR(column.items[19]->GetComponent<RectTransform>()->anchoredPosition.y, 3800, 0.01f);
}

TEST_F(CarouselTest, WithoutAListenerNothingIsAnnouncedOrRemembered) {
    ScrollSnapLayoutGroup& carousel = Carousel({.initialPos = {-140, 0, 0}});
    Frames(5);
    // At -140 item b, placed at 150, is 10 from the centre. The nearest index is tracked even
    // while nobody listens, but selectedObject stays null, which leaves the item to be announced
    // to the first listener.
    EXPECT_EQ(carousel.selectedObject, nullptr);
    EXPECT_EQ(carousel.minItemNum, 1);
    // A listener joining later hears the current nearest item at once.
    Listen(carousel);
    world.Frame(kFrame);
    EXPECT_EQ(selected, std::vector<std::string>{"b"});
    EXPECT_EQ(carousel.selectedObject.get(), carousel.items[1].get());
}

TEST_F(CarouselTest, ADestroyedItemSuspendsTheCarouselUntilItIsBuiltAgain) {
    ScrollSnapLayoutGroup& carousel = Carousel({.initialPos = {-100, 0, 0}});
    Listen(carousel);
    world.Frame(kFrame);
    DestroyImmediate(carousel.items[2].get());
    const float before = ContentX(carousel);
    Frames(5);
    EXPECT_FALSE(carousel.initializeDone);
    EXPECT_EQ(ContentX(carousel), before) << "no snapping while suspended";

    // Initialize drops the dead entry, leaving a and b, and snapping carries on to b at -150.
    carousel.Initialize();
    EXPECT_EQ(carousel.items.size(), 2u);
    Frames(30);
    EXPECT_NEAR(ContentX(carousel), -150, 0.01f);
}

TEST_F(CarouselTest, TheChevronBendsItemsAwayFromTheCurrentOne) {
    struct Case {
        bool right;
        float sign;
    } cases[] = {{true, 1}, {false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right ? "opens to +x" : "opens to -x");
        ScrollSnapLayoutGroup& column =
            Carousel({.names = {"a", "b", "c", "d"}, .type = ScrollType::Verical, .initialPos = {0, -300, 0}});
        column.circular = true;
        column.rightCircular = c.right;
        Frames(120);
        // The content offset of -300 centres item 2, placed at 300. This is an ASSERT because the
        // expected bends below are measured from that item.
        ASSERT_EQ(column.CURRENT_ITEM_IND, 2);
        const float expected[] = {70, 35, 0, 35};  // curveAmount × distance from item 2
        for (int i = 0; i < 4; ++i) {
            const Vector2 p = column.items[i]->GetComponent<RectTransform>()->anchoredPosition;
            EXPECT_NEAR(p.x, c.sign * expected[i], 0.05f) << i;
            EXPECT_NEAR(p.y, 150.0f * static_cast<float>(i), 0.01f) << "the column axis is left alone";
        }
        DestroyImmediate(column.gameObject());
    }
}

}  // namespace
}  // namespace drelk::shoptest
