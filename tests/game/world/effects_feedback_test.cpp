// The self-tidying feedback effects: particle effects that switch off when done, the
// celebration's bursts, the fading ring, the combo banner's 2.5 seconds, point pop-ups and the
// coin flying to the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"
#include "game/world/CelebrationParticleSystem.h"
#include "game/world/CoinView.h"
#include "game/world/ComboMessageView.h"
#include "game/world/ParticleEffect.h"
#include "game/world/ParticleEffects.h"
#include "game/world/PerfectCircle.h"
#include "game/world/PointPopUpView.h"
#include "game/world/PopUpPointView.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/renderers.h"
#include "platform/ui.h"

namespace drelk {
namespace {

// Steps a World at 60 frames a second and checks when each effect object switches itself off,
// mostly by looking shortly before and shortly after the expected moment. Objects are built, wired
// and then activated, because activation is where the effects start or reset themselves. Several
// tests show the same object a second time, since a reused object must not keep its earlier alpha,
// scale or taken flag.
constexpr float kFrame = 1.0f / 60;

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() {
        world.MakeCurrent();
        LogRing::Clear();
        // A fixed seed gives the random burst positions the same values in every run.
        Random::InitState(3);
    }

    /// A one-shot system on its own object: emits at once, particles live `life` seconds.
    ParticleSystem* OneShot(std::string_view name, float life, Transform* parent = nullptr) {
        GameObject* g = world.NewObject(name, parent);
        auto* ps = g->AddComponent<ParticleSystem>();
        ps->looping = false;
        // Shorter than every lifetime used below, so the particles' life alone decides when a
        // system has stopped: all five are born at 0, and with a life of 0.3 the system ends at
        // about 0.3 seconds.
        ps->duration = 0.1f;
        ps->rateOverTime = 0;
        ps->AddBurst(0, 5);
        ps->startLifetime = life;
        return ps;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    // Rounds to the nearest whole frame. The added half keeps a quotient that lands just under 66,
    // for 1.1 seconds, from being cut to 65.
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    World world;
};

// The longest life, 1.5 seconds, is in the middle of the list, so watching only the first or the
// last system would fail. After one second the other two are done and the object must still be on;
// after two it must be off.
TEST_F(EffectsTest, AParticleEffectStaysUntilItsLongestSystemHasStopped) {
    GameObject* g = world.NewObject("Hit");
    auto* effects = g->AddComponent<ParticleEffects>();
    for (float life : {0.3f, 1.5f, 0.8f}) {
        ParticleSystem* ps = OneShot("Part", life, g->transform());
        ps->playOnAwake = false;  // started by the effect itself
        effects->ps.push_back(ps);
    }
    world.Activate(*g);
    Seconds(1.0f);
    EXPECT_TRUE(g->activeSelf());
    Seconds(1.0f);
    EXPECT_FALSE(g->activeSelf());

    g->SetActive(true);  // drawn from its pool again: plays again
    Frames(2);
    EXPECT_TRUE(g->activeSelf());
    for (const Ref<ParticleSystem>& ps : effects->ps) EXPECT_FALSE(ps->isStopped());

    // The variant for a single system sits on the same object as the system it watches.
    ParticleSystem* single = OneShot("Spark", 0.4f);
    single->gameObject()->AddComponent<ParticleEffect>();
    world.Activate(*single->gameObject());
    Seconds(0.3f);
    EXPECT_TRUE(single->gameObject()->activeSelf());
    Seconds(0.5f);
    EXPECT_FALSE(single->gameObject()->activeSelf());
}

// A burst falls due about every second: the first system runs from about 1.0 to 3.5 and the second
// from 2.0 to 4.4. The third burst, due at about 3.0, therefore finds none idle.
TEST_F(EffectsTest, TheCelebrationSkipsBurstsWhileAllAreBusyAndSwitchesOffAfterTheLastOne) {
    GameObject* g = world.NewObject("Celebration");
    auto* c = g->AddComponent<CelebrationParticleSystem>();
    for (float life : {2.5f, 2.4f}) {
        ParticleSystem* ps = OneShot("Burst", life, g->transform());
        ps->playOnAwake = false;
        ps->gameObject()->SetActive(false);
        c->particleSystems.push_back(ps);
    }
    world.Activate(*g);
    const auto busy = [&] {
        int n = 0;
        for (const Ref<ParticleSystem>& ps : c->particleSystems) n += ps->gameObject()->activeSelf() ? 1 : 0;
        return n;
    };

    Seconds(1.1f);  // the first burst: the first idle system in order
    ASSERT_EQ(busy(), 1);
    EXPECT_TRUE(c->particleSystems[0]->gameObject()->activeSelf());
    const Vector3 first = c->particleSystems[0]->transform()->localPosition();
    EXPECT_TRUE(first.x >= -1 && first.x <= 1 && first.y >= 0 && first.y <= 2 && first.z == 0);
    Seconds(1.0f);  // the second burst
    EXPECT_EQ(busy(), 2);
    Seconds(1.1f);  // the third finds both busy: skipped, and the wait starts again
    EXPECT_EQ(busy(), 2);
    EXPECT_LT(c->time, 0.2f);
    EXPECT_EQ(c->particleSystems[0]->transform()->localPosition(), first) << "a busy burst is not moved";

    c->Disable();
    Seconds(0.6f);  // the first burst ends; the second still runs
    EXPECT_EQ(busy(), 1);
    EXPECT_TRUE(g->activeSelf()) << "waits for the running burst";
    // This passes second 4, when a further burst would have found the first system idle again.
    // Finding none busy shows that Disable stopped new bursts while letting the running one
    // finish.
    Seconds(1.2f);
    EXPECT_EQ(busy(), 0) << "no burst after Disable";
    EXPECT_FALSE(g->activeSelf());
}

// The second Show comes at 2.0 seconds, so without a restart the banner would go at 2.5. It is
// still on at 4.4 and off at 4.6, either side of the expected 4.5.
TEST_F(EffectsTest, TheComboBannerStaysTwoAndAHalfSecondsAfterTheLastShow) {
    GameObject* canvas = world.NewObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* g = world.NewObject("ComboMessage", canvas->transform());
    auto* banner = g->AddComponent<ComboMessageView>();
    g->AddComponent<RectTransform>();
    banner->message = g->AddComponent<Text>();
    g->SetActive(false);
    world.Activate(*canvas);

    banner->Show("DOUBLE KILL!! x2");
    EXPECT_TRUE(g->activeSelf());
    EXPECT_EQ(banner->message->text, "DOUBLE KILL!! x2");
    Seconds(2.0f);
    banner->Show("COMBO x3");
    Seconds(2.4f);
    EXPECT_TRUE(g->activeSelf()) << "the second Show restarted the time";
    EXPECT_EQ(banner->message->text, "COMBO x3");
    Seconds(0.2f);
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(banner->dt, 0.0f);
}

TEST_F(EffectsTest, TheRingGrowsFadesAndSwitchesOffAfterHalfASecond) {
    GameObject* g = world.NewObject("Perfect");
    auto* ring = g->AddComponent<PerfectCircle>();
    GameObject* sprite = world.NewObject("Ring", g->transform());
    ring->sprite = sprite->AddComponent<SpriteRenderer>();
    // This alpha and the scale of 9 stand for leftovers of an earlier showing; activation must
    // replace both.
    ring->sprite->color.a = 0.2f;
    sprite->transform()->SetLocalScale({9, 9, 9});
    world.Activate(*g);
    EXPECT_EQ(ring->sprite->color.a, 1.0f);
    Seconds(0.25f);
    // The scale grows by 5 a second from 1, which gives 2.25 here. One frame adds about 0.083, so
    // the tolerance does not cover being a whole frame off.
    EXPECT_NEAR(sprite->transform()->localScale().x, 1 + 5 * 0.25f, 0.05f);
    EXPECT_GT(ring->sprite->color.a, 0.0f);
    EXPECT_LT(ring->sprite->color.a, 1.0f);
    Seconds(0.3f);
    EXPECT_FALSE(g->activeSelf());

    // No frame runs before the checks, so the reset has to happen in the activation itself.
    g->SetActive(true);  // a second showing starts afresh
    EXPECT_EQ(sprite->transform()->localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(ring->sprite->color.a, 1.0f);
}

TEST_F(EffectsTest, PopUpsSwitchThemselvesOffWhenContentSaysSo) {
    GameObject* a = world.NewObject("PopUp");
    auto* withSound = a->AddComponent<PopUpPointView>();
    GameObject* b = world.NewObject("Points");
    auto* silent = b->AddComponent<PointPopUpView>();
    world.Activate(*a);
    world.Activate(*b);
    // Messages are matched to methods by name at run time, so renaming either method would still
    // compile and fail only here.
    a->SendMessage("Deactivate");
    b->SendMessage("Disable");
    EXPECT_FALSE(withSound->gameObject()->activeSelf());
    EXPECT_FALSE(silent->gameObject()->activeSelf());
    EXPECT_TRUE(LogRing::Lines().empty());
}

// Activation must clear the old taken flag, or the coin would fly off untouched. Once taken, it
// covers the six units to the player within half a second but stays on until its mesh has shrunk,
// which is over by 1.1 seconds.
TEST_F(EffectsTest, ATakenCoinFliesToThePlayerShrinksAndSwitchesOff) {
    GameObject* p = world.NewObject("Player");
    auto* pc = p->AddComponent<PlayerController>();
    pc->playerTransform = p->transform();
    p->transform()->SetPosition({0, 0, 2});
    GameObject* hub = world.NewObject("Hub");
    hub->AddComponent<Controller>()->playerController = pc;
    world.Activate(*p);
    world.Activate(*hub);

    GameObject* g = world.NewObject("Coin");
    g->transform()->SetPosition({0, 0, 8});
    auto* coin = g->AddComponent<CoinView>();
    GameObject* mesh = world.NewObject("Mesh", g->transform());
    coin->meshTransform = mesh->transform();
    coin->taken = true;  // left from an earlier showing
    world.Activate(*g);
    EXPECT_FALSE(coin->taken);
    EXPECT_TRUE(Vector3::Near(mesh->transform()->localScale(), Vector3{1, 1, 1} * 0.2644573f));
    Seconds(1);
    EXPECT_TRUE(g->activeSelf()) << "an untaken coin stays where it is";
    EXPECT_TRUE(Vector3::Near(g->transform()->position(), {0, 0, 8}));

    coin->taken = true;
    Seconds(0.5f);
    EXPECT_TRUE(g->activeSelf()) << "the mesh is still shrinking";
    EXPECT_LT(Vector3::Distance(g->transform()->position(), {0, 1.3f, 2}), 0.1f) << "just above the player";
    Seconds(0.6f);
    EXPECT_FALSE(g->activeSelf());
    DestroyImmediate(hub);
}

}  // namespace
}  // namespace drelk
