#pragma once
// Swaps the sound (and music) on/off icon of the menu's settings drop-down.
#include <string>

#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UISound : public Component {
    DRELK_COMPONENT(UISound, Component)
public:
    /// The first panel created while it lives; replaced once it is destroyed with its page.
    static UISound* Instance() { return instance_.get(); }

    // Content: built-in sprite names and the images that show them.
    std::string soundOnSprite, soundOffSprite;
    Ref<Image> soundImage;
    std::string musicOnSprite, musicOffSprite;
    Ref<Image> musicImage;

    void Awake() override;
    /// Shows the switch's current state: the panel may first open long after the sound manager
    /// loaded it (the icon in content is only a placeholder).
    void OnEnable() override;

    /// `soundImage` shows soundOnSprite (true) or soundOffSprite; nothing while no panel lives.
    static void UpdateSoundIcon(bool isSound);
    /// The same for `musicImage` with the music sprites.
    static void UpdateMusicIcon(bool isMusic);

    static void Describe(TypeBuilder<UISound>& t);

private:
    void ShowSoundIcon(bool isSound);
    static inline GameStatic<Ref<UISound>> instance_;
};

}  // namespace drelk
