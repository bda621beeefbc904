#pragma once
// The banner that celebrates a won level: a random happy face and a random caption while its
// animation plays; the animation ends by calling ShowGameOverUi, which hands over to the
// game-over sequence. (Only won levels show it; a lost level goes straight to game over.)
// Its object starts inactive and stays active once shown until the scene reloads.
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class Image;
class Text;

class LevelFailFinishAnimation : public Component {
    DRELK_COMPONENT(LevelFailFinishAnimation, Component)
public:
    /// Faces to pick from: built-in sprite names.
    std::vector<std::string> happyFaces;
    /// Caption label and face image.
    Ref<Text> text;
    Ref<Image> image;
    /// Captions to pick from.
    std::vector<std::string> finishTexts{"GOOD\nJOB!", "ZONE\nCLEAR", "PERFECT!"};

    /// Picks the face and, independently, the caption, each uniformly.
    void Show();
    /// Starts GameController::IE_GameOver on this component (the animation's last event).
    void ShowGameOverUi();

    static void Describe(TypeBuilder<LevelFailFinishAnimation>& t);
};

}  // namespace drelk
