// The UI components: canvas and scaler, rectangles, graphics, text layout, button, scroll
// view, grid and fitter, target indicator, and the Ui:: free functions.
#include <algorithm>
#include <cmath>

#include "engine/ui/ui_space.h"
#include "engine/ui/ui_system.h"
#include "platform/engine.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Affine2, Canvas, CanvasScaler
// ---------------------------------------------------------------------------------------------

bool Affine2::Inverse(Affine2& out) const {
    // The forward map is x' = a*x + c*y + tx and y' = b*x + d*y + ty. `out` must be a different
    // object, because its fields are written while this one's are still being read. For a scale of
    // 2 with tx 10, det is 4, out.a is 0.5 and out.tx is -5, so 10 maps back to 0.
    const float det = a * d - b * c;
    // A transform flattened to no area has no inverse. `out` is still given a default value, and
    // callers must test the result before using it.
    if (std::fabs(det) < 1e-12f) {
        out = Affine2{};
        return false;
    }
    const float k = 1.0f / det;
    out.a = d * k, out.b = -b * k, out.c = -c * k, out.d = a * k;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

// Blends the width and height ratios in log space, so doubling one side and halving the other
// cancel out at a match of 0.5. At reference 1920x1080 and screen 3840x1080, logW is 1 and logH is
// 0; match 0 gives 2, match 1 gives 1 and 0.5 gives about 1.41. An unusable reference or screen
// size falls back to the fixed factor, where zero or less reads as 1.
float CanvasScaler::ScaleFor(int w, int h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize || referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 ||
        h <= 0)
        return scaleFactor > 0 ? scaleFactor : 1.0f;
    const float logW = std::log2(static_cast<float>(w) / referenceResolution.x);
    const float logH = std::log2(static_cast<float>(h) / referenceResolution.y);
    const float match = Mathf::Clamp01(matchWidthOrHeight);
    return std::exp2(logW + (logH - logW) * match);
}

float Canvas::scaleFactor() const {
    const CanvasScaler* s = GetComponent<CanvasScaler>();
    if (!s || !s->enabled()) return 1.0f;
    return s->ScaleFor(Input::screenWidth(), Input::screenHeight());
}

// The size is in canvas units, so a 1920 pixel wide screen at a scale of 2 is 960 units wide.
Rect Canvas::rect() const {
    const float s = scaleFactor();
    return {0, 0, static_cast<float>(Input::screenWidth()) / s, static_cast<float>(Input::screenHeight()) / s};
}

// A disabled canvas among the ancestors does not count, so a nested canvas becomes a root when the
// ones above it are disabled. Its own enabled state is not looked at.
bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform()->parent(); t; t = t->parent()) {
        const Canvas* c = t->gameObject()->GetComponent<Canvas>();
        if (c && c->enabled()) return false;
    }
    return true;
}

// Joining order matters: it breaks ties between canvases with equal sortingOrder.
void Canvas::OnEnable() {
    if (UiSystem* ui = UiSystem::Current()) ui->canvases.push_back(this);
}

void Canvas::OnDisable() {
    // `Existing` is used rather than `Current` so that a canvas going away never makes a new UI
    // just to leave it.
    if (UiSystem* ui = UiSystem::Existing()) std::erase(ui->canvases, this);
}

// ---------------------------------------------------------------------------------------------
// RectTransform
// ---------------------------------------------------------------------------------------------

Rect RectTransform::parentRect() const {
    // Without a parent that has a place in the UI the result is an empty rectangle, so anchors
    // then add nothing to sizes worked out from it.
    UiSpace p;
    const Transform* up = transform()->parent();
    return up && SpaceOf(*up, p) ? p.rect : Rect{};
}

Rect RectTransform::rect() const {
    // A root canvas takes its rectangle from the screen, whatever its own anchors and sizeDelta
    // say. Everything else is placed in its parent's rectangle, and the matrix from `Place` is
    // dropped here.
    if (const Canvas* c = RootCanvasOn(*gameObject())) return c->rect();
    Affine2 m;
    Rect r;
    Place(*this, parentRect(), m, r);
    return r;
}

// Both corners follow from the fields alone: the anchor span cancels out.
Vector2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - pivot.x * sizeDelta.x, anchoredPosition.y - pivot.y * sizeDelta.y};
}

Vector2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + (1 - pivot.x) * sizeDelta.x, anchoredPosition.y + (1 - pivot.y) * sizeDelta.y};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // The opposite corner is read before the fields change, since it is derived from them. With
    // pivot 0.5, corners at -50 and 50 and a new minimum of -30, sizeDelta becomes 80 and
    // anchoredPosition 10, which leaves the maximum at 50.
    const Vector2 hi = offsetMax();
    sizeDelta = {hi.x - v.x, hi.y - v.y};
    anchoredPosition = {v.x + pivot.x * sizeDelta.x, v.y + pivot.y * sizeDelta.y};
}

void RectTransform::SetOffsetMax(Vector2 v) {
    // As in SetOffsetMin, the corner that must stay put has to be read first.
    const Vector2 lo = offsetMin();
    sizeDelta = {v.x - lo.x, v.y - lo.y};
    anchoredPosition = {lo.x + pivot.x * sizeDelta.x, lo.y + pivot.y * sizeDelta.y};
}

// `lo` and `hi` are offsets from the parent's lower and upper corners, so an inset needs a
// negative `hi`. Insets of 10 on both sides are lo 10 and hi -10: sizeDelta is -20 and, with pivot
// 0.5, anchoredPosition is 0.
void RectTransform::StretchToParent(Vector2 lo, Vector2 hi) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {hi.x - lo.x, hi.y - lo.y};
    anchoredPosition = {lo.x + sizeDelta.x * pivot.x, lo.y + sizeDelta.y * pivot.y};
}

void RectTransform::SetSize(Vector2 size) {
    // sizeDelta is the size beyond what the anchors span, so that span is taken off. With a parent
    // 400 wide and anchors 0 to 1, asking for 300 stores -100. The parent's size is read now, so a
    // stretched rectangle changes size again if the parent is resized later.
    const Rect p = parentRect();
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * p.width, size.y - (anchorMax.y - anchorMin.y) * p.height};
}

Affine2 RectTransform::localToScreen() const {
    UiSpace s;
    return SpaceOf(*transform(), s) ? s.toScreen : Affine2{};
}

Rect RectTransform::screenRect() const {
    UiSpace s;
    if (!SpaceOf(*transform(), s)) return {};
    // All four corners are mapped because a rotated rectangle can have its extremes at any of
    // them. The result is the axis-aligned box around them: a 100 by 100 square turned 45 degrees
    // on screen gives about 141 by 141.
    const Vector2 c[4] = {s.toScreen.Apply(s.rect.min()), s.toScreen.Apply(s.rect.max()),
                          s.toScreen.Apply({s.rect.x, s.rect.y + s.rect.height}), s.toScreen.Apply({s.rect.x + s.rect.width, s.rect.y})};
    Vector2 lo = c[0], hi = c[0];
    for (const Vector2& p : c) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// Outside a canvas this gives a default point that cannot be told from a real one, so check
// `canvas()` first, as FindUi does.
Vector2 RectTransform::screenCenter() const {
    UiSpace s;
    return SpaceOf(*transform(), s) ? s.toScreen.Apply(s.rect.center()) : Vector2{};
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screen, Vector2& local) const {
    UiSpace s;
    Affine2 inv;
    // `local` is left untouched on failure, which happens outside a canvas or when the transform
    // is flattened and has no inverse.
    if (!SpaceOf(*transform(), s) || !s.toScreen.Inverse(inv)) return false;
    local = inv.Apply(screen);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    UiSpace s;
    Affine2 inv;
    // The point is brought into local space rather than tested against `screenRect`, so the empty
    // corners around a rotated rectangle do not count as hits.
    return SpaceOf(*transform(), s) && s.toScreen.Inverse(inv) && s.rect.Contains(inv.Apply(screen));
}

Canvas* RectTransform::canvas() const {
    UiSpace s;
    return SpaceOf(*transform(), s) ? const_cast<Canvas*>(s.canvas) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

bool Image::SetSprite(const std::string& name) {
    Vector4 b;
    std::shared_ptr<Sprite> s = Ui::BuiltinSprite(name, &b);
    // On an unknown name the old sprite, border and spriteName all stay as they were, so the three
    // keep describing the same picture.
    if (!s) {
        Debug::LogError("Image on '" + gameObject()->name() + "': no built-in sprite named '" + name + "'");
        return false;
    }
    sprite = std::move(s);
    border = b;
    spriteName = name;
    return true;
}

void Image::Awake() {
    // A sprite assigned before Awake wins over the name.
    if (!sprite && !spriteName.empty()) SetSprite(spriteName);
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

char32_t Utf8Next(const std::string& s, std::size_t& i) {
    // `i` must be below s.size() on entry. Every path moves it on by at least one byte, which is
    // what lets the callers' loops end on broken input.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    // `extra` is the number of continuation bytes the lead byte announces; -1 marks a byte that
    // cannot start a character.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string gives up only its lead byte here; the bytes
    // after it are then read on their own.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For C3 A9
    // that is 3, then (3 << 6) | 0x29 gives 0xE9.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = byte(i + k);
        if ((n & 0xC0) != 0x80) {
            // Stops at the offending byte without consuming it, since it may start a valid
            // character.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    i += extra + 1;
    return cp;
}

namespace {

// Advances are in ems, so they are scaled by the size. They come from `Get`, not `GetSized`, which
// keeps the layout independent of the glyph size picked for drawing.
float Measure(UiFont& font, const std::string& s, float size) {
    float w = 0;
    for (std::size_t i = 0; i < s.size();) w += font.Get(Utf8Next(s, i)).advance * size;
    return w;
}

// Trailing spaces are cut before measuring, so they neither widen a line nor upset its alignment.
// A line of spaces alone becomes empty but is still pushed, which keeps `lines` and `widths`
// parallel.
void PushLine(UiFont& font, std::string line, float size, std::vector<std::string>& lines, std::vector<float>& widths) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    widths.push_back(Measure(font, line, size));
    lines.push_back(std::move(line));
}

}  // namespace

// At least one line comes out, even for empty text, so callers can rely on lines.size() - 1 not
// going below zero. A final newline adds an empty last line.
void WrapText(UiFont& font, const std::string& text, float size, float width, bool wrap, std::vector<std::string>& lines,
              std::vector<float>& widths) {
    lines.clear();
    widths.clear();
    const bool wrapping = wrap && width > 0;
    std::string line;
    float w = 0;
    std::size_t breakAt = 0;  // bytes of `line` up to just after its last space (0: none)
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = Utf8Next(text, i);
        // Dropping the carriage return makes CR LF a single line break.
        if (c == U'\r') continue;
        if (c == U'\n') {
            PushLine(font, std::move(line), size, lines, widths);
            line.clear();
            w = 0;
            breakAt = 0;
            continue;
        }
        const float adv = font.Get(c).advance * size;
        // A space never starts a new line. It may run past the edge, and PushLine trims it if the
        // line ends there.
        if (c == U' ') {
            line += ' ';
            w += adv;
            breakAt = line.size();
            continue;
        }
        // The small tolerance stops rounding from wrapping text in a rectangle of exactly its own
        // width. The empty-line test lets a glyph wider than the whole width take a line without
        // leaving a blank one before it. With glyphs 10 wide and a width of 50, "aaa bbb" reaches
        // 60 at the second b, so "aaa" is pushed and "b" is carried over.
        if (wrapping && w + adv > width + 1e-3f && !line.empty()) {
            if (breakAt > 0) {
                // The word under way moves to the next line.
                std::string tail = line.substr(breakAt);
                line.resize(breakAt);
                PushLine(font, std::move(line), size, lines, widths);
                line = std::move(tail);
                // The carried part is measured afresh because `w` still covers the whole old line.
                w = Measure(font, line, size);
            } else {
                // With no space to break at, a word too long for the width is split between
                // characters.
                PushLine(font, std::move(line), size, lines, widths);
                line.clear();
                w = 0;
            }
            // The offset belonged to the line just pushed and would point into the wrong text.
            breakAt = 0;
        }
        line.append(text, start, i - start);
        w += adv;
    }
    PushLine(font, std::move(line), size, lines, widths);
}

const Text::Layout& Text::Refresh() const {
    UiSystem* ui = UiSystem::Current();
    // Without a current world there is no font to measure with, so the last layout is returned as
    // it stands, empty if there was none.
    if (!ui) return layout_;
    UiFont& font = ui->font(bold);
    const RectTransform* rt = rectTransform();
    // The rectangle is worked out on every call, so a resized parent is noticed even though
    // nothing in the text itself changed.
    const Rect r = rt ? rt->rect() : Rect{};
    Layout& l = layout_;
    if (l.text == text && l.width == r.width && l.height == r.height && l.size == fontSize && l.wrap == wrap &&
        l.bestFit == bestFit && l.font == &font)
        return l;
    l.text = text;
    l.width = r.width;
    l.height = r.height;
    l.size = fontSize;
    l.wrap = wrap;
    l.bestFit = bestFit;
    l.font = &font;
    // A text without a rectangle has no width to wrap to; 0 turns wrapping off.
    const float wrapWidth = rt ? r.width : 0;
    if (!bestFit) {
        l.resolvedSize = fontSize;
        WrapText(font, text, fontSize, wrapWidth, wrap, l.lines, l.widths);
        return l;
    }
    // Each trial overwrites l.lines and l.widths. The first line takes a full line height and each
    // further one adds lineSpacing times that: 3 lines at size 20, line height 1.2 and spacing 1
    // need 72.
    const auto fits = [&](float size) {
        WrapText(font, text, size, wrapWidth, wrap, l.lines, l.widths);
        const float height = font.lineHeight() * size * (lineSpacing * static_cast<float>(l.lines.size() - 1) + 1);
        // With wrapping off, lines keep their full width, so this test is what makes long text
        // shrink.
        for (float w : l.widths)
            if (w > r.width + 1e-3f) return false;
        return height <= r.height + 1e-3f;
    };
    // The largest whole size that fits: a binary search over minSize..maxSize.
    int lo = static_cast<int>(std::ceil(minSize)), hi = static_cast<int>(std::floor(maxSize));
    // If no size fits, or the range is empty, the minimum is used and the text overflows. For 10
    // to 40 where 23 is the largest fit, the sizes tried are 25, 17, 21, 23 and 24. The search
    // relies on every size below a fitting one fitting too.
    int best = lo;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (fits(static_cast<float>(mid))) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    l.resolvedSize = static_cast<float>(best);
    // The last size tried may not be the best one, so the lines are wrapped again at the chosen
    // size.
    WrapText(font, text, l.resolvedSize, wrapWidth, wrap, l.lines, l.widths);
    return l;
}

// Counts decoded characters rather than bytes, without line breaks; each U+FFFD read from invalid
// input counts as one.
int Text::characterCount() const {
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = Utf8Next(text, i);
        if (c != U'\n' && c != U'\r') ++n;
    }
    return n;
}

int Text::lineCount() const { return static_cast<int>(Refresh().lines.size()); }
std::vector<std::string> Text::lines() const { return Refresh().lines; }
float Text::resolvedFontSize() const { return Refresh().resolvedSize; }

// Measured at fontSize with no wrapping, whatever bestFit and the current rectangle are.
// ContentSizeFitter can therefore size the rectangle from it without the new size feeding back
// into the next result.
Vector2 Text::preferredSize() const {
    UiSystem* ui = UiSystem::Current();
    if (!ui) return {};
    std::vector<std::string> lines;
    std::vector<float> widths;
    WrapText(ui->font(bold), text, fontSize, 0, false, lines, widths);
    float w = 0;
    for (float x : widths) w = std::max(w, x);
    const float h = ui->font(bold).lineHeight() * fontSize * (lineSpacing * static_cast<float>(lines.size() - 1) + 1);
    return {w, h};
}

// ---------------------------------------------------------------------------------------------
// Button
// ---------------------------------------------------------------------------------------------

Graphic* Button::Target() const {
    // With no target set, or one that is gone, the graphic on the button's own object is tinted.
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Button::ApplyTint() {
    // Disabled wins over pressed, and pressed over normal.
    if (Graphic* g = Target()) g->SetTint(!interactable ? disabledColor : (pressed_ ? pressedColor : normalColor));
}

void Button::SetInteractable(bool on) {
    interactable = on;
    // Forgetting the press keeps the button from coming back in its pressed colour when it is made
    // interactable again.
    if (!on) pressed_ = false;
    ApplyTint();
}

void Button::OnEnable() { ApplyTint(); }

void Button::OnDisable() {
    pressed_ = false;
    // The graphic may stay visible without the button, so it is left in the normal colour even if
    // it was pressed or not interactable. OnEnable brings back the tint for the current state.
    if (Graphic* g = Target()) g->SetTint(normalColor);
}

void Button::OnPointerDown(PointerEventData&) {
    if (!interactable) return;
    pressed_ = true;
    ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
    // Unlike OnPointerDown this does not test `interactable`, so a press is cleared even if the
    // button was turned off while held.
    pressed_ = false;
    ApplyTint();
}

void Button::OnPointerClick(PointerEventData&) {
    // Tested again here because the button may have been turned off between press and release.
    if (interactable) onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------
// ScrollRect
// ---------------------------------------------------------------------------------------------

namespace {

// A screen point in the space of the content's parent (where anchoredPosition is measured).
bool ContentParentPoint(const RectTransform& content, Vector2 screen, Vector2& out) {
    const Transform* up = content.transform()->parent();
    UiSpace s;
    Affine2 inv;
    // Fails for content without a parent, outside a canvas or under a flattened parent; `out` is
    // then left unset.
    if (!up || !SpaceOf(*up, s) || !s.toScreen.Inverse(inv)) return false;
    out = inv.Apply(screen);
    return true;
}

}  // namespace

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* c = content.get();
    // `dragging_` stays false without content, so the OnDrag calls that follow do nothing.
    if (!c) return;
    dragging_ = true;
    startPointer_ = e.pressPosition;  // the content stays under the finger from the press on
    startContent_ = c->anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = content.get();
    Vector2 from, to;
    // Both points are converted on every event, so the distance is in the parent's units: at a
    // canvas scale of 2, a 40 pixel drag moves the content 20.
    if (!dragging_ || !c || !ContentParentPoint(*c, startPointer_, from) || !ContentParentPoint(*c, e.position, to)) return;
    // The position is rebuilt from the start of the drag, not from the last event. Rounding does
    // not pile up, and after the pointer overshoots an edge the content waits there until the
    // pointer comes back into range.
    Vector2 p = startContent_;
    if (horizontal) p.x += to.x - from.x;
    if (vertical) p.y += to.y - from.y;
    // Must be stored before `Place` runs below, which works from the rectangle's fields.
    c->anchoredPosition = p;
    if (movementType != MovementType::Clamped) return;
    // Keep the content over the view (its parent's rectangle) where larger, inside it where smaller.
    const Rect view = c->parentRect();
    Affine2 m;
    Rect own;
    Place(*c, view, m, own);
    // The content's lower corner in the parent's space. Only the translation of `m` is used, so
    // nothing else in it affects the clamp.
    const float lo[2] = {m.tx + own.x, m.ty + own.y};
    const float size[2] = {own.width, own.height};
    const float vlo[2] = {view.x, view.y}, vsize[2] = {view.width, view.height};
    float shift[2] = {0, 0};
    // Axis 0 is x and 1 is y; both are clamped, even one that does not scroll. For a view from 0
    // to 100 and content 300 long, a low edge at 20 shifts by -20, and one at -250, whose high
    // edge is 50, shifts by 50. Content 40 long at -10 shifts by 10.
    for (int a = 0; a < 2; ++a) {
        const float hi = lo[a] + size[a], vhi = vlo[a] + vsize[a];
        if (size[a] >= vsize[a]) {
            if (lo[a] > vlo[a]) shift[a] = vlo[a] - lo[a];
            else if (hi < vhi) shift[a] = vhi - hi;
        } else {
            if (lo[a] < vlo[a]) shift[a] = vlo[a] - lo[a];
            else if (hi > vhi) shift[a] = vhi - hi;
        }
    }
    c->anchoredPosition = {p.x + shift[0], p.y + shift[1]};
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

// ---------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------

int GridLayoutGroup::ActiveChildren() const {
    int n = 0;
    const Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        const GameObject* g = t->GetChild(i)->gameObject();
        // Uses activeSelf, so the count does not change when the grid itself is inactive.
        // SetLayout must skip the same children, or its rows and columns would not match what it
        // places.
        n += g->activeSelf() && g->GetComponent<RectTransform>() ? 1 : 0;
    }
    return n;
}

Vector2 GridLayoutGroup::gridSize() const {
    const int n = ActiveChildren();
    int cols = 1, rows = 1;
    // At least 1, because it becomes a divisor below.
    const int k = std::max(constraintCount, 1);
    if (constraint == GridConstraint::FixedColumnCount) {
        cols = k;
        // Division rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
        rows = std::max(1, (n + cols - 1) / cols);
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = k;
        cols = std::max(1, (n + rows - 1) / rows);
    } else {
        const RectTransform* rt = GetComponent<RectTransform>();
        const float width = (rt ? rt->rect().width : 0) - paddingLeft - paddingRight;
        // A row has one gap fewer than it has cells, so one spacing is added before dividing:
        // width 320, cell 100 and spacing 10 give 330 / 110 = 3 columns. The small term in the
        // numerator keeps rounding from losing a column that fits exactly, and the lower limit on
        // the divisor prevents division by zero.
        cols = std::max(1, static_cast<int>(std::floor((width + spacing.x + 1e-3f) / std::max(cellSize.x + spacing.x, 1e-3f))));
        rows = std::max(1, (n + cols - 1) / cols);
    }
    return {static_cast<float>(cols), static_cast<float>(rows)};
}

Vector2 GridLayoutGroup::preferredSize() const {
    // A fixed column count is reported in full even with fewer children. Three columns of 100 with
    // spacing 10 and padding 5 on each side give a width of 330.
    const Vector2 g = gridSize();
    return {paddingLeft + paddingRight + g.x * cellSize.x + (g.x - 1) * spacing.x,
            paddingTop + paddingBottom + g.y * cellSize.y + (g.y - 1) * spacing.y};
}

void GridLayoutGroup::SetLayout() {
    const RectTransform* self = GetComponent<RectTransform>();
    if (!self) return;
    const Rect r = self->rect();
    const Vector2 g = gridSize();
    const int cols = static_cast<int>(g.x);
    const int n = ActiveChildren();
    // Fewer children than columns make a narrower block, so alignment applies to the cells in use.
    // The inner maximum keeps the block one cell wide in an empty grid.
    const int usedCols = std::min(cols, std::max(n, 1));
    const int usedRows = static_cast<int>(g.y);
    const float blockW = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
    const float blockH = usedRows * cellSize.y + (usedRows - 1) * spacing.y;
    // The nine alignments run row by row from the upper left: the remainder by 3 picks the column
    // and the quotient the row, each giving none, half or all of the free space. Value 5 is right
    // and middle, so 60 free units put the block 60 further right. Free space is negative when the
    // block is too big, and the block then sticks out on the side away from the alignment.
    const int anchor = Mathf::Clamp(static_cast<int>(childAlignment), 0, 8);
    const float freeW = r.width - paddingLeft - paddingRight - blockW;
    const float freeH = r.height - paddingTop - paddingBottom - blockH;
    const float left = paddingLeft + freeW * 0.5f * static_cast<float>(anchor % 3);
    const float top = paddingTop + freeH * 0.5f * static_cast<float>(anchor / 3);
    int index = 0;
    const Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        RectTransform* rt = child->GetComponent<RectTransform>();
        if (!child->activeSelf() || !rt) continue;
        // Cells fill row by row under every constraint. `index` moves on only for children that
        // are laid out, so skipped ones leave no gaps.
        const int col = index % std::max(cols, 1), row = index / std::max(cols, 1);
        ++index;
        // Anchored at the upper-left corner, so positions do not depend on the grid's size.
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->sizeDelta = cellSize;
        // y points up from the top edge, so rows go negative, and the pivot terms move from the
        // cell's corner to the child's pivot. Row 1 with cells 50 high, spacing 10, top 0 and
        // pivot 0.5 gives -60 - 25 = -85.
        rt->anchoredPosition = {left + col * (cellSize.x + spacing.x) + rt->pivot.x * cellSize.x,
                                -(top + row * (cellSize.y + spacing.y)) - (1 - rt->pivot.y) * cellSize.y};
    }
}

void ContentSizeFitter::SetLayout() {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt || (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained)) return;
    Vector2 preferred;
    // An enabled grid takes precedence over a text on the same object; with neither there is
    // nothing to fit to.
    if (const auto* grid = GetComponent<GridLayoutGroup>(); grid && grid->enabled()) preferred = grid->preferredSize();
    else if (const auto* text = GetComponent<Text>()) preferred = text->preferredSize();
    else return;
    // SetSize sets both axes, so an unconstrained one is given its current size back.
    const Rect now = rt->rect();
    rt->SetSize({horizontalFit == FitMode::PreferredSize ? preferred.x : now.width,
                 verticalFit == FitMode::PreferredSize ? preferred.y : now.height});
}

// ---------------------------------------------------------------------------------------------
// Target indicator
// ---------------------------------------------------------------------------------------------

void IndicatorTarget::OnEnable() {
    if (UiSystem* ui = UiSystem::Current()) ui->targets.push_back(this);
}

void IndicatorTarget::OnDisable() {
    if (UiSystem* ui = UiSystem::Existing()) std::erase(ui->targets, this);
}

// Places one icon at the screen edge for each shown target that is out of view. Icons are pooled
// in `icons_`: the first `used` entries serve this frame and the rest are hidden.
void TargetIndicator::LateUpdate() {
    UiSystem* ui = UiSystem::Current();
    World* world = World::Current();
    const UiServices& services = GetUiServices();
    RectTransform* self = GetComponent<RectTransform>();
    const Canvas* canvas = self ? self->canvas() : nullptr;
    int used = 0;
    // If anything needed is absent, `used` stays 0 and the loop at the end hides every icon.
    if (ui && world && services.worldToScreen && canvas) {
        const float w = static_cast<float>(Input::screenWidth()), h = static_cast<float>(Input::screenHeight());
        const Vector2 centre{w * 0.5f, h * 0.5f};
        // `margin` is in canvas units, while the edge is worked out in pixels.
        const float inset = margin * canvas->scaleFactor();
        const Rect parent = self->rect();
        for (IndicatorTarget* target : ui->targets) {
            if (!target->showIndicator) continue;
            Vector3 s;
            // Failure means there is no camera, which holds for the remaining targets too.
            if (!services.worldToScreen(*world, target->transform()->position(), s)) break;
            if (s.z > 0 && s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h) continue;
            Vector2 d{s.x - centre.x, s.y - centre.y};
            if (s.z <= 0) d = {-d.x, -d.y};  // behind the camera the projection mirrors
            // A target straight behind the camera projects onto the centre and gives no direction,
            // so a fixed one is used.
            if (std::fabs(d.x) < 1e-3f && std::fabs(d.y) < 1e-3f) d = {0, -1};
            // Kept at 1 pixel or more so that a margin larger than half the screen cannot turn the
            // box inside out.
            const float hx = std::max(centre.x - inset, 1.0f), hy = std::max(centre.y - inset, 1.0f);
            // Stretches `d` until it meets the nearer side of the inset box. On a 1920x1080 screen
            // with inset 60 the half sizes are 900 and 480; d = (1800, 400) gives the smaller of
            // 0.5 and 1.2, so the icon sits at (900, 200) from the centre. The large stand-by
            // value takes an axis with almost no movement out of the choice.
            const float t = std::min(std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e9f, std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e9f);
            const Vector2 at{centre.x + d.x * t, centre.y + d.y * t};
            // A pool slot can also hold an icon that has since been destroyed; it is refilled in
            // place so that later slots keep their positions.
            if (used == static_cast<int>(icons_.size()) || !icons_[used].get()) {
                GameObject* g = CreateGameObject("Indicator");
                g->transform()->SetParent(transform(), false);
                auto* rt = g->AddComponent<RectTransform>();
                rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
                auto* img = g->AddComponent<Image>();
                // Icons must not take presses meant for what lies under them.
                img->raycastTarget = false;
                if (used == static_cast<int>(icons_.size())) icons_.emplace_back(img);
                else icons_[used] = img;
            }
            Image* img = icons_[used++].get();
            // Compared by name so that the sprite is looked up only when it changes, not every
            // frame.
            if (img->spriteName != sprite) img->SetSprite(sprite);
            img->color = target->color;
            RectTransform* rt = img->rectTransform();
            rt->sizeDelta = iconSize;
            Vector2 local;
            // The icon is anchored at the parent's centre, while `local` is measured from the
            // parent's own origin, hence the subtraction.
            if (self->ScreenPointToLocalPoint(at, local)) rt->anchoredPosition = {local.x - parent.center().x, local.y - parent.center().y};
            // Up (+Y) toward the target.
            img->transform()->SetLocalRotation(Quaternion::Euler({0, 0, std::atan2(d.y, d.x) * Mathf::Rad2Deg - 90.0f}));
            img->gameObject()->SetActive(true);
        }
    }
    // Surplus icons are hidden, not destroyed, so the next target to leave the view can reuse
    // them.
    for (std::size_t i = static_cast<std::size_t>(used); i < icons_.size(); ++i)
        if (Image* img = icons_[i].get()) img->gameObject()->SetActive(false);
    visible_ = used;
}

// ---------------------------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------------------------

namespace Ui {

bool IsPointerOverUi() {
    UiSystem* ui = UiSystem::Current();
    World* w = World::Current();
    // Only graphics that are raycast targets count, at the pointer position of the current world's
    // input.
    return ui && w && ui->Raycast(w->input.pointer) != nullptr;
}

float dragThreshold() {
    UiSystem* ui = UiSystem::Current();
    return ui ? ui->dragThreshold : 10.0f;
}

void SetDragThreshold(float pixels) {
    // Negative values become 0. The threshold belongs to the current world's UI, so without one
    // the call has no effect.
    if (UiSystem* ui = UiSystem::Current()) ui->dragThreshold = std::max(pixels, 0.0f);
}

namespace {
const RectTransform* FindUi(const GameObject& g, const std::string& name) {
    // An inactive object rules out its whole subtree.
    if (!g.activeInHierarchy()) return nullptr;
    // A name match outside any canvas does not end the search; its children are still tried.
    if (g.name() == name)
        if (const auto* rt = g.GetComponent<RectTransform>(); rt && rt->canvas()) return rt;
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (const RectTransform* rt = FindUi(*t->GetChild(i)->gameObject(), name)) return rt;
    return nullptr;
}
}  // namespace

void HandOverPointer(GameObject* to) {
    if (UiSystem* ui = UiSystem::Current()) ui->HandOverPointer(to);
}

// Takes the first match, depth first, in the order of the scene's roots. `screenPoint` is left
// alone when nothing matches.
bool ScreenCenterOf(const std::string& name, Vector2& screenPoint) {
    for (const GameObject* root : SceneRoots())
        if (const RectTransform* rt = FindUi(*root, name)) {
            screenPoint = rt->screenCenter();
            return true;
        }
    return false;
}

}  // namespace Ui

bool UiClickPoint(World& world, const std::string& name, Vector2& screenPoint) {
    // The search works on the current world, so `world` must be made current first; nothing here
    // switches back afterwards.
    world.MakeCurrent();
    return Ui::ScreenCenterOf(name, screenPoint);
}

}  // namespace drelk
