// The local games-services provider (games_local.h): sign-in, scores and achievements kept in a
// file, and the two screens built with the UI toolkit.
#include "engine/services/games_local.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/data_files.h"
#include "engine/core/file_read.h"
#include "engine/services/service_calls.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/ui.h"

namespace drelk {

namespace {

// Keeps best scores, top lists and achievement progress in maps backed by one JSON file, and draws
// them on two full-screen tables. The constructor loads the file, and each accepted report updates
// the maps and writes the whole file again. Reports count only while signed in, and sign-in and
// report results go back to the caller through ServiceCalls::Later. The screens read the maps when
// opened, turn them into pairs of strings and pass them to ShowScreen, which builds the window
// from the small helpers before it; they do not refresh while open.
constexpr const char* kLeaderboardScreen = "GamesLeaderboard";
constexpr const char* kAchievementsScreen = "GamesAchievements";

GameObject* UiObject(std::string_view name, Transform* parent) {
    GameObject* g = CreateGameObject(name);
    if (parent) g->transform()->SetParent(parent, false);
    g->AddComponent<RectTransform>();
    return g;
}

// The object must already have a RectTransform, which UiObject adds.
RectTransform* Place(GameObject* g, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size) {
    auto* rt = g->GetComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

// Pinned to the top centre of the parent, so a negative y in `position` moves it down. Callers use
// the returned Text to recolour it or to place it again.
Text* Label(std::string_view name, Transform* parent, std::string_view text, float size, Vector2 position,
            Vector2 box, TextAnchor alignment = TextAnchor::MiddleCenter) {
    GameObject* g = UiObject(name, parent);
    Place(g, {0.5f, 1}, {0.5f, 1}, position, box);
    auto* t = g->AddComponent<Text>();
    t->text = std::string(text);
    t->fontSize = size;
    t->alignment = alignment;
    t->color = Color::white();
    return t;
}

void CloseScreens() {
    for (const char* name : {kLeaderboardScreen, kAchievementsScreen})
        if (GameObject* g = FindGameObject(name)) Destroy(g);
}

// A modal window over everything: a dimming panel, a rounded window with a title, the rows, and
// a close button. Reference canvas 1080 × 1920, portrait.
void ShowScreen(const char* name, std::string_view title, const std::vector<std::pair<std::string, std::string>>& rows,
                std::string_view emptyText) {
    // Closes either screen first, so asking again or switching does not stack windows.
    CloseScreens();
    GameObject* root = CreateGameObject(name);
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 1000;
    root->AddComponent<CanvasScaler>();

    GameObject* dim = UiObject("Dim", root->transform());
    dim->GetComponent<RectTransform>()->StretchToParent();
    dim->AddComponent<Image>()->color = Color{0, 0, 0, 0.7f};  // also takes the touches below

    GameObject* window = UiObject("Window", root->transform());
    Place(window, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {920, 1300});
    auto* panel = window->AddComponent<Image>();
    panel->SetSprite("panel_rounded");
    panel->type = ImageType::Sliced;
    panel->color = Color{0.11f, 0.16f, 0.28f, 0.96f};

    Label("Title", window->transform(), title, 84, {0, -60}, {860, 120});
    if (rows.empty()) Label("Empty", window->transform(), emptyText, 52, {0, -420}, {820, 120});
    // The rows as a table: a plate under every other row, the first row in gold. Ten rows fit
    // between the title and the close button.
    float y = -200;
    int index = 0;
    for (const auto& [left, right] : rows) {
        const std::string n = std::to_string(index);
        // Plates go under indexes 0, 2, 4, 6 and 8, and are created before the row's labels so
        // that the text is drawn over them.
        if (index % 2 == 0) {
            GameObject* plate = UiObject("Plate" + n, window->transform());
            Place(plate, {0.5f, 1}, {0.5f, 1}, {0, y}, {840, 84});
            auto* img = plate->AddComponent<Image>();
            img->SetSprite("panel_rounded");
            img->type = ImageType::Sliced;
            img->pixelsPerUnitMultiplier = 2;
            img->color = Color{1, 1, 1, 0.07f};
            img->raycastTarget = false;
        }
        const Color ink = index == 0 ? Color{1.0f, 0.82f, 0.25f, 1} : Color::white();
        Label("Row" + n, window->transform(), left, 46, {-170, y}, {460, 84}, TextAnchor::MiddleLeft)->color = ink;
        Label("Value" + n, window->transform(), right, 46, {250, y}, {320, 84}, TextAnchor::MiddleRight)->color = ink;
        // 88 apart for boxes 84 high leaves a gap of 4. The tenth row sits at -200 - 9 × 88 =
        // -992, above the close button, whose anchor position is 1300 - 110 = 1190 below the
        // window's top.
        y -= 88;
        if (++index == 10) break;  // what fits in the window
    }

    GameObject* close = UiObject("GamesClose", window->transform());
    Place(close, {0.5f, 0}, {0.5f, 0}, {0, 110}, {420, 130});
    auto* face = close->AddComponent<Image>();
    face->SetSprite("panel_rounded");
    face->type = ImageType::Sliced;
    face->color = Color{0.95f, 0.55f, 0.15f, 1};
    auto* button = close->AddComponent<Button>();
    // The click handler keeps a Ref instead of a raw pointer and tests it when clicked, since the
    // screen may have been closed in another way by then.
    const Ref<GameObject> screen = root;
    button->onClick.AddListener([screen] {
        if (screen) Destroy(screen.get());
    });
    Text* caption = Label("Caption", close->transform(), "CLOSE", 56, {0, 0}, {420, 130});
    Place(caption->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {420, 130});
}

std::string Percent(double p) {
    if (p >= 100) return "UNLOCKED";
    if (p <= 0) return "LOCKED";
    char buf[16];
    // Rounded down so that 99.9 shows "99%" and 100 is left to UNLOCKED; 0.4 shows "0%", which
    // differs from LOCKED.
    std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::floor(p)));
    return buf;
}

}  // namespace

// Loads at once, since the first Save rewrites the whole file and would otherwise lose what it
// held.
LocalGamesPlatform::LocalGamesPlatform(std::string filePath) : filePath_(std::move(filePath)) { Load(); }

LocalGamesPlatform::~LocalGamesPlatform() {
    if (&GamesServices::platform() == this) GamesServices::SetPlatform(nullptr);
}

void LocalGamesPlatform::Install() { GamesServices::SetPlatform(this); }

long long LocalGamesPlatform::BestScore(std::string_view id) const {
    const auto it = leaderboards_.find(id);
    return it == leaderboards_.end() ? 0 : it->second;
}

double LocalGamesPlatform::Progress(std::string_view id) const {
    const auto it = achievements_.find(id);
    return it == achievements_.end() ? 0 : it->second;
}

void LocalGamesPlatform::Activate() { activated_ = true; }

// `result` is fixed when the report is handled and `this` is not captured, so the answer needs
// neither the sign-in nor the platform to last until it is delivered.
void LocalGamesPlatform::Answer(std::function<void(bool)> done, bool result) {
    if (!done) return;
    ServiceCalls::Later([done = std::move(done), result] { done(result); });
}

void LocalGamesPlatform::Authenticate(std::function<void(bool)> done) {
    // Unlike Answer, this needs the platform when it runs. `self_` points to a pointer to it,
    // hence the double dereference; once it has expired, nothing is changed and `done` is not
    // called.
    ServiceCalls::Later([weak = std::weak_ptr<LocalGamesPlatform*>(self_), done = std::move(done)] {
        const auto self = weak.lock();
        if (!self) return;
        LocalGamesPlatform& p = **self;
        p.authenticated_ = p.acceptSignIn_;
        if (done) done(p.authenticated_);
    });
}

void LocalGamesPlatform::SignOut() { authenticated_ = false; }

void LocalGamesPlatform::ReportScore(long long score, std::string_view id, std::function<void(bool)> done) {
    // A refused report changes nothing and writes no file; a callback, if given, gets false.
    if (!authenticated_ || id.empty()) return Answer(std::move(done), false);
    auto it = leaderboards_.find(id);
    if (it == leaderboards_.end()) leaderboards_.emplace(std::string(id), score);
    else if (score > it->second) it->second = score;
    auto top = top_.find(id);
    if (top == top_.end()) top = top_.emplace(std::string(id), std::vector<long long>{}).first;
    std::vector<long long>& list = top->second;
    // The list is kept highest first, so upper_bound finds the first lower score and an equal one
    // goes after its twins: 120 into {200, 120, 50} gives {200, 120, 120, 50}. The cut below then
    // drops the lowest.
    list.insert(std::upper_bound(list.begin(), list.end(), score, std::greater<long long>()), score);
    if (list.size() > kTopCount) list.resize(kTopCount);
    Save();
    Answer(std::move(done), true);
}

void LocalGamesPlatform::ReportProgress(std::string_view id, double percent, std::function<void(bool)> done) {
    if (!authenticated_ || id.empty()) return Answer(std::move(done), false);
    // Progress only goes up: 60 followed by 40 stays 60. Nothing is clamped here; Percent handles
    // values past 100.
    auto it = achievements_.find(id);
    if (it == achievements_.end()) achievements_.emplace(std::string(id), percent);
    else if (percent > it->second) it->second = percent;
    Save();
    Answer(std::move(done), true);
}

void LocalGamesPlatform::ShowLeaderboardUI() {
    // Every board's kept reports, best first; a board known only by its best (a file written
    // before the lists were kept) shows that.
    std::vector<long long> scores;
    for (const auto& [id, best] : leaderboards_) {
        const auto top = top_.find(id);
        if (top == top_.end() || top->second.empty()) scores.push_back(best);
        else scores.insert(scores.end(), top->second.begin(), top->second.end());
    }
    // Each board's list is sorted but the joined one is not: {300, 100} and {200} must become 300,
    // 200, 100 before it is cut and numbered.
    std::sort(scores.begin(), scores.end(), std::greater<long long>());
    if (scores.size() > kTopCount) scores.resize(kTopCount);
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::size_t i = 0; i < scores.size(); ++i)
        rows.push_back({std::to_string(i + 1) + ". " + playerName_, std::to_string(scores[i])});
    ShowScreen(kLeaderboardScreen, "LEADERBOARD", rows, "NO SCORES YET");
}

void LocalGamesPlatform::ShowAchievementsUI() {
    std::vector<std::pair<std::string, std::string>> rows;
    // Listed achievements come first, in list order, and show as LOCKED when nothing was reported,
    // because Progress gives 0 for them.
    for (const auto& [id, title] : listed_) rows.push_back({title, Percent(Progress(id))});
    for (const auto& [id, progress] : achievements_) {
        bool listed = false;
        for (const auto& l : listed_) listed = listed || l.first == id;
        if (!listed) rows.push_back({id, Percent(progress)});
    }
    ShowScreen(kAchievementsScreen, "ACHIEVEMENTS", rows, "NONE UNLOCKED YET");
}

void LocalGamesPlatform::Load() {
    // An empty path means memory only; Save returns early for it too.
    if (filePath_.empty()) return;
    // Only a regular file is read: a FIFO in its place would hang the start.
    std::string text, problem;
    const FileReadResult read = ReadRegularFile(filePath_, 4u << 20, text, problem);
    if (read == FileReadResult::Missing) return;  // a first run
    if (read != FileReadResult::Ok) {
        Debug::LogWarning("games: " + filePath_ + " " + problem + "; starting empty");
        return;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // takes the branch below.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        Debug::LogWarning("games: " + filePath_ + " is not readable; starting empty");
        return;
    }
    // Each section may be absent, and an entry of the wrong type is skipped without losing the
    // rest.
    if (const auto lb = j.find("leaderboards"); lb != j.end() && lb->is_object())
        for (const auto& [id, v] : lb->items())
            if (v.is_number()) leaderboards_[id] = v.get<long long>();
    if (const auto top = j.find("top"); top != j.end() && top->is_object())
        for (const auto& [id, v] : top->items()) {
            if (!v.is_array()) continue;
            std::vector<long long> list;
            for (const auto& s : v)
                if (s.is_number()) list.push_back(s.get<long long>());
            // ReportScore's upper_bound needs this order, whatever order the file has.
            std::sort(list.begin(), list.end(), std::greater<long long>());
            if (list.size() > kTopCount) list.resize(kTopCount);
            top_[id] = std::move(list);
        }
    if (const auto ach = j.find("achievements"); ach != j.end() && ach->is_object())
        for (const auto& [id, v] : ach->items())
            if (v.is_number()) achievements_[id] = v.get<double>();
}

void LocalGamesPlatform::Save() const {
    if (filePath_.empty()) return;
    nlohmann::ordered_json j;
    j["leaderboards"] = nlohmann::ordered_json::object();
    j["achievements"] = nlohmann::ordered_json::object();
    for (const auto& [id, v] : leaderboards_) j["leaderboards"][id] = v;
    for (const auto& [id, v] : achievements_) j["achievements"][id] = v;
    j["top"] = nlohmann::ordered_json::object();
    for (const auto& [id, v] : top_) j["top"][id] = v;
    // Written beside (never through a link planted there), then renamed over: a crash never
    // leaves half a file.
    std::string why;
    // A failure is only logged: the maps keep their contents, and the next Save writes them all
    // again.
    if (!DataFiles::WriteWhole(filePath_, j.dump(), why)) Debug::LogWarning("games: " + why);
}

}  // namespace drelk
