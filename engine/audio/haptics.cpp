// The haptics accessor (platform/haptics.h): forwards to the installed device, if any.
#include "platform/haptics.h"

namespace drelk {

namespace {
HapticsDevice* gDevice = nullptr;  // not owned; installed by the app's backend or a test
}  // namespace

const char* HapticPatternName(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::LightImpact: return "LightImpact";
        case HapticPattern::MediumImpact: return "MediumImpact";
        case HapticPattern::HeavyImpact: return "HeavyImpact";
        case HapticPattern::Failure: return "Failure";
        case HapticPattern::Success: return "Success";
    }
    return "?";
}

namespace Haptics {

void Play(HapticPattern pattern) {
    if (gDevice) gDevice->Play(pattern);
}

HapticsDevice* SetDevice(HapticsDevice* device) {
    HapticsDevice* previous = gDevice;
    gDevice = device;
    return previous;
}

HapticsDevice* device() { return gDevice; }

}  // namespace Haptics
}  // namespace drelk
