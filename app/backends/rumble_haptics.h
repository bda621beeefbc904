#pragma once
// Controller rumble as the game's haptics device on the desktop: the first connected game
// controller that can rumble plays the patterns (each pulse's strength on both motors); with
// none, a pattern does nothing.
#include <SDL.h>

#include <cstdint>

#include "platform/haptics.h"

namespace drelk {

class RumbleHaptics final : public HapticsDevice {
public:
    /// Starts SDL's controller support (SDL itself must be initialised). Without it, every
    /// pattern does nothing.
    RumbleHaptics();
    ~RumbleHaptics() override;
    RumbleHaptics(const RumbleHaptics&) = delete;
    RumbleHaptics& operator=(const RumbleHaptics&) = delete;

    void Play(HapticPattern pattern) override;
    /// Starts the pattern's next pulse once its time has come (call every frame; a pulse starts
    /// at most a frame late).
    void Update();
    /// A controller came or went: picks the first one that can rumble again.
    void DevicesChanged();
    bool haveController() const { return pad_ != nullptr; }

private:
    void StartPulse();
    bool started_ = false;
    SDL_GameController* pad_ = nullptr;
    HapticShape shape_{};
    int next_ = 0;              // the next pulse of shape_ to start
    std::uint64_t nextAtMs_ = 0;  // SDL_GetTicks64 when it starts
};

}  // namespace drelk
