// The camera rig through the game's phases (easing in the menu, sticking during play, frozen
// after a loss, easing without turning after a win), the boss introduction, and objects turned
// see-through while they block the view.
#include <gtest/gtest.h>

#include <string>

#include "game/enemies/EnemyView.h"
#include "game/flow/LevelController.h"
#include "game/player/AutoTransparent.h"
#include "game/player/ClearSight.h"
#include "game/player/EnemyCameraFocusView.h"
#include "platform/physics.h"
#include "sword_fixture.h"

namespace drelk::test {
namespace {

class CameraTest : public HeroTest {
protected:
    CameraTest() {
        GameObject* hub = pc->gameObject();
        level = hub->AddComponent<LevelController>();
        Controller::self()->levelController = level;

        Transform* rig = cam->transform();
        GameObject* eye = world.NewObject("Main Camera", rig);
        eye->SetTag("MainCamera");
        eye->transform()->SetLocalPosition({0, 10, -8});
        camera = eye->AddComponent<Camera>();
        world.Activate(*eye);
        cam->Awake();  // the rig takes its camera as it would on creation
        cam->cameraParent = rig;
        cam->target = player->transform();
    }

    LevelController* level = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, TheRigFollowsByPhase) {
    struct Case {
        const char* label;
        bool inPlay, over, won;
        Vector3 after;        // rig position one frame later, from the origin toward (8, 0, 0)
        bool turns;           // turns toward the play rotation
        float fovAfter;       // from 40 toward the player's 60
    } cases[] = {
        {"menu: an eighth of the way", false, false, false, {1, 0, 0}, true, 42.5f},
        {"play: no lag", true, false, false, {8, 0, 0}, true, 42.5f},
        {"won: eases, the spin turns it instead", false, true, true, {1, 0, 0}, false, 42.5f},
        {"lost: frozen", false, true, false, {0, 0, 0}, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GlobalData::isInGamePlay = c.inPlay;
        GlobalData::isGameOver = c.over;
        level->isSuccess = c.won;
        cam->transform()->SetPositionAndRotation({0, 0, 0}, Quaternion::identity());
        cam->rotaion = Quaternion::Euler(0, 90, 0);
        camera->fieldOfView = 40;
        pv->selectedFov = 60;
        player->transform()->SetPosition({8, 0, 0});

        Frames(1);

        EXPECT_TRUE(Vector3::Near(cam->transform()->position(), c.after, 1e-4f));
        // Each frame closes 2 x frame time of what is left of the turn.
        const float left = Quaternion::Angle(cam->transform()->rotation(), cam->rotaion);
        EXPECT_NEAR(left, c.turns ? 90 * (1 - 2 * kFrame) : 90, 0.05f);
        EXPECT_NEAR(camera->fieldOfView, c.fovAfter, 1e-3f);
    }
}

TEST_F(CameraTest, ABossHoldsTheCameraForThreeSecondsBeforeHandingItBack) {
    GameObject* boss = world.NewObject("Boss");
    boss->transform()->SetPosition({0, 0, 30});
    EnemyView* view = boss->AddComponent<EnemyView>();
    boss->AddComponent<EnemyCameraFocusView>()->enemyView = view;
    world.Activate(*boss);

    Frames(1);
    EXPECT_EQ(cam->target.get(), boss->transform());
    EXPECT_TRUE(pc->isBossFocusing);
    EXPECT_EQ(rigAnim->currentStateName(), "ZoomedIn");

    Frames(170);  // just short of 3 s
    EXPECT_EQ(cam->target.get(), boss->transform());
    EXPECT_TRUE(pc->isBossFocusing);

    Frames(12);
    EXPECT_EQ(cam->target.get(), player->transform());
    EXPECT_FALSE(pc->isBossFocusing);
    EXPECT_EQ(rigAnim->currentStateName(), "ZoomedInToOut");
}

class ClearSightTest : public HeroTest {
protected:
    ClearSightTest() {
        GameObject* eye = world.NewObject("Eye");
        eye->transform()->SetPosition({0, 0, -6});  // looking along +z at the player's spot
        sight = eye->AddComponent<ClearSight>();
        world.Activate(*eye);
        shared = Material::Shared("Wall");
        shared->color = {0.2f, 0.4f, 0.6f, 1};
    }

    // A box on the camera's axis at z, with or without a renderer.
    GameObject* Block(const char* name, float z, bool drawn) {
        GameObject* g = world.NewObject(name);
        g->transform()->SetPosition({0, 0, z});
        g->AddComponent<BoxCollider>()->size = {2, 2, 0.4f};
        if (drawn) g->AddComponent<MeshRenderer>()->SetSharedMaterial(shared);
        world.Activate(*g);
        return g;
    }
    static Material* Own(GameObject* g) { return g->GetComponent<MeshRenderer>()->sharedMaterial().get(); }

    ClearSight* sight = nullptr;
    std::shared_ptr<Material> shared;
};

TEST_F(ClearSightTest, OnlyDrawnBlockersWithinReachTurnSeeThrough) {
    struct Case {
        const char* label;
        float z;
        bool drawn;
        bool seeThrough;
    } cases[] = {
        {"a wall 3 units ahead", -3, true, true},
        {"a bare collider", -3, false, false},
        {"a wall beyond reach", 0.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject* g = Block(c.label, c.z, c.drawn);
        Frames(2);
        AutoTransparent* at = g->GetComponent<AutoTransparent>();
        EXPECT_EQ(at != nullptr, c.seeThrough);
        if (at) {
            EXPECT_NEAR(Own(g)->color.a, 0.3f, 1e-4f);
            EXPECT_STREQ(Own(g)->shader().name(), "Transparent");
        }
        DestroyImmediate(g);
    }
    EXPECT_EQ(shared->color.a, 1) << "the shared material stays opaque for everyone else";
}

TEST_F(ClearSightTest, ABlockerStaysFadedWhileInTheWayAndIsOpaqueHalfASecondAfter) {
    GameObject* wall = Block("Wall", -3, true);
    Frames(60);  // a second in the way: held at 0.3 throughout
    EXPECT_NEAR(Own(wall)->color.a, 0.3f, 1e-4f);

    wall->transform()->SetPosition({5, 0, -3});  // out of the ray
    Frames(15);
    const float halfway = Own(wall)->color.a;
    EXPECT_GT(halfway, 0.5f);
    EXPECT_LT(halfway, 1);
    EXPECT_STREQ(Own(wall)->shader().name(), "Transparent");

    Frames(17);
    EXPECT_EQ(Own(wall)->color.a, 1);
    EXPECT_EQ(Own(wall)->color.r, 0.2f);
    EXPECT_STREQ(Own(wall)->shader().name(), "Standard");
    EXPECT_FALSE(wall->GetComponent<AutoTransparent>()->enabled());

    wall->transform()->SetPosition({0, 0, -3});  // back in the way: fades again
    Frames(2);
    EXPECT_NEAR(Own(wall)->color.a, 0.3f, 1e-4f);
}

}  // namespace
}  // namespace drelk::test
