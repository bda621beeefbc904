// The shipped level order: the first twenty levels a player meets use every authored level
// template, each boss level ends with its boss, and the boss is met before the kill target can end
// the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/LevelController.h"
#include "tools/level_run.h"

namespace drelk {
namespace {

using json = nlohmann::json;

constexpr const char* kContent = DRELK_SOURCE_DIR "/content";
constexpr int kAuthoredLevels = 20;

json Templates(const std::string& file) {
    std::ifstream in(std::string(kContent) + "/templates/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str(), nullptr, false);
}

// Every object under `o` (itself included).
void Walk(const json& o, const std::function<void(const json&)>& visit) {
    visit(o);
    if (const auto c = o.find("children"); c != o.end())
        for (const json& child : *c) Walk(child, visit);
}

class LevelOrder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ReadLevelLists(kContent, levels, bosses, error)) << error;
        const json doc = Templates("levels.json");
        ASSERT_TRUE(doc.is_object());
        for (const json& t : doc["templates"]) templates[t["name"].get<std::string>()] = t;
    }

    // The template the level choice takes for level n, or "" where it would draw at random.
    std::string Met(int n) const {
        if (n % LevelController::kBossEvery == 0) {
            const std::size_t k = static_cast<std::size_t>(n / LevelController::kBossEvery);
            return k < bosses.size() ? bosses[k] : "";
        }
        const std::size_t i = static_cast<std::size_t>(n - 1);
        return i < levels.size() ? levels[i] : "";
    }

    std::vector<std::string> levels, bosses;
    std::map<std::string, json> templates;
};

TEST_F(LevelOrder, TheFirstTwentyLevelsMeetEveryAuthoredTemplateOnce) {
    std::map<std::string, int> metAt;
    for (int n = 1; n <= kAuthoredLevels; ++n) {
        SCOPED_TRACE(n);
        const std::string name = Met(n);
        ASSERT_FALSE(name.empty()) << "an authored level, not a draw";
        EXPECT_EQ(metAt.count(name), 0u) << name << " is met twice, at " << metAt[name] << " and " << n;
        metAt[name] = n;
    }
    for (const auto& [name, t] : templates) EXPECT_EQ(metAt.count(name), 1u) << name << " is never met in order";
    // The entries read only by the random draw repeat templates met in order.
    for (const std::string& name : levels) EXPECT_EQ(metAt.count(name), 1u) << name;
    for (const std::string& name : bosses) EXPECT_EQ(metAt.count(name), 1u) << name;
}

TEST_F(LevelOrder, EveryBossLevelEndsWithItsBossAndMeetsItBeforeTheKillTarget) {
    for (int n = LevelController::kBossEvery; n <= kAuthoredLevels; n += LevelController::kBossEvery) {
        const std::string name = Met(n);
        SCOPED_TRACE(name);
        ASSERT_EQ(templates.count(name), 1u);
        int bosses = 0, crowd = 0;
        double bossZ = 0, finishZ = 0;
        Walk(templates[name], [&](const json& o) {
            const std::string tmpl = o.value("template", "");
            const double z = o.contains("position") ? o["position"][2].get<double>() : 0;
            if (tmpl == "EnemyBoss") {
                ++bosses;
                bossZ = z;
            } else if (tmpl.rfind("Enemy", 0) == 0 || tmpl == "CarWithRider" || tmpl == "BigCubeWithRider") {
                ++crowd;  // people, doors that let one out, vehicles with their rider
            } else if (tmpl == "FinishSpot") {
                finishZ = z;
            }
        });
        EXPECT_EQ(bosses, 1);
        EXPECT_GT(finishZ, bossZ) << "the boss stands before the finish";
        const int target = std::min(20, n + 3);
        EXPECT_LT(crowd, target) << "the crowd alone cannot end the level before the boss";
    }
    // The boss itself takes more than one hit and shows how many are left.
    const json enemies = Templates("enemies.json");  // kept: a loop over a temporary's member dangles
    for (const json& t : enemies["templates"]) {
        if (t.value("name", "") != "EnemyBoss") continue;
        for (const json& c : t["components"]) {
            if (c.value("type", "") != "EnemyView") continue;
            EXPECT_GT(c.value("health", 1), 1);
            EXPECT_TRUE(c.contains("healthBar") && c.contains("healthFill"));
        }
    }
}

}  // namespace
}  // namespace drelk
