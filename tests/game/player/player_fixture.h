#pragma once
// What the player tests share: a world holding the hub with the real game and level
// controllers, and a player built the way the scene builds it (a root with its body, capsule,
// trigger, view and movement; a character model with two hand bones; the joystick on a
// 1080 × 1920 canvas), with a floor on the ground layer to stand on.
//
// The game and level controllers are kept disabled so their first frame (building a level,
// the menu reset) stays out of these tests; their operations still run when called, which is
// how the player wins and loses levels here.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/anim/animation_system.h"
#include "engine/core/world.h"
#include "engine/services/analytics_fake.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerLifeView.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerView.h"
#include "game/player/SwordView.h"
#include "game/player/VirtualJoystick.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace drelk::test {

inline constexpr float kStep = 0.02f;  // one frame is one physics step
inline constexpr int kGroundLayer = 9;

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        world.MakeCurrent();
        GlobalData::ResetAll();
        LogRing::Clear();
        world.input.screenWidth = 1080;
        world.input.screenHeight = 1920;
        // The player's parameters only: enough for the view to set and the test to read.
        const bool loaded = world.System<AnimationSystem>().library().LoadFiles({{"anim/test_player.json", R"({
            "controller": {
              "parameters": [{"name": "Running", "type": "bool"}, {"name": "OnAir", "type": "bool"},
                             {"name": "Dead", "type": "bool"}, {"name": "Victory", "type": "int"},
                             {"name": "IsVictory", "type": "bool"}],
              "states": [{"name": "Idle"}]}})"}});
        EXPECT_TRUE(loaded);
        BuildHub();
        BuildPlayer();
    }

    void BuildHub() {
        GameObject* g = world.NewObject("Hub");
        hub = g->AddComponent<Controller>();
        game = g->AddComponent<GameController>();
        level = g->AddComponent<LevelController>();
        game->SetEnabled(false);
        level->SetEnabled(false);
        hub->gameController = game;
        hub->levelController = level;
        world.Activate(*g);
    }

    void BuildPlayer() {
        GameObject* floor = world.NewObject("Floor");
        floor->SetLayer(kGroundLayer);
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
        world.Activate(*floor);

        // The root stands half a unit above its feet, so the 1-unit ground ray reaches the floor.
        GameObject* root = world.NewObject("Player");
        root->transform()->SetPosition({0, 0.5f, 0});
        body = root->AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->freezeRotation = true;
        auto* capsule = root->AddComponent<CapsuleCollider>();
        capsule->center = {0, 0.5f, 0};
        capsule->radius = 0.4f;
        capsule->height = 2;
        view = root->AddComponent<PlayerView>();
        view->rb = body;
        view->groundLayer = 1 << kGroundLayer;
        view->normalSpeed = 4;
        view->airSpeed = 6;
        view->rotationSpeed = 5;
        movement = root->AddComponent<PlayerMovement>();
        movement->pv = view;

        GameObject* trigger = world.NewObject("Trigger", root->transform());
        auto* sensor = trigger->AddComponent<CapsuleCollider>();
        sensor->isTrigger = true;
        sensor->center = {0, 0.5f, 0};
        sensor->radius = 0.6f;
        sensor->height = 2.2f;

        GameObject* model = world.NewObject("Model", root->transform());
        anim = model->AddComponent<Animator>();
        anim->controller = "test_player";
        view->anim = anim;
        GameObject* hips = world.NewObject("mixamorig:Hips", model->transform());
        leftHand = world.NewObject("mixamorig:LeftHand", hips->transform())->transform();
        rightHand = world.NewObject("mixamorig:RightHand", hips->transform())->transform();
        character = model->AddComponent<PlayerCharacterView>();
        character->leftHandName = "mixamorig:LeftHand";
        character->spawnedPosition = {0, 0.1f, 0.2f};
        view->characterView = character;

        GameObject* bar = world.NewObject("LifeBar");
        lifeView = bar->AddComponent<PlayerLifeView>();
        GameObject* holder = world.NewObject("Holder", bar->transform());
        lifeView->playerLifeHolder = holder;
        lifeView->playerLifeFill = world.NewObject("Fill", holder->transform())->transform();
        view->playerLifeView = lifeView;

        GameObject* pcObject = world.NewObject("PlayerController");
        pc = pcObject->AddComponent<PlayerController>();
        pc->playerView = view;
        pc->playerTransform = root->transform();
        hub->playerController = pc;

        BuildJoystick();
        pc->virtualJoystick = joystick;
        movement->joystick = joystick;

        world.Activate(*bar);
        world.Activate(*pcObject);
        world.Activate(*root);
        world.Frame(kStep);
    }

    // A full-screen touch area holding the joystick graphic: a 300 × 300 base with a knob,
    // placed at the screen's centre until a touch moves it.
    void BuildJoystick() {
        GameObject* canvas = world.NewObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>();
        GameObject* area = world.NewObject("Joystick", canvas->transform());
        area->AddComponent<RectTransform>()->StretchToParent();
        area->AddComponent<Image>()->color = {1, 1, 1, 0};
        joystick = area->AddComponent<VirtualJoystick>();
        GameObject* stick = world.NewObject("Stick", area->transform());
        stick->AddComponent<RectTransform>()->sizeDelta = {300, 300};
        GameObject* base = world.NewObject("Base", stick->transform());
        base->AddComponent<RectTransform>()->sizeDelta = {300, 300};
        joystick->bgImg = base->AddComponent<Image>();
        GameObject* knob = world.NewObject("Knob", base->transform());
        knob->AddComponent<RectTransform>()->sizeDelta = {100, 100};
        joystick->jsImg = knob->AddComponent<Image>();
        joystick->jstick = stick->transform();
        world.Activate(*canvas);
    }

    /// A sword template as the world's swords are made: the flying holder with the gauge and the
    /// glow under it.
    GameObject* SwordTemplate() {
        GameObject* t = world.NewTemplateObject("Sword");
        auto* sword = t->AddComponent<SwordView>();
        GameObject* holder = world.NewTemplateObject("Holder", t->transform());
        sword->holder = holder->transform();
        sword->progressSword = world.NewTemplateObject("Progress", holder->transform());
        GameObject* power = world.NewTemplateObject("Power", holder->transform());
        power->SetActive(false);
        sword->powerEffect = power;
        return t;
    }

    /// Hands the character a fresh pair of swords from `prefab` (as a new character does).
    void GiveSwords(GameObject* prefab) {
        pc->swordPrefabs = {prefab};
        character->gameObject()->SetActive(false);
        character->gameObject()->SetActive(true);
        world.Frame(kStep);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }

    // The finger, through the frame's input (the UI event system hears it too).
    void Press(Vector2 p) {
        world.input.pointer = p;
        world.input.pointerDown = world.input.pointerHeld = true;
        world.Frame(kStep);
        world.input.EndFrame();
    }
    void Drag(Vector2 p) {
        world.input.pointer = p;
        world.Frame(kStep);
    }
    void Release() {
        world.input.pointerHeld = false;
        world.input.pointerUp = true;
        world.Frame(kStep);
        world.input.EndFrame();
    }

    /// A trigger object on `layer` overlapping the player (it touches in the next physics step).
    GameObject* TouchingThing(const char* name, int layer) {
        GameObject* g = world.NewObject(name);
        g->SetLayer(layer);
        g->transform()->SetPosition(view->transform()->position() + Vector3{0, 0.5f, 0});
        g->AddComponent<BoxCollider>()->isTrigger = true;
        return g;
    }

    bool Lost() const { return GlobalData::isGameOver && !level->isSuccess; }
    bool Won() const { return GlobalData::isGameOver && level->isSuccess; }

    FakeAnalytics analytics;
    World world;
    Controller* hub = nullptr;
    GameController* game = nullptr;
    LevelController* level = nullptr;
    Rigidbody* body = nullptr;
    PlayerView* view = nullptr;
    PlayerMovement* movement = nullptr;
    Animator* anim = nullptr;
    PlayerCharacterView* character = nullptr;
    PlayerLifeView* lifeView = nullptr;
    PlayerController* pc = nullptr;
    VirtualJoystick* joystick = nullptr;
    Transform* leftHand = nullptr;
    Transform* rightHand = nullptr;
};

inline ::testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance = 1e-3f) {
    if (Vector3::Near(a, b, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") expected (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

}  // namespace drelk::test
