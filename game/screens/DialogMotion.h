#pragma once
// What the two dialogs (PopUp, IncentivePopUp) share: the timing and sizes of their pop-in and
// pop-out, the cue they play, and showing or hiding one of their parts.
#include "game/audio/SoundManager.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/math.h"

namespace drelk::dialog {

/// Seconds of each step of the pop (overshoot, then settle) and of the dim panel's fade.
inline constexpr float kAnimSeconds = 0.2f;
/// How dark the panel behind an open dialog is.
inline constexpr float kPanelAlpha = 0.7f;
/// The window's scale at the top of its pop, and when gone.
inline constexpr Vector3 kOvershoot{1.1f, 1.1f, 0};
inline constexpr Vector3 kGone{0, 0, 0};

/// Plays one of the sound manager's cues (nothing without a sound manager or with sound off).
inline void PlayCue(Ref<AudioSource> SoundManager::*cue) {
    SoundManager* sm = SoundManager::Instance();
    SoundManager::PlaySound(sm ? (sm->*cue).get() : nullptr);
}

/// Shows or hides a part of the dialog; nothing for a part the content left out.
inline void SetShown(GameObject* part, bool on) {
    if (part) part->SetActive(on);
}

}  // namespace drelk::dialog
