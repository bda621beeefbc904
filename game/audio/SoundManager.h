#pragma once
// The one place through which the game plays its sound cues and its two music loops, keeps the
// player's sound on/off choice and asks for vibration.
//
// Every cue is an audio source in the scene, linked to a field here; callers name the cue by
// its field (`SoundManager::Instance()->PlaySound(sm->slice)`). Short one-shots that may
// overlap are played from pooled copies of the cue's object (PoolAndPlay), each carrying a
// Sound that plays it once and puts it back. Vibration ignores the sound switch.
//
// Settings: "isSound" holds the inverse of the switch (0 or absent = sound on, 1 = off).
#include <functional>
#include <string_view>
#include <vector>

#include "game/foundation/GameStatic.h"
#include "game/foundation/ObjectPool.h"
#include "platform/audio.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class SoundManager : public Component {
    DRELK_COMPONENT(SoundManager, Component)
public:
    static constexpr std::string_view IS_SOUND = "isSound";

    /// The first sound manager created, while it is alive (a later one does not take over).
    static SoundManager* Instance() { return instance_.get(); }
    /// Sound on (true) or off; loaded by CheckSound, changed only by ToggleSound.
    static inline GameStatic<bool> isSound = true;

    // Cues (content).
    Ref<AudioSource> button, menuBG, gameplayBG, levelStart, levelFinish, gameOver, win, run, throwSword, power,
        slice, objectSlice, grassCut, blastTank, explode, celebrate, unlock, notEnoughVC, popUp;
    /// The rising "perfect" sequence and the position in it.
    std::vector<Ref<AudioSource>> perfects;
    int index = 0;
    /// Holds the pooled copies of one-shot cues.
    Ref<ObjectPool> pool;

    /// Registers as Instance if none is alive, then CheckSound.
    void Awake() override;

    /// Loads the switch from the settings store ("isSound" 0 or absent: on).
    void CheckSound();
    /// With sound on and `source` present: pitch back to 1, played from the start (a cue that
    /// is playing restarts). Otherwise nothing.
    static void PlaySound(AudioSource* source);
    /// With sound on: a pooled copy of `prefab` (a cue's object), moved to `at`'s position when
    /// given, activated (its Sound plays it and deactivates it when done). With sound off, or
    /// no template or pool, nothing is taken from the pool.
    void PoolAndPlay(GameObject* prefab, Transform* at = nullptr);
    /// Slides `source`'s pitch from 1 to 0 over 0.5 s of game time, then stops it (whether or
    /// not it was playing). The pitch stays 0 until the next PlaySound. Nothing for none.
    void StopBG(AudioSource* source);
    /// Flips the switch and stores it; `isSoundOn` hears the new state, after the change (so a
    /// button cue it plays is heard only when turning on). Off stops both music loops at once;
    /// either way the menu music is then played, which starts it only when sound is now on.
    void ToggleSound(const std::function<void(bool)>& isSoundOn);
    /// Plays perfects[index], then steps index on, staying at the last entry.
    void PlayPerfectSound();
    void ResetSequence() { index = 0; }
    /// Tweens `source`'s pitch to `pitch` over `duration` seconds (default ease).
    static void ChangePitch(AudioSource* source, float pitch, float duration);

    // One vibration pattern each.
    static void HapticLight();
    static void HapticMedium();
    static void HapticHeavy();
    static void HapticFail();
    static void HapticSuccess();

    static void Describe(TypeBuilder<SoundManager>& t);

private:
    Sequence StopWithFade(Ref<AudioSource> source);
    static inline GameStatic<Ref<SoundManager>> instance_;
};

}  // namespace drelk
