#pragma once
// Where UI objects sit (engine-internal): an object's own space is its rectangle's, with the
// pivot at the origin, in canvas units; `toScreen` maps it to pixels. A root canvas's object
// has the canvas rectangle (origin at the screen's lower-left corner); an object without a
// RectTransform shares its parent's space.
#include "platform/ui.h"

namespace drelk {

struct UiSpace {
    Affine2 toScreen;
    Rect rect;
    const Canvas* canvas = nullptr;
};

/// The enabled root Canvas on this object, or nullptr.
const Canvas* RootCanvasOn(const GameObject& g);
/// The object's own space; false when it is in no root canvas.
bool SpaceOf(const Transform& t, UiSpace& out);
/// Places a rectangle in its parent's rectangle: its own rect and the map to the parent's space.
void Place(const RectTransform& rt, const Rect& parentRect, Affine2& toParent, Rect& rect);
/// The space of a child object given its parent's.
UiSpace ChildSpace(const GameObject& child, const UiSpace& parent);

}  // namespace drelk
