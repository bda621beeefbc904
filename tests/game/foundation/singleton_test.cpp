// The singleton base: a missing instance is reported on every lookup, a found one is
// remembered until it is destroyed.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "game/foundation/Singleton.h"
#include "platform/engine.h"

namespace drelk {
namespace {

class Conductor : public Singleton<Conductor> {
    DRELK_COMPONENT(Conductor, Component)
};

int MissingLines() {
    int n = 0;
    for (const LogLine& l : LogRing::Lines())
        n += l.text == "An instance of Conductor is needed in the scene, but there is none." ? 1 : 0;
    return n;
}

TEST(SingletonTest, LogsOnEveryLookupUntilOneExistsThenRemembersIt) {
    World world;
    world.MakeCurrent();
    LogRing::Clear();

    EXPECT_EQ(Conductor::Instance(), nullptr);
    EXPECT_EQ(Conductor::Instance(), nullptr);
    EXPECT_EQ(MissingLines(), 2);

    // Inactive ones do not count.
    GameObject* const hidden = CreateGameObject("Hidden");
    hidden->AddComponent<Conductor>();
    hidden->SetActive(false);
    EXPECT_EQ(Conductor::Instance(), nullptr);
    EXPECT_EQ(MissingLines(), 3);

    Conductor* const first = CreateGameObject("Stage")->AddComponent<Conductor>();
    EXPECT_EQ(Conductor::Instance(), first);
    hidden->SetActive(true);
    first->gameObject()->SetActive(false);
    EXPECT_EQ(Conductor::Instance(), first);  // remembered, even while inactive
    EXPECT_EQ(MissingLines(), 3);

    // Destroyed: the lookup runs again and finds the other one.
    DestroyImmediate(first->gameObject());
    EXPECT_EQ(Conductor::Instance(), hidden->GetComponent<Conductor>());

    DestroyImmediate(hidden);
    LogRing::Clear();
    EXPECT_EQ(Conductor::Instance(), nullptr);
    EXPECT_EQ(MissingLines(), 1);
}

}  // namespace
}  // namespace drelk
