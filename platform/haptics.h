#pragma once
/// Haptics: five vibration patterns the game plays on hits, deaths and wins.
///
/// The game calls `Haptics::Play(pattern)`; it goes to the installed device (the app installs a
/// controller-rumble or browser-vibration device where there is one). With no device installed
/// a call does nothing, so game code never checks. Main thread only.
namespace drelk {

enum class HapticPattern { LightImpact, MediumImpact, HeavyImpact, Failure, Success };

/// "LightImpact", "MediumImpact", ... (logs and traces).
const char* HapticPatternName(HapticPattern pattern);

/// One buzz of a pattern: `strength` 0..1 for `onMs`, then `offMs` of stillness before the next.
struct HapticPulse {
    float strength = 0;
    int onMs = 0;
    int offMs = 0;
};

/// A pattern as pulses, so every device renders it the same way (rumble motors take the
/// strength; a phone or browser that can only switch on and off takes the timing).
struct HapticShape {
    HapticPulse pulses[3];
    int count = 0;
};

/// The shape of each pattern: impacts are one pulse, stronger and longer from light to heavy;
/// success is a soft then a firm pulse; failure is three firm pulses, the last the longest.
constexpr HapticShape ShapeOf(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::LightImpact: return {{{0.3f, 10, 0}}, 1};
        case HapticPattern::MediumImpact: return {{{0.6f, 20, 0}}, 1};
        case HapticPattern::HeavyImpact: return {{{1.0f, 35, 0}}, 1};
        case HapticPattern::Success: return {{{0.5f, 15, 60}, {0.9f, 30, 0}}, 2};
        case HapticPattern::Failure: return {{{0.8f, 25, 50}, {0.8f, 25, 50}, {1.0f, 60, 0}}, 3};
    }
    return {};
}

/// Something that can vibrate. Implementations live with the app's backends.
class HapticsDevice {
public:
    virtual ~HapticsDevice() = default;
    /// Starts the pattern now; a pattern still running is replaced.
    virtual void Play(HapticPattern pattern) = 0;
};

namespace Haptics {
/// Plays the pattern on the installed device, or does nothing when none is installed.
void Play(HapticPattern pattern);
/// Installs `device` (not owned; it must outlive its installation; nullptr: none) and returns
/// the one it replaces.
HapticsDevice* SetDevice(HapticsDevice* device);
/// The installed device, or nullptr.
HapticsDevice* device();
}  // namespace Haptics

}  // namespace drelk
