// Health: a blast costs 10 within 3.5 units (3.5 included), the last of it kills and loses the
// level, nothing changes outside a running game, and the bar over the player hides itself after
// two seconds unless health is low.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace drelk::test {
namespace {

// The cases of a table share one hero and one life bar, so what a case changes is still there when
// the next begins; Reset puts it back.
class LifeTest : public PlayerTest {
protected:
    // ResetAll goes first so that the case's own flags stand. The rest undoes a lost case: Lost()
    // reads isSuccess, the animator keeps its Dead bool, and the life bar's object has been
    // switched off.
    void Reset(bool inPlay, int life) {
        GlobalData::ResetAll();
        GlobalData::isInGamePlay = inPlay;
        GlobalData::isToMove = inPlay;
        level->isSuccess = false;
        anim->SetBool("Dead", false);
        view->life = life;
        lifeView->gameObject()->SetActive(true);
    }
    // The offset runs along world z, whichever way the hero faces, so the blast is d units from
    // the view's position.
    Vector3 Ahead(float d) const { return view->transform()->position() + Vector3{0, 0, d}; }
};

TEST_F(LifeTest, ABlastCostsTenWithinThreeAndAHalfUnitsAndTheLastOfItLosesTheLevel) {
    struct Case {
        const char* label;
        bool inPlay;
        int life;
        float distance;
        int lifeAfter;
        // A hero with no life left is not killed again: the row that starts at 0 stays at 0 and
        // reports no new loss.
        bool lost;
    } cases[] = {
        {"at 3.5 units", true, 100, 3.5f, 90, false},
        {"at 3.6 units", true, 100, 3.6f, 100, false},
        {"the last 10", true, 10, 1, 0, true},
        {"outside a game", false, 100, 1, 100, false},
        {"already dead", true, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reset(c.inPlay, c.life);
        pc->CheckToDecreaseLife(Ahead(c.distance), false);
        EXPECT_EQ(view->life, c.lifeAfter);
        EXPECT_EQ(Lost(), c.lost);
        EXPECT_EQ(anim->GetBool("Dead"), c.lost);
        if (c.lost) { EXPECT_FALSE(lifeView->gameObject()->activeSelf()); }
    }
}

TEST_F(LifeTest, TheBarHidesAfterTwoSecondsUnlessHealthIsLow) {
    struct Case {
        int life;
        // Life as a share of 100, never below empty: 70 gives 0.7 and -5 gives 0.
        float fill;
        bool shownAfterThreeSeconds;
    } cases[] = {{70, 0.7f, false}, {30, 0.3f, true}, {-5, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        lifeView->Show(c.life);
        EXPECT_FLOAT_EQ(lifeView->playerLifeFill->localScale().x, c.fill);
        EXPECT_TRUE(lifeView->playerLifeHolder->activeSelf());
        // 150 frames of 0.02 s make 3 s, a second past the hiding time.
        Frames(150);
        EXPECT_EQ(lifeView->playerLifeHolder->activeSelf(), c.shownAfterThreeSeconds);
    }
}

TEST_F(LifeTest, AHealthGainStopsAtAHundred) {
    struct Case {
        bool inPlay;
        int life;
        // One gain adds 20 and is cut off at 100, so 50 becomes 70 but 90 becomes 100.
        int after;
    } cases[] = {{true, 50, 70}, {true, 90, 100}, {true, 100, 100}, {false, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.life << (c.inPlay ? " in play" : " outside a game"));
        Reset(c.inPlay, c.life);
        view->IncreaseLife();
        EXPECT_EQ(view->life, c.after);
    }
}

}  // namespace
}  // namespace drelk::test
