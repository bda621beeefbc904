// Health, pick-ups and the win's confetti on the shipped content: the shipped templates and
// scene as the game builds them (blasts from the shipped barrel, shell and rock; pick-ups from
// the level controller's shipped pool; the shipped game-over page), then the real app binary for
// coins that outlive a restart and for the built-in player's trace.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/session.h"
#include "game/audio/SoundManager.h"
#include "game/economy/StoreManager.h"
#include "game/enemies/ObjectSliceEvent.h"
#include "game/enemies/ProjectileView1.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/UI.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerLifeView.h"
#include "game/player/PlayerView.h"
#include "game/player/SwordView.h"
#include "game/screens/UIGameOver.h"
#include "game/world/CoinView.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

constexpr float kFrame = 1.0f / 60;
constexpr std::string_view kCoins = StoreManager::DEFAULT_VIRTUAL_CURENCY;

// The shipped scene, played to the HUD of level 1, with the hero standing at the start.
class ShippedPlay {
public:
    ShippedPlay() {
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(3);
        std::vector<std::string> errors;
        // Some cases read the level templates themselves, not copies of them.
        session.SetTemplatesBuiltAtLoad(true);
        loaded = session.LoadContent(DRELK_SOURCE_DIR "/content", errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        if (!loaded) return;
        session.StartScene();
        Seconds(0.1f);
        Controller::self()->gameController->DoPlay();
        Seconds(1);
    }
    ~ShippedPlay() { LogRing::SetEchoToStderr(true); }

    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session.Frame(kFrame);
    }
    PlayerController& Player() const { return *Controller::self()->playerController; }
    PlayerView& View() const { return *Player().playerView; }
    Vector3 Hero() const { return Player().playerTransform->position(); }
    /// A copy of a shipped template, at `at` (placed before it is shown, as a pool's user does:
    /// a shell aims itself when shown).
    GameObject* Place(const std::string& name, Vector3 at) {
        GameObject* g = Instantiate(session.content().Template(name));
        g->SetActive(false);
        g->transform()->SetPosition(at);
        g->SetActive(true);
        return g;
    }
    static std::string CurrentPage() {
        GameObject* p = UI::Instance() ? UI::Instance()->currentActivePage.get() : nullptr;
        return p ? p->name() : "";
    }
    int Coins() { return session.world().settings().GetInt(kCoins); }
    /// The shipped barrel cut: its cut handlers make it explode.
    void CutBarrel(Vector3 at) { Place("ExplosiveBarrel", at)->GetComponent<ObjectSliceEvent>()->onSliced.Invoke(); }

    Session session;
    bool loaded = false;
};

// What each case makes happen to the hero, and what the shipped game shows for it.
TEST(HealthCoinsEndToEnd, BlastsPickUpsAndTheWinDoWhatTheShippedContentSays) {
    struct Case {
        const char* what;
        std::function<void(ShippedPlay&)> act;
        int life;        // the hero's health after it
        bool barShown;   // the bar over the hero
        bool lost;       // the level lost ("Dead", the game-over page)
        int coinsGained;
        bool confetti;   // the game-over page's confetti (after a win)
    };
    const Case cases[] = {
        {"an exploding barrel 2 m away", [](ShippedPlay& p) { p.CutBarrel(p.Hero() + Vector3{1.2f, 0.6f, 1.6f}); }, 90,
         true, false, 0, false},
        {"an exploding barrel 5 m away", [](ShippedPlay& p) { p.CutBarrel(p.Hero() + Vector3{0, 0.6f, 5}); }, 100,
         false, false, 0, false},
        {"the last 10 health",
         [](ShippedPlay& p) {
             p.View().life = 10;
             p.CutBarrel(p.Hero() + Vector3{0, 0.6f, 2});
         },
         0, false, true, 0, false},
        {"a shell breaking on a wall in front of the hero",
         [](ShippedPlay& p) {
             // What the levels' walls carry: a trigger of the wall's size on the shells' layer.
             GameObject* wall = p.session.world().NewObject("ShellStop");
             wall->SetLayer(ProjectileView1::kBreakLayer);
             wall->transform()->SetPosition(p.Hero() + Vector3{0, 0.5f, 2.6f});
             auto* box = wall->AddComponent<BoxCollider>();
             box->isTrigger = true;
             box->size = {3, 1, 1};
             p.session.world().Activate(*wall);
             p.Place("Shell", p.Hero() + Vector3{0, 0.5f, 3.3f});
             p.Seconds(0.6f);
         },
         90, true, false, 0, false},
        {"a thrown sword meeting a shell",
         [](ShippedPlay& p) {
             p.Player().ThrowSword();
             p.Seconds(0.22f);
             Transform* blade = nullptr;  // the flying part of the first sword
             for (SwordView* s : p.Player().gameObject()->GetComponentsInChildren<SwordView>())
                 if (!blade && s->holder) blade = s->holder.get();
             ASSERT_NE(blade, nullptr);
             const Vector3 at = blade->position();
             ASSERT_GT(Vector3::Distance(at, p.Hero()), 4.0f) << "the sword is out";
             auto* shell = p.Place("Shell", at + (at - p.Hero()).normalized() * 0.5f)->GetComponent<ProjectileView1>();
             p.Seconds(0.2f);
             EXPECT_TRUE(shell->Dead) << "cut, not flying on";
         },
         100, false, false, 0, false},
        {"a thrown rock landing beside the hero",
         [](ShippedPlay& p) {
             GameObject* rock = p.Place("BigRock", p.Hero() + Vector3{2, 0, 8});
             p.Seconds(0.1f);
             rock->SendMessage("Throw");
             p.Player().playerTransform->SetPosition(p.Hero() + Vector3{2.5f, 0, 0});  // steps aside
             p.Seconds(2.2f);
         },
         90, true, false, 0, false},
        {"a coin run through",
         [](ShippedPlay& p) {
             GameObject* coin = Controller::self()->levelController->coinOrLifePrefabs->Pool(0);
             coin->transform()->SetPosition(p.Hero() + Vector3{0, 0, 0.5f});
             coin->SetActive(true);
             p.Seconds(0.5f);
         },
         100, false, false, 5, false},
        {"an extra life at 50 health",
         [](ShippedPlay& p) {
             p.View().life = 50;
             GameObject* life = Controller::self()->levelController->coinOrLifePrefabs->Pool(1);
             life->transform()->SetPosition(p.Hero() + Vector3{0, 0, 0.5f});
             life->SetActive(true);
             p.Seconds(0.5f);
         },
         70, true, false, 0, false},
        {"a won level",
         [](ShippedPlay& p) {
             Controller::self()->levelController->OnLevelFinish(true);
             for (int i = 0; i < 240 && ShippedPlay::CurrentPage() != "GameOverPage"; ++i) p.session.Frame(kFrame);
             p.session.Frame(kFrame);  // the page's first frame
             SoundManager* sm = SoundManager::Instance();
             EXPECT_TRUE(sm && sm->win && sm->win->isPlaying()) << "the win cue plays with the page";
         },
         100, false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShippedPlay p;
        ASSERT_TRUE(p.loaded);
        ASSERT_EQ(ShippedPlay::CurrentPage(), "GamePlayPage");
        const int coinsBefore = p.Coins();
        c.act(p);
        p.session.Frame(kFrame);
        EXPECT_EQ(p.View().life, c.life);
        PlayerLifeView& bar = *p.View().playerLifeView;
        EXPECT_EQ(bar.gameObject()->activeSelf() && bar.playerLifeHolder->activeSelf(), c.barShown);
        if (c.barShown) {
            EXPECT_FLOAT_EQ(bar.playerLifeFill->localScale().x, c.life / 100.0f);
        }
        EXPECT_EQ(p.View().anim->GetBool("Dead"), c.lost);
        if (c.lost) {
            EXPECT_EQ(ShippedPlay::CurrentPage(), "GameOverPage");
            EXPECT_FALSE(Controller::self()->levelController->isSuccess);
        }
        EXPECT_EQ(p.Coins() - coinsBefore, c.coinsGained);
        UIGameOver* page = UIGameOver::Instance();
        EXPECT_EQ(page && page->winParticle && page->winParticle->activeInHierarchy(), c.confetti);
    }
}

// Every wall and pillar of every shipped level stops shells (a trigger of its size on layer 13)
// and keeps its own layer, so the walkable mesh still goes round it; every level has pick-up
// spots along its path.
TEST(HealthCoinsEndToEnd, ShippedLevelsStopShellsAtTheirWallsAndLayPickUpsOnThePath) {
    ShippedPlay p;
    ASSERT_TRUE(p.loaded);
    const LevelController& level = *Controller::self()->levelController;
    std::vector<Ref<GameObject>> all = level.levels;
    all.insert(all.end(), level.bosslevels.begin(), level.bosslevels.end());
    int walls = 0;
    for (const Ref<GameObject>& l : all) {
        SCOPED_TRACE(l->name());
        const Transform* props = l->transform()->Find("Props");
        ASSERT_NE(props, nullptr);
        for (int i = 0; i < props->childCount(); ++i) {
            const GameObject* prop = props->GetChild(i)->gameObject();
            if (prop->name().rfind("Wall", 0) != 0 && prop->name().rfind("Pillar", 0) != 0) continue;
            ++walls;
            const Transform* stop = prop->transform()->Find("ShellStop");
            ASSERT_NE(stop, nullptr) << prop->name();
            EXPECT_EQ(stop->gameObject()->layer(), ProjectileView1::kBreakLayer);
            const auto* trigger = stop->gameObject()->GetComponent<BoxCollider>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->isTrigger);
            EXPECT_EQ(prop->layer(), 0) << prop->name();
        }
        const Transform* spots = l->transform()->Find("PickUps");
        ASSERT_NE(spots, nullptr);
        EXPECT_GE(spots->childCount(), 2);
    }
    EXPECT_GT(walls, 40);
}

TraceRun Drelk(const std::string& args, const fs::path& scratch) {
    return RunDrelk("--headless --trace --seed 11 --ads none " + args, scratch);
}

// The built-in player on level 1 runs through the coins on its path; what it collected is in
// the store and still there when the game starts again.
TEST(HealthCoinsEndToEnd, CoinsCollectedInPlayAreStoredAndSurviveARestart) {
    const fs::path dir = Scratch("coins");
    const std::string data = "--data-dir " + (dir / "data").string();
    const TraceRun play = Drelk("--autoplay --level 1 --seconds 3 " + data, dir);
    ASSERT_EQ(play.exitCode, 0) << play.err;
    EXPECT_TRUE(play.Logged("Coin taken +5")) << "a coin on the path was taken";
    const int earned = play.Settings().value("VIRTUAL_CURRENCY", 0);
    EXPECT_GT(earned, 0);
    EXPECT_EQ(earned % 5, 0) << "coins come five at a time";

    const TraceRun again = Drelk("--seconds 0.5 " + data, dir);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.Settings().value("VIRTUAL_CURRENCY", -1), earned);
}

}  // namespace
}  // namespace drelk
