#pragma once
// A haptics device for tests: records every pattern played, in order. While it lives it is the
// installed device; it puts back the one it replaced when destroyed.
#include <vector>

#include "platform/haptics.h"

namespace drelk {

class RecordingHaptics final : public HapticsDevice {
public:
    RecordingHaptics() : previous_(Haptics::SetDevice(this)) {}
    ~RecordingHaptics() override { Haptics::SetDevice(previous_); }
    RecordingHaptics(const RecordingHaptics&) = delete;
    RecordingHaptics& operator=(const RecordingHaptics&) = delete;

    void Play(HapticPattern pattern) override { played.push_back(pattern); }

    std::vector<HapticPattern> played;

private:
    HapticsDevice* previous_;
};

}  // namespace drelk
