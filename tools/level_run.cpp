#include "tools/level_run.h"

#include <algorithm>

#include "app/autoplay.h"
#include "app/backends/graphics.h"
#include "game/economy/ScoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/world/FallCheck.h"
#include "platform/application.h"
#include "platform/engine.h"

namespace drelk {

namespace {

constexpr int kBossEvery = LevelController::kBossEvery;

std::vector<std::string> Names(const std::vector<Ref<GameObject>>& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const Ref<GameObject>& t : list) names.push_back(t ? t->name() : std::string());
    return names;
}

bool BelowAFallMark(const Transform& hero) {
    for (GameObject* root : SceneRoots())
        for (const FallCheck* mark : root->GetComponentsInChildren<FallCheck>())
            if (mark->transform()->position().y > hero.position().y) return true;
    return false;
}

// Loads the content of `dir` into `session` and builds its scene 0; the scene's LevelController,
// or nullptr with `error` when the content is refused or has no scene 0 or no LevelController.
// `beforeScene` runs between the load and the build (the picture needs the loaded world).
template <class BeforeScene>
LevelController* LoadGame(Session& session, const std::string& dir, std::string& error, BeforeScene beforeScene) {
    std::vector<std::string> errors;
    if (!session.LoadContent(dir, errors)) {
        error = "the content in " + dir + " was refused" + (errors.empty() ? "" : ": " + errors.front());
        return nullptr;
    }
    if (!session.content().HasScene(0)) {
        error = "the content in " + dir + " has no scene 0";
        return nullptr;
    }
    if (!beforeScene()) return nullptr;
    session.StartScene();
    LevelController* lc = FindObjectOfType<LevelController>();
    if (!lc) error = "scene 0 has no LevelController";
    return lc;
}

}  // namespace

std::vector<LevelEntry> PlanLevels(const std::vector<std::string>& levels, const std::vector<std::string>& bosses) {
    std::vector<LevelEntry> plan;
    const int ordinary = static_cast<int>(levels.size());
    // The first level past the authored ones that is not a boss level: the random draw's.
    int past = ordinary + 1;
    if (past % kBossEvery == 0) ++past;
    for (int i = 0; i < ordinary; ++i) {
        LevelEntry e;
        e.name = levels[i];
        e.index = i;
        e.level = (i + 1) % kBossEvery == 0 ? past : i + 1;
        e.nextBoss = (e.level - 1) / kBossEvery + 1;
        plan.push_back(e);
    }
    const int bossCount = static_cast<int>(bosses.size());
    for (int k = 0; k < bossCount; ++k) {
        LevelEntry e;
        e.name = bosses[k];
        e.boss = true;
        e.index = k;
        e.nextBoss = k == 0 ? bossCount : k;
        e.level = kBossEvery * e.nextBoss;
        plan.push_back(e);
    }
    return plan;
}

bool ReadLevelLists(const std::string& contentDir, std::vector<std::string>& levels, std::vector<std::string>& bosses,
                    std::string& error) {
    MemorySettingsStore store;
    Session session;
    ResetGameProcess(1);
    session.UseSettings(&store);
    const LevelController* lc = LoadGame(session, contentDir, error, [] { return true; });
    if (!lc) return false;
    levels = Names(lc->levels);
    bosses = Names(lc->bosslevels);
    return true;
}

const char* LevelEndText(LevelEnd end) {
    switch (end) {
        case LevelEnd::Won: return "won";
        case LevelEnd::Life: return "life";
        case LevelEnd::Fall: return "fall";
        case LevelEnd::DeadlyGround: return "deadly ground";
        case LevelEnd::None: break;
    }
    return "running";
}

LevelRun::LevelRun() = default;

LevelRun::~LevelRun() {
    // The player reads the world, the world's renderer draws with the picture's context.
    player_.reset();
    session_.reset();
    picture_.reset();
    GlobalData::ResetAll();
}

bool LevelRun::Start(const LevelEntry& entry, const Options& options, std::string& error) {
    options_ = options;
    store_.SetInt(LevelController::LEVEL_KEY, entry.level);
    store_.SetInt(LevelController::NEXT_BOSS_KEY, entry.nextBoss);
    logMark_ = LogRing::TotalWritten();

    session_ = std::make_unique<Session>();
    ResetGameProcess(options.seed);  // the time scale lives in the (now current) world
    session_->UseSettings(&store_);
    GameObject* wanted = nullptr;
    LevelController* lc = LoadGame(*session_, options.contentDir, error, [&] {
        wanted = session_->content().Template(entry.name);
        if (!wanted) {
            error = "the content has no template " + entry.name;
            return false;
        }
        session_->input().screenWidth = options.width;
        session_->input().screenHeight = options.height;
        if (options.picture) {
            picture_ = HeadlessPicture::Create(session_->world(), options.width, options.height, error);
            if (!picture_) return false;
        }
        return true;
    });
    if (!lc) return false;
    // Before the first frame: the level is picked and built in it.
    (entry.boss ? lc->bosslevels : lc->levels) = {Ref<GameObject>(wanted)};
    // In the colours a player meets it in: a fresh install starts on environment 1, and every
    // boss won before this level moved it on by one.
    const int environments = static_cast<int>(lc->environments.size());
    if (environments > 0)
        store_.SetInt(LevelController::kEnvKey, (1 + (entry.level - 1) / kBossEvery) % environments);

    player_ = std::make_unique<AutoPlayer>(session_->world(), options.player);
    Step();
    const GameObject* built = lc->currentLevel();
    if (!built || built->name() != entry.name) {
        error = "the game built " + (built ? built->name() : std::string("no level")) + " instead of " + entry.name;
        return false;
    }
    return true;
}

void LevelRun::Step() {
    elapsed_ += kFrame;
    player_->Apply(elapsed_, session_->input());
    session_->Frame(kFrame);
    if (runningSince_ < 0 && GlobalData::isToMove) runningSince_ = elapsed_;
    if (end_ == LevelEnd::None && GlobalData::isGameOver) ReadEnd();
    if (LogRing::TotalWritten() != logMark_) CollectErrors();
}

bool LevelRun::StepUntilRunning(double limit) {
    while (!running() && !over()) {
        if (elapsed_ >= limit) return false;
        Step();
    }
    return running();
}

bool LevelRun::running() const { return GlobalData::isToMove && !over(); }

void LevelRun::ReadEnd() {
    endedAt_ = elapsed_;
    const Controller* hub = Controller::self();
    const LevelController* lc = hub ? hub->levelController.get() : nullptr;
    if (lc && lc->isSuccess) {
        end_ = LevelEnd::Won;
        return;
    }
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    const PlayerView* view = pc ? pc->playerView.get() : nullptr;
    const Transform* hero = pc ? pc->playerTransform.get() : nullptr;
    // The three ways the game ends a level in failure; touching a deadly layer leaves no trace
    // of its own, so it is what remains.
    if (view && view->life <= 0) end_ = LevelEnd::Life;
    else if (hero && BelowAFallMark(*hero)) end_ = LevelEnd::Fall;
    else end_ = LevelEnd::DeadlyGround;
}

void LevelRun::CollectErrors() {
    const std::size_t total = LogRing::TotalWritten();
    const std::vector<LogLine> lines = LogRing::Lines();
    const std::size_t fresh = std::min<std::size_t>(total - logMark_, lines.size());
    for (std::size_t i = lines.size() - fresh; i < lines.size(); ++i)
        if (lines[i].level == LogLevel::Error) errors_.push_back(lines[i].text);
    logMark_ = total;
}

bool LevelRun::Picture(std::vector<std::uint8_t>& rgbaTopDown, std::string& error) {
    if (!picture_) {
        error = "this run was started without a picture";
        return false;
    }
    return picture_->RenderAndRead(rgbaTopDown, error);
}

}  // namespace drelk
