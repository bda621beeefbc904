// The character model's hands: the bone search by name and the pair of swords it makes on each
// enable, which replaces the pair it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_fixture.h"

namespace drelk::test {
namespace {

class CharacterTest : public PlayerTest {
protected:
    int SwordsInScene() const {
        int n = 0;
        for (GameObject* root : SceneRoots()) n += static_cast<int>(root->GetComponentsInChildren<SwordView>(true).size());
        return n;
    }
};

TEST_F(CharacterTest, EachEnableLeavesOneFreshSwordInEachNamedHand) {
    GameObject* prefab = SwordTemplate();
    for (int enable = 1; enable <= 2; ++enable) {
        SCOPED_TRACE(enable);
        GiveSwords(prefab);
        EXPECT_EQ(SwordsInScene(), 2);
        for (auto [blade, hand] : {std::pair{character->currentLeftBlade.get(), leftHand},
                                   std::pair{character->currentRightBlade.get(), rightHand}}) {
            ASSERT_NE(blade, nullptr);
            EXPECT_EQ(blade->transform()->parent(), hand);
            EXPECT_TRUE(Near(blade->transform()->localPosition(), character->spawnedPosition));
            EXPECT_TRUE(Near(blade->transform()->localScale(), Vector3::one()));
        }
        EXPECT_NE(character->currentLeftSwordView.get(), character->currentRightSwordView.get());
        EXPECT_EQ(character->currentLeftSwordView->gameObject(), character->currentLeftBlade.get());
    }
}

TEST_F(CharacterTest, TheBoneSearchTakesTheLastExactMatchAndKeepsTheOldHandWhenNoneMatches) {
    // Rig
    // ├─ Arm
    // │  └─ Hand            (deep match, found first)
    // ├─ Hand               (direct match: found later, wins; its children are not searched)
    // │  └─ Hand            (never reached)
    // └─ hand               (another case: not a match)
    GameObject* rig = world.NewObject("Rig");
    GameObject* arm = world.NewObject("Arm", rig->transform());
    GameObject* deep = world.NewObject("Hand", arm->transform());
    GameObject* direct = world.NewObject("Hand", rig->transform());
    world.NewObject("Hand", direct->transform());
    GameObject* lower = world.NewObject("hand", rig->transform());
    world.Activate(*rig);

    struct Case {
        const char* wanted;
        Transform* before;
        Transform* found;
    } cases[] = {
        {"Hand", nullptr, direct->transform()},
        {"Arm", nullptr, arm->transform()},
        {"hand", nullptr, lower->transform()},
        {"Foot", nullptr, nullptr},
        {"Foot", deep->transform(), deep->transform()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        Ref<Transform> hand = c.before;
        PlayerCharacterView::FindBone(rig->transform(), c.wanted, hand);
        EXPECT_EQ(hand.get(), c.found);
    }
}

}  // namespace
}  // namespace drelk::test
