// The sword-power gauge and the throw: ten counted kills or cuts arm a tornado throw that flies
// twice as far, nothing counts while it is out, a throw asked for while the swords are out is
// ignored, and the landing swords bring back the normal throw with an empty gauge.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace drelk::test {
namespace {

class SwordGaugeTest : public PlayerTest {
protected:
    SwordGaugeTest() { GiveSwords(SwordTemplate()); }
    SwordView& Left() const { return *character->currentLeftSwordView; }
    SwordView& Right() const { return *character->currentRightSwordView; }
    void Count(int n) {
        for (int i = 0; i < n; ++i) pc->IncreaseSwordProgress();
    }
    float Flight(const SwordView& s) const {
        Vector3 d = s.endPosition - s.holderCurrentPosition;
        d.y = 0;
        return d.magnitude();
    }
};

TEST_F(SwordGaugeTest, TenUnitsFillTheGaugeAndArmTheNextThrow) {
    struct Checkpoint {
        int total;  // units counted so far
        int counted;
        float fill;
        bool ready;
        bool progressShown;
    } checkpoints[] = {
        {0, 0, 0, false, false},
        {1, 1, 0.1f, false, true},
        {9, 9, 0.9f, false, true},
        {10, 10, 1, true, true},
        {13, 10, 1, true, true},  // a full gauge counts no more
    };
    int total = 0;
    for (const Checkpoint& c : checkpoints) {
        SCOPED_TRACE(c.total);
        Count(c.total - total);
        total = c.total;
        EXPECT_EQ(pc->currentEnemyKilledBySwordCount, c.counted);
        EXPECT_FLOAT_EQ(pc->swordProgressFill, c.fill);
        EXPECT_EQ(pc->readyToTornadoMode, c.ready);
        for (SwordView* s : {&Left(), &Right()}) {
            EXPECT_EQ(s->progressSword->activeSelf(), c.progressShown);
            EXPECT_EQ(s->powerEffect->activeSelf(), c.ready);
        }
    }
}

TEST_F(SwordGaugeTest, AnArmedThrowFliesTwiceAsFarAndNothingCountsWhileItIsOut) {
    struct Case {
        const char* label;
        int unitsBefore;
        float flight;
        bool tornado;
    } cases[] = {{"normal throw", 3, 10, false}, {"tornado throw", 10, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Count(c.unitsBefore);
        pc->ThrowSword();
        EXPECT_TRUE(pc->IsSwordThrowing);
        EXPECT_EQ(pc->isInSwordTornadoMode, c.tornado);
        EXPECT_FALSE(pc->readyToTornadoMode);
        EXPECT_NEAR(Flight(Left()), c.flight, 1e-3f);
        EXPECT_NEAR(Flight(Right()), c.flight, 1e-3f);

        Frames(30);
        const float leftProgress = Left().dt;
        pc->ThrowSword();  // the swords are out: ignored
        EXPECT_FLOAT_EQ(Left().dt, leftProgress);

        const int countedBefore = pc->currentEnemyKilledBySwordCount;
        Count(3);
        EXPECT_EQ(pc->currentEnemyKilledBySwordCount, c.tornado ? 0 : countedBefore + 3);

        Frames(520);  // two legs of 5 s each, then the swords are back in the hands
        EXPECT_FALSE(pc->IsSwordThrowing);
        EXPECT_FALSE(pc->isInSwordTornadoMode);
        EXPECT_FLOAT_EQ(pc->throwDistance, 10);
        if (c.tornado) { EXPECT_FLOAT_EQ(pc->swordProgressFill, 0); }
        pc->ResetSwordProgress();
    }
}

}  // namespace
}  // namespace drelk::test
