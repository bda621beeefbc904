#pragma once
// Reloads the game scene behind a fading cover and answers the back key.
//
// A covered load fades the cover in over loadingTime (0.6 s), loads the scene, and once the new
// scene has loaded fades it out again over loadingTime; load requests in the meantime, from any
// button, are dropped. The cover has to survive the load, so this component and its cover sit
// on the services object that DontDestroy keeps.
//
// The back key (escape) goes to what is on top, first matching case only: nothing while a
// full-screen ad covers the game (the ad takes the key); close the two-button popup (from the
// start of its opening zoom; while it is closing, let it finish); close the incentive popup; on
// the shop, go back to the game-over screen when the shop was opened from it, else reload
// (menu); during play nothing; otherwise ask "ARE YOU SURE YOU WANT TO EXIT??" ("YES" quits).
#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class Canvas;
class Image;

class Navigation : public Component {
    DRELK_COMPONENT(Navigation, Component)
public:
    static constexpr const char* kExitQuestion = "ARE YOU SURE YOU WANT TO EXIT??";

    /// The first navigation component created, while it is alive (a later one does not take
    /// over).
    static Navigation* Instance() { return instance_.get(); }

    /// Holds the loading cover; inactive while no load runs.
    Ref<Canvas> canvas;
    /// The full-screen cover whose alpha fades.
    Ref<Image> panel;
    /// Seconds of each fade of the cover.
    float loadingTime = 0.6f;
    /// A load is under way; further loads are ignored.
    bool isLoading = false;
    /// Fade the cover out by itself when the new scene has loaded.
    bool autoHideLoadingPanel = true;

    /// Registers as Instance if none is alive and listens for loaded scenes.
    void Awake() override;
    /// The back key.
    void Update() override;

    /// The back-key decision (also the back buttons').
    void Back();
    /// Ignored during a load. With `isToAnimate` the covered load of scene `level`, else an
    /// immediate load (the cover does not show, and the load still counts as under way until
    /// the new scene's fade-out ends).
    void LoadScene(int level, bool isToAnimate);
    /// Starts the cover fade-out (for content; loads end by themselves).
    void EndLoad();

    static void Describe(TypeBuilder<Navigation>& t);

private:
    Sequence CoveredLoad(int level);
    Sequence FadeOut();
    void OnSceneLoaded(int index);

    static inline GameStatic<Ref<Navigation>> instance_;
    EventConnection sceneLoaded_;
    SequenceHandle fade_;  // the cover's running fade (in with its load, or out)
};

}  // namespace drelk
