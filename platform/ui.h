#pragma once
/// The UI toolkit: canvases of rectangles drawn over the 3D scene, with images, text labels,
/// buttons, a scroll view, a grid layout and the off-screen target indicator.
///
/// Sections: geometry (Rect) · Canvas, CanvasScaler · RectTransform · pointer events and their
/// handler interfaces · Graphic, Image, Text · Button · ScrollRect · GridLayoutGroup,
/// ContentSizeFitter · TargetIndicator, IndicatorTarget · free functions (Ui::).
///
/// Units. Screen space is pixels, origin bottom-left, y up (as everywhere). A canvas measures its
/// rectangles in canvas units: one unit is `Canvas::scaleFactor()` pixels (1 without a scaler).
/// Content sizes and positions (anchoredPosition, sizeDelta, fontSize, cellSize...) are canvas
/// units.
///
/// Layout. A UI object has a RectTransform; its rectangle is placed in its parent's rectangle
/// (the canvas's own rectangle is the screen): the anchors mark fractions of the parent
/// (anchorMin = anchorMax pins a point; apart they stretch), the pivot is the point of the
/// rectangle that sits at the anchors plus `anchoredPosition`, and `sizeDelta` is the size
/// beyond the anchors' span. The object's Transform adds its local rotation about Z and its
/// local scale (x, y) about the pivot (animations and tweens may use them); its local position
/// is ignored in UI objects. Rectangles are computed when asked, so a change shows at once.
///
/// Drawing. Each canvas is drawn in hierarchy order (a parent before its children, siblings in
/// order), so a later sibling covers an earlier one. Screen-overlay canvases draw after every
/// camera, lowest `sortingOrder` first; a camera canvas draws right after its camera, flat over
/// what that camera drew (not placed in the 3D scene), so overlays cover it. A canvas below
/// another canvas is part of that one.
///
/// Events. The UI event system reads this frame's pointer input before `Update` (frame step 5),
/// so a touch on a button is handled before the components' own Update sees the same touch. The
/// pointer hits the topmost raycast-target graphic under it (the one drawn last); the event goes
/// to the nearest object from there up the parents that has a handler for it, and to every
/// handler component on that object. A drag begins once the pointer has moved more than
/// `Ui::dragThreshold()` pixels from where it went down; when the drag goes to another object
/// than the press (a button inside a scroll view), the press gets its pointer-up at once and no
/// click follows. A click is a release over the object that got the press.
///
/// Content: enum fields are numbers (RenderMode: 0 overlay, 1 camera; ScaleMode: 0 constant
/// pixel size, 1 scale with screen size; ImageType, field "imageType": 0 simple, 1 sliced, 3
/// filled; FillMethod: 0 horizontal, 1 vertical, 4 radial 360; TextAnchor as in render.h: 0..8
/// upper-left to lower-right by rows; MovementType: 0 unrestricted, 2 clamped; GridConstraint: 0
/// flexible, 1 fixed columns, 2 fixed rows; FitMode: 0 unconstrained, 2 preferred size). Images
/// name their sprite by "sprite": one of the built-in procedural sprites
/// (`Ui::BuiltinSpriteNames()`).
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk {

class RectTransform;

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

/// An axis-aligned rectangle: `x`, `y` its lower-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 size() const { return {width, height}; }
    /// Edges included.
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

// ---------------------------------------------------------------------------------------------
// Canvas and scaler
// ---------------------------------------------------------------------------------------------

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };
DRELK_CONTENT_ENUM(RenderMode, ScreenSpaceOverlay, ScreenSpaceCamera)

/// The root of a UI tree: its own rectangle is the whole screen (in canvas units).
/// A camera canvas (`renderMode` 1) names the camera's object in `worldCamera`; it draws after
/// that camera (without one, or when that camera is disabled, it draws as an overlay).
class Canvas : public Component {
    DRELK_COMPONENT(Canvas, Component)
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    Ref<GameObject> worldCamera;

    /// Pixels per canvas unit (the CanvasScaler on this object decides; 1 without one).
    float scaleFactor() const;
    /// The canvas's own rectangle in canvas units: (0, 0, screen width / scale, height / scale).
    Rect rect() const;
    /// True when no canvas is above it (only root canvases draw and take events).
    bool isRootCanvas() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Canvas>& t) {
        t.Field("renderMode", &Canvas::renderMode)
            .Field("sortingOrder", &Canvas::sortingOrder)
            .Field("worldCamera", &Canvas::worldCamera);
    }
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
DRELK_CONTENT_ENUM(ScaleMode, ConstantPixelSize, ScaleWithScreenSize)

/// Decides its canvas's scale. With screen size: the scale blends the width ratio and the height
/// ratio to the reference resolution logarithmically, `match` 0 = width only, 1 = height only:
/// scale = 2^lerp(log2(w / refW), log2(h / refH), match). Constant: `scaleFactor`.
class CanvasScaler : public Component {
    DRELK_COMPONENT(CanvasScaler, Component)
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f;

    /// Pixels per canvas unit on a screen of that size.
    float ScaleFor(int screenWidth, int screenHeight) const;

    static void Describe(TypeBuilder<CanvasScaler>& t) {
        t.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
            .Field("referenceResolution", &CanvasScaler::referenceResolution)
            .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
            .Field("scaleFactor", &CanvasScaler::scaleFactor);
    }
};

// ---------------------------------------------------------------------------------------------
// RectTransform
// ---------------------------------------------------------------------------------------------

/// A 2D affine map (x' = a·x + c·y + tx, y' = b·x + d·y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
                b * o.tx + d * o.ty + ty};
    }
    /// The inverse map; false (and identity) when the map is degenerate (a zero scale).
    bool Inverse(Affine2& out) const;
};

/// Where a UI object's rectangle sits in its parent's (see the header notes). Every UI object
/// has one; without a RectTransform parent (or Canvas) it has no rectangle.
class RectTransform : public Component {
    DRELK_COMPONENT(RectTransform, Component)
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};

    /// The rectangle in its own space (the pivot at the origin), canvas units.
    Rect rect() const;
    /// Corner offsets: the lower-left (upper-right) corner's distance from the lower-left
    /// (upper-right) anchor, canvas units. Setting one keeps the other corner where it is.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    /// Stretches to fill the parent with the given margins (anchors 0..1).
    void StretchToParent(Vector2 offsetMin = {}, Vector2 offsetMax = {});
    /// Sets sizeDelta so the rectangle is `size` whatever the anchors.
    void SetSize(Vector2 size);

    /// Own space (pivot at the origin, canvas units) to screen pixels.
    Affine2 localToScreen() const;
    /// Axis-aligned screen box around the rectangle (exact without rotation).
    Rect screenRect() const;
    Vector2 screenCenter() const;
    /// A screen point (pixels) to this rectangle's own space; false when the object is in no
    /// canvas or its map is degenerate.
    bool ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const;
    /// True when the screen point lies on the rectangle.
    bool ContainsScreenPoint(Vector2 screen) const;
    /// The root canvas this object is drawn in, or nullptr.
    Canvas* canvas() const;
    /// The parent's rectangle in its own space (the canvas's rect for a child of the canvas).
    Rect parentRect() const;

    static void Describe(TypeBuilder<RectTransform>& t) {
        t.Field("anchorMin", &RectTransform::anchorMin)
            .Field("anchorMax", &RectTransform::anchorMax)
            .Field("pivot", &RectTransform::pivot)
            .Field("anchoredPosition", &RectTransform::anchoredPosition)
            .Field("sizeDelta", &RectTransform::sizeDelta);
    }

private:
    // The map from own space to the parent's own space, and the parent (nullptr at a canvas).
    Affine2 localToParent(const RectTransform** parentRt, const Canvas** rootCanvas) const;
};

// ---------------------------------------------------------------------------------------------
// Pointer events
// ---------------------------------------------------------------------------------------------

/// What a handler learns about the pointer. Positions are screen pixels.
struct PointerEventData {
    Vector2 position{};       ///< now
    Vector2 pressPosition{};  ///< where it went down
    Vector2 delta{};          ///< since the last event of this press
    bool dragging = false;
    Ref<GameObject> pointerPress;  ///< the object that took the press (none if nobody)
    Ref<GameObject> pointerDrag;   ///< the object that takes the drag
    Ref<GameObject> hit;           ///< the raycast target under the pointer
};

// Handler interfaces: a component that also derives from one receives that event.
struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };

// ---------------------------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------------------------

/// A drawn UI element (needs a RectTransform on its object). `color` tints it; `raycastTarget`
/// off lets the pointer pass through to what lies below.
class Graphic : public Component {
    DRELK_COMPONENT(Graphic, Component)
public:
    Color color = Color::white();
    bool raycastTarget = true;

    /// A multiplier a Button (or code) sets over `color` without touching the content value.
    Color tint() const { return tint_; }
    void SetTint(Color c) { tint_ = c; }
    RectTransform* rectTransform() const;

    static void Describe(TypeBuilder<Graphic>& t) {
        t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
    }

private:
    Color tint_ = Color::white();
};

enum class ImageType { Simple = 0, Sliced = 1, Filled = 3 };
DRELK_CONTENT_ENUM(ImageType, Simple, Sliced, Filled)
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };
DRELK_CONTENT_ENUM(FillMethod, Horizontal, Vertical, Radial360)

/// A sprite (or a plain colour without one) stretched over the rectangle. Sliced keeps the
/// sprite's corners (its `border`) at their size and stretches the middle (rounded panels).
/// Filled shows `fillAmount` (0..1) of it: horizontal from the left (`fillOrigin` 1: from the
/// right), vertical from the bottom (1: from the top), radial 360 around the centre starting at
/// the bottom (`fillOrigin` 0), right (1), top (2) or left (3), clockwise or not. A sliced
/// sprite filled horizontally or vertically keeps its corners.
class Image : public Graphic {
    DRELK_COMPONENT(Image, Graphic)
public:
    std::shared_ptr<Sprite> sprite;
    std::string spriteName;  ///< content "sprite": a built-in sprite name
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    /// Border of a sliced sprite in sprite pixels (left, bottom, right, top); built-in sprites
    /// set it. Corners are drawn border ÷ `pixelsPerUnitMultiplier` canvas units wide (a larger
    /// multiplier gives smaller corners), shrunk together when the rectangle is smaller.
    Vector4 border{};
    float pixelsPerUnitMultiplier = 1.0f;

    /// Picks a built-in sprite by name (with its border); false (and a log line) if unknown.
    bool SetSprite(const std::string& name);

    void Awake() override;

    static void Describe(TypeBuilder<Image>& t) {
        t.Field("sprite", &Image::spriteName)
            .Field("imageType", &Image::type)
            .Field("fillMethod", &Image::fillMethod)
            .Field("fillAmount", &Image::fillAmount)
            .Field("fillOrigin", &Image::fillOrigin)
            .Field("fillClockwise", &Image::fillClockwise)
            .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
            .Op("SetFillAmount", &Image::SetFillAmount)
            .CopyAlso([](Image& d, const Image& s) {
                d.sprite = s.sprite;
                d.border = s.border;
            });
    }
    void SetFillAmount(float v) { fillAmount = Mathf::Clamp01(v); }
};

/// A text label in DejaVu Sans (`bold`: its bold display face, for titles and big texts; drawn
/// from glyphs made at the size on screen, so large text stays crisp). `fontSize` is the em
/// size in canvas units; lines are the font's
/// line height (about 1.17 em) × `lineSpacing` apart. "\n" breaks a line; with `wrap` on, words that would
/// cross the rectangle's width go to the next line (a word longer than the width is broken
/// where it overflows). `alignment` places the block in the rectangle (TextAnchor). With
/// `bestFit`, the size is the largest in minSize..maxSize (whole units) at which the text fits
/// the rectangle (minSize if none does). A shadow is drawn when `shadowColor` has alpha > 0,
/// an outline `outlineWidth` units wide when `outlineColor` has (readable over any scene).
class Text : public Graphic {
    DRELK_COMPONENT(Text, Graphic)
public:
    std::string text;
    float fontSize = 40;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool bestFit = false;
    float minSize = 10, maxSize = 120;
    Color shadowColor{0, 0, 0, 0};
    Vector2 shadowOffset{3, -3};
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 3;
    bool bold = false;

    Text() { raycastTarget = false; }

    /// Characters in the text (UTF-8 code points, line breaks not counted).
    int characterCount() const;
    /// Lines after wrapping at the current rectangle and size.
    int lineCount() const;
    /// The lines after wrapping (for tests and tools).
    std::vector<std::string> lines() const;
    /// The font size used after best fit.
    float resolvedFontSize() const;
    /// Width of the widest line and height of the block, canvas units, unwrapped at fontSize.
    Vector2 preferredSize() const;

    void SetText(std::string_view s) { text = std::string(s); }
    void SetNumber(int n) { text = std::to_string(n); }

    static void Describe(TypeBuilder<Text>& t) {
        t.Field("text", &Text::text)
            .Field("fontSize", &Text::fontSize)
            .Field("alignment", &Text::alignment)
            .Field("wrap", &Text::wrap)
            .Field("lineSpacing", &Text::lineSpacing)
            .Field("bestFit", &Text::bestFit)
            .Field("minSize", &Text::minSize)
            .Field("maxSize", &Text::maxSize)
            .Field("shadowColor", &Text::shadowColor)
            .Field("shadowOffset", &Text::shadowOffset)
            .Field("outlineColor", &Text::outlineColor)
            .Field("outlineWidth", &Text::outlineWidth)
            .Field("bold", &Text::bold)
            .Op("SetText", &Text::SetText)
            .Op("SetNumber", &Text::SetNumber);
    }

private:
    friend struct UiAccess;
    // The wrapped lines, kept until the text, size, width or font change.
    struct Layout {
        std::string text;
        float width = -1, size = -1, height = -1;
        bool wrap = false, bestFit = false;
        const void* font = nullptr;
        float resolvedSize = 0;
        std::vector<std::string> lines;
        std::vector<float> widths;
    };
    const Layout& Refresh() const;
    mutable Layout layout_;
};

// ---------------------------------------------------------------------------------------------
// Button
// ---------------------------------------------------------------------------------------------

/// A pressable control. While pressed its target graphic (its own object's Graphic when
/// `targetGraphic` is none) is tinted `pressedColor`, else `normalColor` (`disabledColor` when
/// not interactable). A click on an interactable button runs `onClick` (content bindings, then
/// listeners). The pointer must hit a raycast-target graphic on the button or below it.
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
    DRELK_COMPONENT(Button, Component)
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    EventList onClick;

    bool pressed() const { return pressed_; }
    void SetInteractable(bool on);

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

    static void Describe(TypeBuilder<Button>& t) {
        t.Field("interactable", &Button::interactable)
            .Field("targetGraphic", &Button::targetGraphic)
            .Field("normalColor", &Button::normalColor)
            .Field("pressedColor", &Button::pressedColor)
            .Field("disabledColor", &Button::disabledColor)
            .Field("onClick", &Button::onClick)
            .Op("SetInteractable", &Button::SetInteractable);
    }

private:
    void ApplyTint();
    Graphic* Target() const;
    bool pressed_ = false;
};

// ---------------------------------------------------------------------------------------------
// Scroll view
// ---------------------------------------------------------------------------------------------

enum class MovementType { Unrestricted = 0, Clamped = 2 };
DRELK_CONTENT_ENUM(MovementType, Unrestricted, Clamped)

/// Drags its `content` rectangle with the finger along the allowed axes: the content's
/// anchoredPosition moves by the pointer's movement in canvas units. No inertia: it stops when
/// the finger stops. Clamped keeps the content covering the view (its own rectangle) where it
/// is larger, and inside it where smaller. The pointer must hit a raycast target on the scroll
/// view's object or below (an Image as its viewport). Other components on its object that
/// implement the drag handlers hear the same drags.
class ScrollRect : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
    DRELK_COMPONENT(ScrollRect, Component)
public:
    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Unrestricted;

    bool dragging() const { return dragging_; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    static void Describe(TypeBuilder<ScrollRect>& t) {
        t.Field("content", &ScrollRect::content)
            .Field("horizontal", &ScrollRect::horizontal)
            .Field("vertical", &ScrollRect::vertical)
            .Field("movementType", &ScrollRect::movementType);
    }

private:
    bool dragging_ = false;
    Vector2 startPointer_{}, startContent_{};
};

// ---------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------

enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
DRELK_CONTENT_ENUM(GridConstraint, Flexible, FixedColumnCount, FixedRowCount)

/// Places the active child rectangles in a grid of `cellSize` cells `spacing` apart, row by row
/// from the upper-left, inside the padding; the block of
/// cells is placed by `childAlignment`. Flexible fits as many columns as the width allows. Runs
/// before the UI takes events and before it is drawn.
class GridLayoutGroup : public Component {
    DRELK_COMPONENT(GridLayoutGroup, Component)
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{};
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    /// Columns and rows for the active children at the current width.
    Vector2 gridSize() const;
    /// The size that holds every cell with the padding.
    Vector2 preferredSize() const;
    /// Places the children now.
    void SetLayout();

    static void Describe(TypeBuilder<GridLayoutGroup>& t) {
        t.Field("cellSize", &GridLayoutGroup::cellSize)
            .Field("spacing", &GridLayoutGroup::spacing)
            .Field("paddingLeft", &GridLayoutGroup::paddingLeft)
            .Field("paddingRight", &GridLayoutGroup::paddingRight)
            .Field("paddingTop", &GridLayoutGroup::paddingTop)
            .Field("paddingBottom", &GridLayoutGroup::paddingBottom)
            .Field("constraint", &GridLayoutGroup::constraint)
            .Field("constraintCount", &GridLayoutGroup::constraintCount)
            .Field("childAlignment", &GridLayoutGroup::childAlignment);
    }

private:
    int ActiveChildren() const;
};

enum class FitMode { Unconstrained = 0, PreferredSize = 2 };
DRELK_CONTENT_ENUM(FitMode, Unconstrained, PreferredSize)

/// Sizes its rectangle to the preferred size of the layout group (or Text) on its object, per
/// axis. Runs before the grid places the children.
class ContentSizeFitter : public Component {
    DRELK_COMPONENT(ContentSizeFitter, Component)
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;

    void SetLayout();

    static void Describe(TypeBuilder<ContentSizeFitter>& t) {
        t.Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit);
    }
};

// ---------------------------------------------------------------------------------------------
// Off-screen target indicator
// ---------------------------------------------------------------------------------------------

/// Marks a world object for the target indicators; `showIndicator` off hides its icon.
class IndicatorTarget : public Component {
    DRELK_COMPONENT(IndicatorTarget, Component)
public:
    bool showIndicator = true;
    Color color = Color::white();

    void OnEnable() override;
    void OnDisable() override;
    void SetShowIndicator(bool on) { showIndicator = on; }

    static void Describe(TypeBuilder<IndicatorTarget>& t) {
        t.Field("showIndicator", &IndicatorTarget::showIndicator)
            .Field("color", &IndicatorTarget::color)
            .Op("SetShowIndicator", &IndicatorTarget::SetShowIndicator);
    }
};

/// On a canvas object: for every shown IndicatorTarget whose position is off the screen (or
/// behind the main camera), an icon (`sprite`, `iconSize` canvas units, the target's colour)
/// sits `margin` units inside the screen's edge on the line from the screen's centre toward the
/// target, turned so its up (+Y) points at it. Icons are child objects named "Indicator" it
/// makes as needed and hides when unused. Placed in LateUpdate (after the game moved things).
class TargetIndicator : public Component {
    DRELK_COMPONENT(TargetIndicator, Component)
public:
    std::string sprite = "icon_arrow";
    Vector2 iconSize{72, 72};
    float margin = 60;

    /// Icons shown after the last placement.
    int visibleCount() const { return visible_; }
    void LateUpdate() override;

    static void Describe(TypeBuilder<TargetIndicator>& t) {
        t.Field("sprite", &TargetIndicator::sprite)
            .Field("iconSize", &TargetIndicator::iconSize)
            .Field("margin", &TargetIndicator::margin);
    }

private:
    std::vector<Ref<Image>> icons_;
    int visible_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------------------------

namespace Ui {
/// True when the pointer is over a raycast-target graphic of an active canvas (so the game can
/// leave touches on the UI alone).
bool IsPointerOverUi();
/// Pixels the pointer must move from its press before a drag begins (default 10).
float dragThreshold();
void SetDragThreshold(float pixels);
/// A built-in procedural sprite ("panel_rounded", "circle", "icon_play", ...), made on first
/// use and shared; nullptr for an unknown name. `border` gets its slicing border.
std::shared_ptr<Sprite> BuiltinSprite(const std::string& name, Vector4* border = nullptr);
const std::vector<std::string>& BuiltinSpriteNames();
/// The screen centre of the first active object of that name with a RectTransform in a canvas.
bool ScreenCenterOf(const std::string& name, Vector2& screenPoint);
/// Gives the press in progress to `to` (a control that starts what another one steers: the play
/// button handing the finger to the joystick). The object that had the press hears its
/// pointer-up and no click follows; `to` hears a pointer-down now, and then takes the drag and
/// the release. Nothing without a press in progress or without `to`.
void HandOverPointer(GameObject* to);
}  // namespace Ui

}  // namespace drelk
