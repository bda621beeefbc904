/*
 * Plays haptic patterns as timed rumble pulses on one controller. Play loads a pattern, replacing
 * a running one, and starts its first pulse; Update, polled regularly, starts each later pulse
 * when its time comes.
 */
#include "app/backends/rumble_haptics.h"

#include <algorithm>

namespace drelk {

RumbleHaptics::RumbleHaptics() : started_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    if (started_) DevicesChanged();
}

RumbleHaptics::~RumbleHaptics() {
    if (pad_) SDL_GameControllerClose(pad_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void RumbleHaptics::DevicesChanged() {
    if (!started_) return;
    // A pad that is still attached is kept, so plugging in another one does not switch
    // controllers.
    if (pad_ && SDL_GameControllerGetAttached(pad_)) return;
    if (pad_) SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (pad && SDL_GameControllerHasRumble(pad)) pad_ = pad;
        else if (pad) SDL_GameControllerClose(pad);
    }
}

void RumbleHaptics::Play(HapticPattern pattern) {
    if (!pad_) return;
    shape_ = ShapeOf(pattern);
    next_ = 0;
    StartPulse();
}

void RumbleHaptics::Update() {
    if (pad_ && next_ < shape_.count && SDL_GetTicks64() >= nextAtMs_) StartPulse();
}

void RumbleHaptics::StartPulse() {
    const HapticPulse& p = shape_.pulses[next_++];
    // Strength is scaled to SDL's 16-bit motor range: 0.5 gives 32767.
    const auto motor = static_cast<Uint16>(std::clamp(p.strength, 0.0f, 1.0f) * 65535.0f);
    SDL_GameControllerRumble(pad_, motor, motor, static_cast<Uint32>(std::max(p.onMs, 1)));
    // Timed from this pulse's start: 40 ms on and 60 ms off puts the next one 100 ms later.
    nextAtMs_ = SDL_GetTicks64() + static_cast<std::uint64_t>(p.onMs + p.offMs);
}

}  // namespace drelk
