// Scene helpers: ground-plane turns, child lookups and repeat-free random draws; and the
// shared waits used as timed-sequence descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/foundation/Constants.h"
#include "game/foundation/GameBehaviour.h"
#include "platform/engine.h"

namespace drelk {
namespace {

TEST(GameBehaviourTest, LookAtTurnsAboutUpOnlyTowardTheTargetSeenFromAbove) {
    const struct {
        Vector3 from, to;
        // Degrees about up, counted from forward (+z) towards right (+x): a target at +x gives 90,
        // one at -x gives -90.
        float yaw;
    } cases[] = {
        {{0, 0, 0}, {1, 5, 0}, 90},      // the height difference has no effect
        {{0, 0, 0}, {0, -3, 2}, 0},
        {{2, 1, 2}, {1, 1, 2}, -90},
        {{0, 0, 0}, {0, 0, -4}, 180},
        {{0, 0, 0}, {1, 0, 1}, 45},
    };
    for (const auto& c : cases) {
        const Quaternion q = GameBehaviour::LookAt(c.from, c.to);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_TRUE(Quaternion::Near(q, Quaternion::AngleAxis(c.yaw, Vector3::up()))) << "yaw " << c.yaw;
        // The expected direction is the offset with its height dropped. Each case keeps some
        // horizontal distance, without which there would be no direction to normalise.
        const Vector3 flat{c.to.x - c.from.x, 0, c.to.z - c.from.z};
        EXPECT_TRUE(Vector3::Near(q * Vector3::forward(), flat.normalized(), 1e-5f)) << "yaw " << c.yaw;
    }
}

class SceneHelpersTest : public ::testing::Test {
protected:
    SceneHelpersTest() { world.MakeCurrent(); }

    // The lookups below are checked against child order, so the order of the calls to this helper
    // matters.
    GameObject* Child(GameObject* parent, const char* name, const char* tag = "Untagged") {
        GameObject* const g = CreateGameObject(name);
        g->SetTag(tag);
        g->transform()->SetParent(parent->transform());
        return g;
    }

    World world;
};

TEST_F(SceneHelpersTest, FindGameObjectsWithTagInChildLooksAtDirectChildrenInOrder) {
    GameObject* const root = CreateGameObject("Board");
    GameObject* const a = Child(root, "a", "Gem");
    Child(root, "b", "Rock");
    GameObject* const c = Child(root, "c", "Gem");
    // Carries the right tag but sits one level too deep, so it must be missing from the result.
    Child(c, "deep", "Gem");
    c->SetActive(false);  // inactive children still count

    EXPECT_EQ(GameBehaviour::FindGameObjectsWithTagInChild(root, "Gem"), (std::vector<GameObject*>{a, c}));
    EXPECT_TRUE(GameBehaviour::FindGameObjectsWithTagInChild(root, "Tree").empty());
}

TEST_F(SceneHelpersTest, GetChildTransformSearchesDepthFirstAndLogsEveryVisitedChild) {
    GameObject* const root = CreateGameObject("Level");
    GameObject* const a = Child(root, "a");
    Child(a, "a1");
    GameObject* const inA = Child(a, "target");
    GameObject* const b = Child(root, "b");
    // A second match under the later branch: returning the one under "a" shows that a whole branch
    // is searched before its next sibling.
    Child(b, "target");

    const auto logged = [] {
        std::vector<std::string> lines;
        for (const LogLine& l : LogRing::Lines()) lines.push_back(l.text);
        return lines;
    };
    LogRing::Clear();
    EXPECT_EQ(GameBehaviour::GetChildTransform(root->transform(), "target"), inA->transform());
    // The search ends at the first match, so "b" is never visited, and the root itself is not
    // logged. The failed search further down logs all five descendants and returns null.
    EXPECT_EQ(logged(), (std::vector<std::string>{"a", "a1", "target"}));

    LogRing::Clear();
    EXPECT_EQ(GameBehaviour::GetChildTransform(root->transform(), "missing"), nullptr);
    EXPECT_EQ(logged(), (std::vector<std::string>{"a", "a1", "target", "b", "target"}));
}

TEST(UniqueRandomNumberTest, DrawsEveryFreeNumberOnceAndStopsWhenNoneIsLeft) {
    Random::InitState(11);
    // With 3 already taken, five of the numbers 0 to 5 are free, exactly as many as the loop
    // draws.
    std::vector<int> list{3};
    for (int i = 0; i < 5; ++i) {
        const int n = GameBehaviour::UniqueRandomNumber(6, list);
        // The call itself appends the number to the list, which is how later draws know to avoid
        // it.
        EXPECT_EQ(list.back(), n);
    }
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    LogRing::Clear();
    EXPECT_EQ(GameBehaviour::UniqueRandomNumber(6, list), -1);  // would draw forever
    // The failed draw adds nothing to the list and logs a single line.
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(LogRing::Lines().size(), 1u);
}

TEST(UniqueRandomNumberTest, TheOffsetFormDrawsEvenNumbersOnly) {
    Random::InitState(5);
    std::vector<int> list;
    for (int i = 0; i < 4; ++i) GameBehaviour::UniqueRandomNumber(4, 99, list);
    std::sort(list.begin(), list.end());
    // Four draws give twice each of 0 to 3, with no trace of the 99. The next call then finds
    // nothing free and returns -1.
    EXPECT_EQ(list, (std::vector<int>{0, 2, 4, 6}));
    EXPECT_EQ(GameBehaviour::UniqueRandomNumber(4, 99, list), -1);
}

// Records the game time at which a sequence passed each shared wait.
class WaitProbe : public Component {
    DRELK_COMPONENT(WaitProbe, Component)
public:
    std::vector<float> resumedAt;
    // The second wait begins only when the first has resumed, so its length is the difference
    // between the two recorded times.
    Sequence Run() {
        co_await Wait::pointOne;
        resumedAt.push_back(Time::time());
        co_await PV::wait_p25s;
        resumedAt.push_back(Time::time());
    }
};

TEST_F(SceneHelpersTest, SharedWaitsResumeSequencesAfterTheirGameTime) {
    auto* probe = CreateGameObject("Probe")->AddComponent<WaitProbe>();
    probe->StartSequence(probe->Run());
    // 30 frames of 0.02 s make 0.6 s, enough for both waits (0.35 s) even if each resumes a frame
    // late.
    for (int frame = 0; frame < 30; ++frame) world.Frame(1.0f / 50);

    // Each wait resumes in the first frame at or past its end: never early, at most a frame late.
    constexpr float frame = 1.0f / 50;
    ASSERT_EQ(probe->resumedAt.size(), 2u);
    // Compared with the absolute time, since the sequence starts before the first frame. The 1e-4
    // allows for rounding in the summed frame times.
    EXPECT_GE(probe->resumedAt[0], 0.1f - 1e-4f);
    EXPECT_LE(probe->resumedAt[0], 0.1f + frame + 1e-4f);
    const float second = probe->resumedAt[1] - probe->resumedAt[0];
    EXPECT_GE(second, 0.25f - 1e-4f);
    EXPECT_LE(second, 0.25f + frame + 1e-4f);
}

}  // namespace
}  // namespace drelk
