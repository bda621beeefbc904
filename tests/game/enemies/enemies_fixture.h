#pragma once
// What the enemy and hazard tests share: a world with the hub, a player standing on a floor at
// the origin, the enemy controller's projectile pool, the sound manager with the cues the
// hazards play (counted through its one-shot pool), recorded haptics, and builders for an
// enemy with its animated body and ragdoll.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/haptics_fake.h"
#include "engine/core/world.h"
#include "game/audio/SoundManager.h"
#include "game/enemies/EnemyAnimEvent.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyMeshView.h"
#include "game/enemies/EnemyView.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace drelk::test {

/// Hears the clip events of the test controller below: "Throw" or "Shoot" once per attack.
class AttackLog : public Component {
    DRELK_COMPONENT(AttackLog, Component)
public:
    std::vector<std::string> heard;
    void Heard(std::string what) { heard.push_back(std::move(what)); }
    int Count(std::string_view what) const {
        int n = 0;
        for (const std::string& h : heard) n += h == what ? 1 : 0;
        return n;
    }
    static void Describe(TypeBuilder<AttackLog>& t) { t.Op("Heard", &AttackLog::Heard); }
};

/// Counts the calls of an enemy's OnDead list.
class DeathLog : public Component {
    DRELK_COMPONENT(DeathLog, Component)
public:
    int deaths = 0;
    void Count() { ++deaths; }
    static void Describe(TypeBuilder<DeathLog>& t) { t.Op("Count", &DeathLog::Count); }
};

class EnemiesTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;
    static constexpr int kGroundMask = 1 << 0;

    EnemiesTest() {
        world.MakeCurrent();
        LogRing::Clear();
        GlobalData::ResetAll();
        GlobalData::isInGamePlay = true;
        Random::InitState(7);
        LoadAttackController();
        world.System<AudioSystem>().bank().Add("tick", Tick());

        floor = world.NewObject("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
        world.Activate(*floor);

        player = world.NewObject("Player");
        playerController = player->AddComponent<PlayerController>();
        playerController->playerTransform = player->transform();
        playerView = player->AddComponent<PlayerView>();
        playerView->SetEnabled(false);  // the tests say where the player stands
        playerController->playerView = playerView;
        playerController->characterKillRateToFullSword = 100;
        world.Activate(*player);

        GameObject* pools = world.NewObject("Pools");
        projectilePool = pools->AddComponent<ObjectPool>();
        projectilePool->autoPreload = false;
        explosivePool = pools->AddComponent<ObjectPool>();
        explosivePool->autoPreload = false;
        swordParticlePool = pools->AddComponent<ObjectPool>();
        swordParticlePool->autoPreload = false;
        playerController->explosivePool = explosivePool;
        playerController->swordParticlePool = swordParticlePool;
        world.Activate(*pools);

        GameObject* hub = world.NewObject("Hub");
        enemyController = hub->AddComponent<EnemyController>();
        enemyController->projectilePool = projectilePool;
        auto* c = hub->AddComponent<Controller>();
        c->playerController = playerController;
        c->enemyController = enemyController;
        world.Activate(*hub);

        GameObject* sounds = world.NewObject("Sounds");
        soundPool = sounds->AddComponent<ObjectPool>();
        soundPool->autoPreload = false;
        sm = sounds->AddComponent<SoundManager>();
        sm->pool = soundPool;
        sm->slice = Cue("Slice");
        sm->objectSlice = Cue("ObjectSlice");
        sm->explode = Cue("Explode");
        world.Activate(*sounds);
        SoundManager::isSound = true;
    }

    ~EnemiesTest() override {
        GlobalData::ResetAll();
        if (Controller* hub = Controller::self()) DestroyImmediate(hub->gameObject());
        if (sm) DestroyImmediate(sm->gameObject());
    }

    static AudioClip Tick() {
        AudioClip clip;
        clip.samples.assign(AudioSystem::kSampleRate / 10, 0.1f);
        return clip;
    }

    AudioSource* Cue(std::string_view name) {
        GameObject* g = world.NewObject(name);
        auto* s = g->AddComponent<AudioSource>();
        s->clip = "tick";
        world.Activate(*g);
        return s;
    }

    /// One-shots of the cue object `name` taken from the sound manager's pool so far.
    int Played(std::string_view name) const {
        int n = 0;
        for (const Ref<GameObject>& g : soundPool->list) n += g && g->name() == name ? 1 : 0;
        return n;
    }
    int Haptic(HapticPattern p) const {
        int n = 0;
        for (HapticPattern q : haptics.played) n += q == p ? 1 : 0;
        return n;
    }

    // A controller in which the "Throw" and "Shoot" triggers each enter a state whose clip
    // reports the attack, so the tests count attacks as the animation sees them.
    void LoadAttackController() {
        const auto clip = [](const char* what) {
            return std::string(R"({"clip": {"length": 0.1, "events": [{"t": 0, "op": "Heard", "arg": ")") + what +
                   R"("}]}})";
        };
        const std::string controller = R"({"controller": {
            "parameters": [{"name": "Running", "type": "bool"}, {"name": "ContiniousShooting", "type": "bool"},
                           {"name": "IsToTaunt", "type": "trigger"}, {"name": "Throw", "type": "trigger"},
                           {"name": "Shoot", "type": "trigger"}],
            "states": [{"name": "Idle"}, {"name": "Throwing", "clip": "test_throw"}, {"name": "Shooting", "clip": "test_shoot"}],
            "transitions": [
              {"from": "*", "to": "Throwing", "toSelf": true, "conditions": [{"param": "Throw", "mode": "if"}]},
              {"from": "*", "to": "Shooting", "toSelf": true, "conditions": [{"param": "Shoot", "mode": "if"}]}]}})";
        auto& lib = world.System<AnimationSystem>().library();
        ASSERT_TRUE(lib.LoadFiles({{"anim/test_throw.json", clip("Throw")},
                                   {"anim/test_shoot.json", clip("Shoot")},
                                   {"anim/test_enemy.json", controller}}))
            << lib.errors().front().Format();
    }

    /// The parts of a test enemy.
    struct Enemy {
        EnemyView* view = nullptr;
        EnemyMeshView* mesh = nullptr;
        AttackLog* attacks = nullptr;
        DeathLog* deaths = nullptr;
        std::vector<Rigidbody*> limbs;  // the ragdoll's removable limbs, in cutting order
        Rigidbody* torso = nullptr;
        GameObject* root() const { return view->gameObject(); }
    };

    /// An enemy standing at `at`: root (EnemyView, agent, OnDead counted) > Body (animator,
    /// EnemyMeshView, EnemyAnimEvent) with `limbCount` bones, and a ragdoll (torso plus limbs
    /// joined to it) as a sibling of the body, inactive until death. Not yet activated when
    /// `activate` is false, so a test can change fields first.
    Enemy MakeEnemy(Vector3 at, int limbCount = 4, bool activate = true) {
        Enemy e;
        GameObject* root = world.NewObject("Enemy");
        root->SetLayer(11);
        root->transform()->SetPosition(at);
        e.view = root->AddComponent<EnemyView>();
        e.view->groundLayer = kGroundMask;
        e.view->isToApplyMat = false;
        e.deaths = root->AddComponent<DeathLog>();
        EventBinding onDead;
        onDead.target = e.deaths;
        onDead.operation = DeathLog::StaticType().FindOperation("Count");
        e.view->OnDead.bindings.push_back(onDead);

        GameObject* body = world.NewObject("Body", root->transform());
        auto* anim = body->AddComponent<Animator>();
        anim->controller = "test_enemy";
        e.attacks = body->AddComponent<AttackLog>();
        e.view->anim = anim;
        e.mesh = body->AddComponent<EnemyMeshView>();
        auto* relay = body->AddComponent<EnemyAnimEvent>();
        e.mesh->enemyAnimEvent = relay;
        e.view->enemyMeshView = e.mesh;

        GameObject* ragdoll = world.NewObject("Ragdoll", root->transform());
        ragdoll->SetActive(false);
        e.mesh->staticParent = ragdoll->transform();
        GameObject* torso = world.NewObject("Torso", ragdoll->transform());
        torso->transform()->SetLocalPosition({0, 1, 0});
        torso->AddComponent<BoxCollider>()->size = {0.5f, 0.8f, 0.3f};
        e.torso = torso->AddComponent<Rigidbody>();
        e.mesh->jointRbs.push_back(e.torso);
        for (int i = 0; i < limbCount; ++i) {
            GameObject* bone = world.NewObject("Bone" + std::to_string(i), body->transform());
            bone->transform()->SetLocalPosition({0.3f * static_cast<float>(i) - 0.45f, 2.0f, 0});  // clear of the torso
            GameObject* limb = world.NewObject("Limb" + std::to_string(i), ragdoll->transform());
            limb->AddComponent<BoxCollider>()->size = {0.15f, 0.15f, 0.15f};
            auto* rb = limb->AddComponent<Rigidbody>();
            limb->AddComponent<CharacterJoint>()->connectedBody = e.torso;
            e.mesh->joints.push_back(bone->transform());
            e.mesh->jointsStatic.push_back(limb->transform());
            e.mesh->jointRbs.push_back(rb);
            e.mesh->removableRbs.push_back(rb);
            e.limbs.push_back(rb);
        }
        if (activate) world.Activate(*root);
        return e;
    }

    /// Destroys everything of an enemy, wherever its death scattered the parts.
    static void Remove(const Enemy& e) {
        std::vector<Ref<GameObject>> parts;
        for (Rigidbody* limb : e.limbs) parts.push_back(limb->gameObject());
        parts.push_back(e.torso->gameObject());
        if (e.mesh->staticParent) parts.push_back(e.mesh->staticParent->gameObject());
        parts.push_back(e.root());
        for (const Ref<GameObject>& g : parts)
            if (g) DestroyImmediate(g.get());
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    World world;
    RecordingHaptics haptics;
    GameObject* floor = nullptr;
    GameObject* player = nullptr;
    PlayerController* playerController = nullptr;
    PlayerView* playerView = nullptr;
    EnemyController* enemyController = nullptr;
    ObjectPool* projectilePool = nullptr;
    ObjectPool* explosivePool = nullptr;
    ObjectPool* swordParticlePool = nullptr;
    ObjectPool* soundPool = nullptr;
    SoundManager* sm = nullptr;
};

}  // namespace drelk::test
