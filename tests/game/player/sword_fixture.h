/*
 * Builds a small playable scene in the constructor and lets tests step it by hand. A sword
 * template and a player are wired together with a hub and a camera rig, and these are activated
 * only once their fields are set. Tests then act through pc, move time forward with Frames, and
 * read the outcome from left, right and rigAnim. GlobalData is static and outlives any one world,
 * so it is reset both before the scene is built and after the test.
 */
#pragma once
// A hero with two swords in its hands, the hub that reaches it, and a camera rig whose zoom
// shots are observable states: what the sword tests drive. The sword template is built here the
// way content builds it (blade holder with spin, two slicer objects, effects, gauge display),
// and the character gives each hand a copy, as in the game.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/anim/animation_system.h"
#include "engine/core/world.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/player/CameraController.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/player/SwordView.h"
#include "game/world/YRotation.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/particles.h"

namespace drelk::test {

class HeroTest : public ::testing::Test {
protected:
    // The fixed step makes frame counts convertible to game time: Frames(30) is half a second, and
    // a five-second flight leg is 300 frames.
    static constexpr float kFrame = 1.0f / 60;

    HeroTest() {
        world.MakeCurrent();
        GlobalData::ResetAll();
        // The rig's zoom shots as bare states, so a test can see which one was asked for.
        const bool loaded = world.System<AnimationSystem>().library().LoadFiles({{"anim/rig_test.json", R"({"controller": {
            "parameters": [{"name": "ZoomOut", "type": "trigger"}, {"name": "ZoomedIn", "type": "trigger"},
                           {"name": "ZoomedInToOut", "type": "trigger"}],
            "states": [{"name": "Play"}, {"name": "ZoomOut"}, {"name": "ZoomedIn"}, {"name": "ZoomedInToOut"}],
            "transitions": [{"from": "*", "to": "ZoomOut", "conditions": [{"param": "ZoomOut", "mode": "if"}]},
                            {"from": "*", "to": "ZoomedIn", "conditions": [{"param": "ZoomedIn", "mode": "if"}]},
                            {"from": "*", "to": "ZoomedInToOut", "conditions": [{"param": "ZoomedInToOut", "mode": "if"}]}]}})"}});
        // An ASSERT cannot be used in a constructor, because it returns from the function; with
        // EXPECT a failed load is recorded and the setup carries on.
        EXPECT_TRUE(loaded);

        BuildSwordTemplate();

        GameObject* hub = world.NewObject("Hub");
        Controller* c = hub->AddComponent<Controller>();
        pc = hub->AddComponent<PlayerController>();
        c->playerController = pc;
        GameObject* rig = world.NewObject("CameraRig");
        rigAnim = rig->AddComponent<Animator>();
        // Must match the base name of the JSON file loaded above.
        rigAnim->controller = "rig_test";
        cam = rig->AddComponent<CameraController>();
        cam->anim = rigAnim;
        c->cameraController = cam;

        player = world.NewObject("Player");
        pv = player->AddComponent<PlayerView>();
        GameObject* model = world.NewObject("Model", player->transform());
        PlayerCharacterView* character = model->AddComponent<PlayerCharacterView>();
        // These names must equal those of the two hand objects created just below, which sit half
        // a unit either side of the model.
        character->leftHandName = "HandL";
        character->rightHandName = "HandR";
        world.NewObject("HandL", model->transform())->transform()->SetLocalPosition({-0.5f, 1, 0.2f});
        world.NewObject("HandR", model->transform())->transform()->SetLocalPosition({0.5f, 1, 0.2f});
        pv->characterView = character;
        pc->playerView = pv;
        pc->playerTransform = player->transform();
        pc->swordPrefabs.push_back(swordTemplate);

        world.Activate(*hub);
        world.Activate(*rig);
        world.Activate(*player);
        // These are the hands' own swords, not swordTemplate, so they can be read only after the
        // player is active. They are not refreshed when a test spawns new swords; such a test must
        // go through characterView again.
        left = character->currentLeftSwordView.get();
        right = character->currentRightSwordView.get();
        Frames(1);  // the swords record their resting pose
    }
    ~HeroTest() override { GlobalData::ResetAll(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    /// Frames until both swords rest again (at most `limit`); the number of frames run.
    int FramesUntilBack(int limit) {
        // Returns 0 if both swords already rest. A result equal to limit does not tell whether
        // they landed, so callers check IsSwordThrowing afterwards.
        int n = 0;
        while (n < limit && (left->isOut() || right->isOut())) {
            Frames(1);
            ++n;
        }
        return n;
    }
    static Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
    // A null reference counts as not shown instead of being dereferenced.
    static bool Shown(const Ref<GameObject>& g) { return g && g->activeSelf(); }

    World world;
    GameObject* swordTemplate = nullptr;
    PlayerController* pc = nullptr;
    PlayerView* pv = nullptr;
    CameraController* cam = nullptr;
    Animator* rigAnim = nullptr;
    GameObject* player = nullptr;
    SwordView* left = nullptr;
    SwordView* right = nullptr;

private:
    void BuildSwordTemplate() {
        swordTemplate = world.NewTemplateObject("Sword");
        SwordView* s = swordTemplate->AddComponent<SwordView>();
        Transform* root = swordTemplate->transform();
        GameObject* holder = world.NewTemplateObject("Holder", root);
        holder->transform()->SetLocalPosition({0, 0.3f, 0.1f});
        holder->transform()->SetLocalEulerAngles({90, 0, 0});  // the blade rests pointing up
        YRotation* spin = holder->AddComponent<YRotation>();
        spin->rotationSpeed = 720;
        // Off while the sword rests; the flight test expects a throw to switch it on and the
        // landing to switch it off.
        spin->SetEnabled(false);
        GameObject* model = world.NewTemplateObject("Model", holder->transform());
        // The flight test expects an identity rotation here after landing, so a model still tilted
        // by 15 degrees would fail it.
        model->transform()->SetLocalEulerAngles({0, 0, 15});
        const auto child = [this](const char* name, Transform* parent, bool active) {
            GameObject* g = world.NewTemplateObject(name, parent);
            g->SetActive(active);
            return g;
        };
        GameObject* normalSlicer = child("NormalSlicer", holder->transform(), false);
        GameObject* boostSlicer = child("BoostSlicer", holder->transform(), false);
        GameObject* power = child("PowerEffect", holder->transform(), false);
        // Parented to the root, unlike the slicers and effects: the holder is detached during a
        // throw, and the gauge stays behind with the hand.
        GameObject* gauge = child("Gauge", root, true);
        ParticleSystem* normalFx = child("NormalEffect", holder->transform(), true)->AddComponent<ParticleSystem>();
        ParticleSystem* tornadoFx = child("TornadoEffect", holder->transform(), true)->AddComponent<ParticleSystem>();
        // Nothing plays by itself, so isPlaying in a test shows that the throw started that
        // effect.
        normalFx->playOnAwake = tornadoFx->playOnAwake = false;

        s->holder = holder->transform();
        s->yRotation = spin;
        s->swords = model->transform();
        s->normalThrownSlicer = normalSlicer;
        s->boostThrownSlicer = boostSlicer;
        s->powerEffect = power;
        s->progressSword = gauge;
        s->normalEffect = normalFx;
        s->tornadoEffect = tornadoFx;
    }
};

}  // namespace drelk::test
