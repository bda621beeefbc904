#pragma once
// A hook for reporting achievement progress through another channel; nothing uses one, so it
// does nothing.
#include <string_view>

namespace drelk {

class AchievementAPI {
public:
    static void UnlockAchievement(std::string_view achievementID, float progress) {
        (void)achievementID;
        (void)progress;
    }
};

}  // namespace drelk
