// The shop's choice in play: the character model wears the body of the character chosen in the
// shop and carries the chosen swords, falling back to the free defaults when nothing usable is
// chosen; a body swap leaves no trace of the old body and the animator drives the new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/economy/PurchaseManager.h"
#include "player_fixture.h"

namespace drelk::test {
namespace {

// Every object named `name` at or below `g`.
int CountNamed(const GameObject* g, const std::string& name) {
    if (!g) return 0;
    int n = g->name() == name ? 1 : 0;
    for (int i = 0; i < g->transform()->childCount(); ++i) n += CountNamed(g->transform()->GetChild(i)->gameObject(), name);
    return n;
}

// Whether `ancestor` is `t` or one of its parents.
bool Below(const Transform* t, const Transform* ancestor) {
    for (; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

class CharacterChoiceTest : public PlayerTest {
protected:
    CharacterChoiceTest() {
        // A pose clip that puts the hips where no template does, so a frame shows which hips
        // the animator drives.
        const bool loaded = world.System<AnimationSystem>().library().LoadFiles({
            {"anim/choice_pose.json", R"({"clip": {"length": 1, "loop": true, "tracks": [
                {"path": "mixamorig:Hips", "property": "localPosition", "keys": [{"t": 0, "v": [0, 0.7, 0.3]}]}]}})"},
            {"anim/choice_body.json", R"({"controller": {"states": [{"name": "Pose", "clip": "choice_pose"}]}})"},
        });
        EXPECT_TRUE(loaded);
        for (const char* id : {"char0", "char2", "char5"}) pc->characterPrefabs.push_back(Hero(id));
        for (const char* id : {"stick0", "stick3"}) pc->swordChoicePrefabs.push_back(Sword(std::string("Sword_") + id, id));
        pc->swordPrefabs = {Sword("Sword0", "first")};

        model = world.NewObject("Model");
        model->SetActive(false);
        model->AddComponent<Animator>()->controller = "choice_body";
        view = model->AddComponent<PlayerCharacterView>();
        view->leftHandName = "mixamorig:LeftHand";
        world.Activate(*model);
    }

    // A character template as content makes one: a rig with both hands and a marker mesh.
    GameObject* Hero(const std::string& id) {
        GameObject* t = world.NewTemplateObject("Hero_" + id);
        GameObject* hips = world.NewTemplateObject("mixamorig:Hips", t->transform());
        hips->transform()->SetLocalPosition({0, 0.95f, 0});
        world.NewTemplateObject("Mark_" + id, hips->transform());
        world.NewTemplateObject("mixamorig:LeftHand", hips->transform());
        world.NewTemplateObject("mixamorig:RightHand", hips->transform());
        return t;
    }
    GameObject* Sword(const std::string& name, const std::string& mark) {
        GameObject* t = SwordTemplate();
        t->SetName(name);
        world.NewTemplateObject("Mark_" + mark, t->transform());
        return t;
    }

    void Choose(const char* key, const std::string& id, bool owned) {
        Settings().SetString(key, id);
        if (!id.empty()) Settings().SetInt(id, owned ? 1 : 0);
    }

    // What the model shows: the one character marker below it, or "" when there is not exactly one.
    std::string ShownCharacter() const {
        std::string shown;
        int marks = 0;
        for (const char* id : {"char0", "char2", "char5"})
            if (int n = CountNamed(model, std::string("Mark_") + id)) {
                shown = id;
                marks += n;
            }
        return marks == 1 ? shown : "";
    }
    int SwordsInScene() const {
        int n = 0;
        for (GameObject* root : SceneRoots()) n += static_cast<int>(root->GetComponentsInChildren<SwordView>(true).size());
        return n;
    }
    int BodiesInScene() const {
        int n = 0;
        for (GameObject* root : SceneRoots())
            if (root != character->transform()->root()->gameObject()) n += CountNamed(root, "mixamorig:Hips");
        return n;
    }

    GameObject* model = nullptr;
    PlayerCharacterView* view = nullptr;
};

TEST_F(CharacterChoiceTest, EachStartWearsTheOwnedChoiceElseTheDefaults) {
    struct Case {
        const char* what;
        std::string character;
        bool characterOwned;
        std::string sword;
        bool swordOwned;
        const char* shown;
        const char* swordMark;
    } cases[] = {
        {"fresh install", "", false, "", false, "char0", "stick0"},
        {"bought and chosen", "char2", true, "stick3", true, "char2", "stick3"},
        {"chosen but never bought", "char5", false, "stick3", false, "char0", "stick0"},
        {"owned, no template", "char4", true, "stick4", true, "char0", "first"},
        {"back to another owned one", "char5", true, "stick0", true, "char5", "stick0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose("SKIN_PREFAB_KEY", c.character, c.characterOwned);
        Choose("STICK_PREFAB_KEY", c.sword, c.swordOwned);
        model->SetActive(false);
        model->SetActive(true);  // the model's enable at a scene start

        // In the same frame: the old body is out of reach, the swords sit in the new hands.
        EXPECT_EQ(ShownCharacter(), c.shown);
        const Transform* hips = model->transform()->childCount() == 1 ? model->transform()->GetChild(0) : nullptr;
        ASSERT_NE(hips, nullptr) << "one body under the model";
        for (const Ref<Transform>* hand : {&view->leftHandParent, &view->rightHandParent}) {
            ASSERT_NE(hand->get(), nullptr);
            EXPECT_TRUE(Below(hand->get(), hips));
        }
        for (GameObject* blade : {view->currentLeftBlade.get(), view->currentRightBlade.get()}) {
            ASSERT_NE(blade, nullptr);
            EXPECT_EQ(CountNamed(blade, std::string("Mark_") + c.swordMark), 1);
            EXPECT_TRUE(Below(blade->transform(), hips));
        }

        world.Frame(kStep);
        EXPECT_EQ(BodiesInScene(), 1);
        EXPECT_EQ(SwordsInScene(), 2) << "one pair, however often the model starts";
    }
}

TEST_F(CharacterChoiceTest, ASwapWhileRunningMovesTheAnimatorToTheNewBody) {
    Choose("SKIN_PREFAB_KEY", "char0", true);
    model->SetActive(false);
    model->SetActive(true);
    Frames(2);
    const Transform* before = model->transform()->GetChild(0);
    ASSERT_TRUE(Near(before->localPosition(), {0, 0.7f, 0.3f})) << "the pose clip drives the hips";

    view->ShowCharacter(pc->characterPrefabs[1].get());  // char2, with no new enable
    Frames(2);
    ASSERT_EQ(ShownCharacter(), "char2");
    const Transform* after = model->transform()->GetChild(0);
    EXPECT_TRUE(Near(after->localPosition(), {0, 0.7f, 0.3f})) << "the animator was left on the old hips";
    EXPECT_EQ(BodiesInScene(), 1);

    view->ShowCharacter(pc->characterPrefabs[1].get());  // shown already
    view->ShowCharacter(nullptr);
    Frames(1);
    EXPECT_EQ(model->transform()->GetChild(0), after) << "no template, or the same one, changes nothing";
}

TEST_F(CharacterChoiceTest, AModelEnabledBeforeTheHubKnowsThePlayerDressesOnItsFirstFrame) {
    Choose("SKIN_PREFAB_KEY", "char5", true);
    Choose("STICK_PREFAB_KEY", "stick3", true);
    GameObject* late = world.NewObject("LateModel");
    auto* lateView = late->AddComponent<PlayerCharacterView>();
    lateView->leftHandName = "mixamorig:LeftHand";
    hub->playerController = nullptr;  // the scene is still being built
    world.Activate(*late);
    EXPECT_EQ(late->transform()->childCount(), 0);

    hub->playerController = pc;
    world.Frame(kStep);
    EXPECT_EQ(CountNamed(late, "Mark_char5"), 1);
    ASSERT_NE(lateView->currentRightBlade.get(), nullptr);
    EXPECT_EQ(CountNamed(lateView->currentRightBlade.get(), "Mark_stick3"), 1);
    EXPECT_TRUE(Below(lateView->currentRightBlade->transform(), lateView->rightHandParent.get()));
}

}  // namespace
}  // namespace drelk::test
