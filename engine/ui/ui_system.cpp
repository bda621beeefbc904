// The UI system: layout, the pointer event system, raycasts and canvas geometry.
//
// Sections: services and the fallback font · spaces · the system and its hooks · events ·
// raycasts and order · geometry (images, text).
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_space.h"
#include "platform/engine.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Services and the fallback font
// ---------------------------------------------------------------------------------------------

namespace {

// Being a function-local static, the record is built on first use, so a call to SetUiServices from
// another file's static initialiser still finds it ready.
UiServices& Services() {
    static UiServices s;
    return s;
}

// Metrics only, roughly DejaVu Sans's: used when no render module lends its glyph atlas.
class FallbackFont final : public UiFont {
public:
    // Sizes are in ems, which EmitText multiplies by the text size. At size 20 the string "a b"
    // advances 0.6 + 0.32 + 0.6 = 1.52 em, or 30.4 canvas units.
    Glyph Get(char32_t c) override {
        Glyph g;
        g.advance = c == U' ' ? 0.32f : 0.6f;
        g.size = {0.5f, 0.7f};
        return g;
    }
    float lineHeight() const override { return 1.17f; }
    float ascender() const override { return 0.93f; }
    std::shared_ptr<Texture> texture() const override { return nullptr; }
};

}  // namespace

// Replaces the whole set of services at once. UiSystem::font looks here on each call, so a new
// font service takes effect at the next lookup.
void SetUiServices(UiServices services) { Services() = services; }
const UiServices& GetUiServices() { return Services(); }

// ---------------------------------------------------------------------------------------------
// Spaces
// ---------------------------------------------------------------------------------------------

namespace {

// The object's rotation about Z and scale in x, y as a 2D map about its pivot.
Affine2 ObjectMatrix(const Transform& t) {
    const Quaternion q = t.localRotation();
    const Vector3 s = t.localScale();
    // The turned x and y axes, each stretched by its own scale, become the two columns of the map,
    // and z is dropped. A quarter turn with scale (2, 3) gives {0, 2, -3, 0}. The translation
    // stays zero, and Place fills it in.
    const Vector3 ax = q * Vector3::right(), ay = q * Vector3::up();
    return {ax.x * s.x, ax.y * s.x, ay.x * s.y, ay.y * s.y, 0, 0};
}

}  // namespace

// A disabled canvas or one nested in another gives nullptr, so SpaceOf keeps climbing past it.
// Whether the object is active is not tested here.
const Canvas* RootCanvasOn(const GameObject& g) {
    const Canvas* c = g.GetComponent<Canvas>();
    return c && c->enabled() && c->isRootCanvas() ? c : nullptr;
}

// The anchors pick a box inside the parent and sizeDelta grows it. In an 800 × 600 parent at (0,
// 0), anchors (0, 0) to (1, 1), sizeDelta (-20, -20), a centred pivot and no offset give a 780 ×
// 580 size, a pivot at (400, 300) and the own rectangle {-390, -290, 780, 580}.
void Place(const RectTransform& rt, const Rect& pr, Affine2& toParent, Rect& rect) {
    const Vector2 aMin{pr.x + rt.anchorMin.x * pr.width, pr.y + rt.anchorMin.y * pr.height};
    const Vector2 aMax{pr.x + rt.anchorMax.x * pr.width, pr.y + rt.anchorMax.y * pr.height};
    const Vector2 size{aMax.x - aMin.x + rt.sizeDelta.x, aMax.y - aMin.y + rt.sizeDelta.y};
    const Vector2 at{aMin.x + (aMax.x - aMin.x) * rt.pivot.x + rt.anchoredPosition.x,
                     aMin.y + (aMax.y - aMin.y) * rt.pivot.y + rt.anchoredPosition.y};
    // With the pivot at the origin, the rotation and scale of ObjectMatrix turn about it, and the
    // translation only has to carry the pivot to its place in the parent.
    rect = {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
    toParent = ObjectMatrix(*rt.transform());
    toParent.tx = at.x;
    toParent.ty = at.y;
}

UiSpace ChildSpace(const GameObject& child, const UiSpace& parent) {
    const RectTransform* rt = child.GetComponent<RectTransform>();
    if (!rt) return parent;
    Affine2 m;
    UiSpace out;
    Place(*rt, parent.rect, m, out.rect);
    // The right-hand map is applied first: child to parent, then parent to screen. Swapping the
    // factors would misplace children under a scaled or turned parent.
    out.toScreen = parent.toScreen * m;
    out.canvas = parent.canvas;
    return out;
}

// Climbs recursively to the nearest enabled root canvas, then places one level at a time on the
// way back. On failure `out` is left unwritten. The tree walks below call this once for the root
// and pass spaces down with ChildSpace, which spares a climb for every object.
bool SpaceOf(const Transform& t, UiSpace& out) {
    if (const Canvas* c = RootCanvasOn(*t.gameObject())) {
        const float s = c->scaleFactor();
        out.toScreen = {s, 0, 0, s, 0, 0};
        out.rect = c->rect();
        out.canvas = c;
        return true;
    }
    if (!t.parent()) return false;
    UiSpace parent;
    if (!SpaceOf(*t.parent(), parent)) return false;
    out = ChildSpace(*t.gameObject(), parent);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The system
// ---------------------------------------------------------------------------------------------

UiSystem::UiSystem(World& world) : world_(world) {
    // Layout comes before the pointer so that hit tests see this frame's rectangles rather than
    // those from before the last changes.
    world.AddHook(FramePhase::PreUpdate, [this] {
        Layout();
        ProcessPointer(world_.input);
    });
    // Code run since PreUpdate may have changed texts or grids, so the layout is brought up to
    // date again for drawing.
    world.AddHook(FramePhase::Render, [this] { Layout(); });
}

UiSystem::~UiSystem() = default;

UiSystem* UiSystem::Current() {
    World* w = World::Current();
    return w ? &w->System<UiSystem>() : nullptr;
}

UiSystem* UiSystem::Existing() {
    World* w = World::Current();
    return w ? w->FindSystem<UiSystem>() : nullptr;
}

// Gives a usable font in every case: a missing service, or one that returns null, leads to the one
// fallback shared by all worlds and by both values of `display`.
UiFont& UiSystem::font(bool display) {
    if (Services().font)
        if (UiFont* f = Services().font(world_, display)) return *f;
    static FallbackFont fallback;
    return fallback;
}

namespace {

// Fitters first (a grid's width may depend on its fitted size), then grids, then the children.
void LayoutTree(GameObject& g) {
    // An inactive object ends the walk, so nothing in its subtree is laid out until it is active
    // again.
    if (!g.activeInHierarchy()) return;
    if (auto* f = g.GetComponent<ContentSizeFitter>(); f && f->enabled()) f->SetLayout();
    if (auto* grid = g.GetComponent<GridLayoutGroup>(); grid && grid->enabled()) grid->SetLayout();
    Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) LayoutTree(*t->GetChild(i)->gameObject());
}

}  // namespace

void UiSystem::Layout() {
    // Nested canvases are skipped because LayoutTree reaches them through their root's children;
    // starting from them too would lay them out twice.
    for (Canvas* c : canvases)
        if (c->isRootCanvas()) LayoutTree(*c->gameObject());
}

void UiSystem::OrderedCanvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Overlay canvases go after all others whatever their sortingOrder, which only decides within
    // a group. Non-overlay 5, overlay 0 and non-overlay 2 come out as non-overlay 2, non-overlay
    // 5, overlay 0.
    const auto key = [](const Canvas* c) { return c->renderMode == RenderMode::ScreenSpaceOverlay ? 1 : 0; };
    // Insertion sort: a handful of canvases, stable, no allocation.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0; --j) {
            const Canvas* a = out[j - 1];
            const Canvas* b = out[j];
            // Both comparisons are strict, so canvases with equal keys and orders keep their order
            // in `canvases`.
            const bool before = key(b) < key(a) || (key(b) == key(a) && b->sortingOrder < a->sortingOrder);
            if (!before) break;
            std::swap(out[j], out[j - 1]);
        }
}

// ---------------------------------------------------------------------------------------------
// Raycasts
// ---------------------------------------------------------------------------------------------

namespace {

// Visits an object's own components before its children, in the same order as BuildTree draws
// them. Each match overwrites `hit`, so the graphic left at the end is the one drawn last. Change
// the two walks together, or clicks will land on something other than what is seen on top.
void RaycastTree(const GameObject& g, const UiSpace& space, Vector2 screen, Graphic*& hit) {
    if (!g.activeInHierarchy()) return;
    for (const auto& c : g.components()) {
        auto* gr = dynamic_cast<Graphic*>(c.get());
        if (!gr || !gr->enabled() || !gr->raycastTarget || gr->IsDestroyRequested()) continue;
        Affine2 inv;
        // A map that cannot be inverted, such as one scaled to zero along an axis, covers no area
        // on screen and so cannot be hit.
        if (!space.toScreen.Inverse(inv)) continue;
        if (space.rect.Contains(inv.Apply(screen))) hit = gr;  // later in draw order wins
    }
    // The children are tried even when the point misses this object's rectangle, since a child may
    // reach outside its parent.
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) {
        const GameObject& child = *t->GetChild(i)->gameObject();
        RaycastTree(child, ChildSpace(child, space), screen, hit);
    }
}

}  // namespace

Graphic* UiSystem::Raycast(Vector2 screen) const {
    // The canvases come back to front and `hit` carries over from one to the next, so a later
    // canvas wins. The list is a member so that its storage is reused between calls.
    OrderedCanvases(raycastOrder_);
    Graphic* hit = nullptr;
    for (const Canvas* c : raycastOrder_) {
        UiSpace space;
        if (SpaceOf(*c->transform(), space)) RaycastTree(*c->gameObject(), space, screen, hit);
    }
    return hit;
}

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------

namespace {

template <class I>
bool HasHandler(const GameObject& g) {
    // Disabled components do not count, so an object whose only handler is switched off is passed
    // over and the search goes on to its parents.
    for (const auto& c : g.components())
        if (c->isActiveAndEnabled() && !c->IsDestroyRequested() && dynamic_cast<I*>(c.get())) return true;
    return false;
}

GameObject* Up(GameObject* g) {
    Transform* p = g->transform()->parent();
    return p ? p->gameObject() : nullptr;
}

template <class I>
GameObject* HandlerFrom(GameObject* g) {
    for (; g; g = Up(g))
        if (HasHandler<I>(*g)) return g;
    return nullptr;
}

// One climb looks for either interface, so an object that handles only clicks still becomes the
// press target ahead of a parent that handles pointer-down. The click test at release uses the
// same search and compares the results.
GameObject* PressHandlerFrom(GameObject* g) {
    for (; g; g = Up(g))
        if (HasHandler<IPointerDownHandler>(*g) || HasHandler<IPointerClickHandler>(*g)) return g;
    return nullptr;
}

// Every handler component of the object; by index, as a handler may add components.
template <class I, class F>
void Send(GameObject* g, F call) {
    // A null or inactive receiver is ignored, so callers can pass a press or drag target without
    // checking it first.
    if (!g || !g->activeInHierarchy()) return;
    for (std::size_t i = 0; i < g->components().size(); ++i) {
        Component* c = g->components()[i].get();
        // Tested afresh for each component, because a handler called earlier in this loop may have
        // disabled or destroyed a later one.
        if (!c->isActiveAndEnabled() || c->IsDestroyRequested()) continue;
        if (auto* h = dynamic_cast<I*>(c)) call(*h);
    }
}

}  // namespace

// Runs press, movement and release in that order, so a tap that begins and ends within one frame
// is still complete. Between frames the gesture lives in event_, held_, dragging_, clickEligible_
// and last_.
void UiSystem::ProcessPointer(const InputState& in) {
    const Vector2 pos = in.pointer;
    if (in.pointerDown) {
        Graphic* hitGraphic = Raycast(pos);
        GameObject* hit = hitGraphic ? hitGraphic->gameObject() : nullptr;
        event_ = PointerEventData{};
        event_.position = event_.pressPosition = pos;
        event_.hit = hit;
        GameObject* press = PressHandlerFrom(hit);
        event_.pointerPress = press;
        event_.pointerDrag = HandlerFrom<IDragHandler>(hit);
        held_ = true;
        dragging_ = false;
        clickEligible_ = press != nullptr;
        // Makes the movement test below fail in the frame of the press, so a first delta is not
        // measured from an older position.
        last_ = pos;
        Send<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(event_); });
    }
    if (held_ && (pos.x != last_.x || pos.y != last_.y)) {
        event_.delta = {pos.x - last_.x, pos.y - last_.y};
        event_.position = pos;
        GameObject* drag = event_.pointerDrag.get();
        // Measured from the press rather than from the last frame, so a slow drag of one pixel per
        // frame still passes the threshold in the end.
        const Vector2 moved{pos.x - event_.pressPosition.x, pos.y - event_.pressPosition.y};
        if (!dragging_ && drag && moved.magnitude() > dragThreshold) {
            dragging_ = true;
            event_.dragging = true;
            // The drag takes the pointer from a different press (a button in a scroll view).
            if (GameObject* press = event_.pointerPress.get(); press && press != drag) {
                // The old press gets its pointer-up before the drag begins. Clearing pointerPress
                // then keeps the release from sending a second one, and no click follows. When the
                // same object takes both press and drag, it keeps the press and can still be
                // clicked on release.
                Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(event_); });
                event_.pointerPress = nullptr;
                clickEligible_ = false;
            }
            Send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(event_); });
        }
        // The frame that starts a drag sends both begin and drag, so the movement that crossed the
        // threshold is not lost.
        if (dragging_) Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(event_); });
        last_ = pos;
    }
    // A release with no press held is ignored. Otherwise the order is pointer-up, click, end of
    // drag, and the state is cleared last because the handlers read event_.
    if (in.pointerUp && held_) {
        event_.position = pos;
        event_.delta = {};
        GameObject* press = event_.pointerPress.get();
        Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(event_); });
        if (clickEligible_ && press) {
            // The pointer may have moved since the press, so the hit is looked up again. Releasing
            // over a child of the pressed button still clicks, because the search climbs to the
            // same handler; releasing elsewhere does not.
            Graphic* hitGraphic = Raycast(pos);
            GameObject* over = hitGraphic ? hitGraphic->gameObject() : nullptr;
            event_.hit = over;
            if (PressHandlerFrom(over) == press)
                Send<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(event_); });
        }
        if (dragging_) {
            event_.dragging = false;
            Send<IEndDragHandler>(event_.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(event_); });
        }
        held_ = dragging_ = clickEligible_ = false;
        event_ = PointerEventData{};
    }
}

// Moves a held pointer to another object in mid-gesture. The new targets are stored before any
// handler runs, then the old press gets its pointer-up, the old drag its end, and the new object
// its pointer-down. No click can follow. pressPosition is kept, so the new drag's threshold still
// counts from the original press.
void UiSystem::HandOverPointer(GameObject* to) {
    if (!held_ || !to || event_.pointerPress.get() == to) return;
    GameObject* from = event_.pointerPress.get();
    GameObject* dragFrom = dragging_ ? event_.pointerDrag.get() : nullptr;
    event_.pointerPress = to;
    event_.pointerDrag = to;
    clickEligible_ = false;
    dragging_ = false;
    Send<IPointerUpHandler>(from, [&](IPointerUpHandler& h) { h.OnPointerUp(event_); });
    if (dragFrom && dragFrom != to) Send<IEndDragHandler>(dragFrom, [&](IEndDragHandler& h) { h.OnEndDrag(event_); });
    Send<IPointerDownHandler>(to, [&](IPointerDownHandler& h) { h.OnPointerDown(event_); });
}

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

namespace {

// Adding a half rounds to nearest instead of down: 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }

struct Quad {
    float x0, y0, x1, y1;  // own space
    float u0, v0, u1, v1;
};

// Appends to the caller's two lists, turning own-space points into screen pixels. Begin must come
// before any Vertex, which uses the map and colour stored there and counts itself into the last
// command. Nothing else may append vertices meanwhile, as each command covers one unbroken run.
class Emitter {
public:
    Emitter(std::vector<UiVertex>& v, std::vector<UiDrawCommand>& c) : vertices_(v), commands_(c) {}

    void Begin(const std::shared_ptr<Texture>& texture, const Affine2& m, Color color) {
        m_ = m;
        rgba_[0] = Byte(color.r), rgba_[1] = Byte(color.g), rgba_[2] = Byte(color.b), rgba_[3] = Byte(color.a);
        // Only the last command is compared, so neighbours with the same texture share a draw
        // while the painting order stays intact. Colour and map need no new command because they
        // are baked into the vertices.
        if (commands_.empty() || commands_.back().texture != texture.get()) {
            UiDrawCommand cmd;
            cmd.texture = texture.get();
            // Shared ownership keeps the texture alive as long as the command, even if the sprite
            // is dropped before drawing.
            cmd.keep = texture;
            cmd.first = static_cast<std::uint32_t>(vertices_.size());
            commands_.push_back(std::move(cmd));
        }
    }
    void Vertex(float x, float y, float u, float v) {
        const Vector2 p = m_.Apply({x, y});
        UiVertex out{p.x, p.y, u, v, {rgba_[0], rgba_[1], rgba_[2], rgba_[3]}};
        vertices_.push_back(out);
        ++commands_.back().count;
    }
    void Emit(const Quad& q) {
        // Two triangles meeting along the (x0, y0) to (x1, y1) diagonal, written as six full
        // vertices since there is no index list.
        Vertex(q.x0, q.y0, q.u0, q.v0), Vertex(q.x0, q.y1, q.u0, q.v1), Vertex(q.x1, q.y1, q.u1, q.v1);
        Vertex(q.x0, q.y0, q.u0, q.v0), Vertex(q.x1, q.y1, q.u1, q.v1), Vertex(q.x1, q.y0, q.u1, q.v0);
    }

private:
    std::vector<UiVertex>& vertices_;
    std::vector<UiDrawCommand>& commands_;
    Affine2 m_;
    std::uint8_t rgba_[4] = {};
};

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Cuts a quad to x in [lo, hi] (axis 0) or y in [lo, hi] (axis 1), keeping the uvs in step.
bool Clip(Quad& q, int axis, float lo, float hi) {
    // References let one body serve both axes. Cutting x 0..10 with u 0..1 to the range 2..6
    // leaves u 0.2..0.6.
    float& a0 = axis == 0 ? q.x0 : q.y0;
    float& a1 = axis == 0 ? q.x1 : q.y1;
    float& t0 = axis == 0 ? q.u0 : q.v0;
    float& t1 = axis == 0 ? q.u1 : q.v1;
    const float n0 = std::max(a0, lo), n1 = std::min(a1, hi);
    // Leaves the quad untouched when nothing remains. It also catches quads of no width, so the
    // span divided by below is positive.
    if (n1 <= n0) return false;
    const float span = a1 - a0;
    const float s0 = t0 + (t1 - t0) * (n0 - a0) / span, s1 = t0 + (t1 - t0) * (n1 - a0) / span;
    a0 = n0, a1 = n1, t0 = s0, t1 = s1;
    return true;
}

// Builds a fan of triangles from the centre to the rectangle's edge. For a square filled a quarter
// clockwise from the bottom, the sweep is 90 and the lower-left corner lies at 45, so the stops
// are 0, 45 and 90 and two triangles are enough.
void EmitRadial(Emitter& out, const Rect& r, const Quad& uv, float amount, int origin, bool clockwise) {
    if (amount <= 0 || r.width <= 0 || r.height <= 0) return;
    const float starts[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = starts[Mathf::Clamp(origin, 0, 3)];
    const float dir = clockwise ? -1.0f : 1.0f;
    const float sweep = std::min(amount, 1.0f) * 360.0f;
    const Vector2 c = r.center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Boundary points at the start, the end and every corner between: exact, few triangles.
    float stops[6];
    // Six places hold the start, up to four corners and the end.
    int n = 0;
    stops[n++] = 0;
    float corners[4];
    int k = 0;
    for (float sx : {1.0f, -1.0f})
        for (float sy : {1.0f, -1.0f}) {
            float rel = (std::atan2(sy * hh, sx * hw) * Mathf::Rad2Deg - start) * dir;
            // Folds the angle into 0 up to 360, measured from the start in the direction of
            // filling; the second fmod is needed because the first keeps a negative sign.
            rel = std::fmod(std::fmod(rel, 360.0f) + 360.0f, 360.0f);
            corners[k++] = rel;
        }
    std::sort(corners, corners + 4);
    for (float rel : corners)
        if (rel > 0 && rel < sweep) stops[n++] = rel;
    stops[n++] = sweep;
    const auto point = [&](float rel) {
        const float a = (start + dir * rel) * Mathf::Deg2Rad;
        const float dx = std::cos(a), dy = std::sin(a);
        const float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
        return Vector2{c.x + dx * t, c.y + dy * t};
    };
    const auto vertex = [&](Vector2 p) {
        // Texture coordinates follow position alone, so the picture stays still while the fill
        // amount changes.
        out.Vertex(p.x, p.y, uv.u0 + (uv.u1 - uv.u0) * (p.x - r.x) / r.width, uv.v0 + (uv.v1 - uv.v0) * (p.y - r.y) / r.height);
    };
    for (int i = 0; i + 1 < n; ++i) {
        vertex(c);
        vertex(point(stops[i]));
        vertex(point(stops[i + 1]));
    }
}

void EmitImage(Emitter& out, const Image& img, const UiSpace& space) {
    const Rect& r = space.rect;
    const Sprite* sp = img.sprite.get();
    const std::shared_ptr<Texture> tex = sp ? sp->texture : nullptr;
    out.Begin(tex, space.toScreen, Mul(img.color, img.tint()));
    Quad whole{r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1};
    if (sp && tex && tex->width > 0 && tex->height > 0) {
        const float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
        // The sprite's pixel rectangle becomes fractions of the texture: 32 pixels starting at 32
        // in a 128-pixel width give u 0.25 to 0.5.
        whole.u0 = sp->rectMin.x / tw, whole.u1 = (sp->rectMin.x + sp->rectSize.x) / tw;
        whole.v0 = sp->rectMin.y / th, whole.v1 = (sp->rectMin.y + sp->rectSize.y) / th;
    }
    // Returns before slicing, so a radial fill stretches the whole sprite and ignores its borders.
    if (img.type == ImageType::Filled && img.fillMethod == FillMethod::Radial360) {
        EmitRadial(out, r, whole, Mathf::Clamp01(img.fillAmount), img.fillOrigin, img.fillClockwise);
        return;
    }
    Quad quads[9];
    int count = 0;
    const Vector4 b = img.border;
    const bool sliced = img.type != ImageType::Simple && sp && tex && (b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0);
    if (sliced) {
        const float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
        // A larger multiplier makes thinner borders: 44 pixels at 2 take 22 canvas units. The
        // floor avoids dividing by zero.
        const float k = 1.0f / std::max(img.pixelsPerUnitMultiplier, 1e-4f);
        float l = b.x * k, bo = b.y * k, ri = b.z * k, to = b.w * k;
        // Borders wider than the rectangle shrink together.
        if (l + ri > r.width && l + ri > 0) {
            // Borders of 44 and 44 in a width of 60 are scaled by 60 / 88 to 30 each. The middle
            // column is then empty and is skipped below.
            const float s = r.width / (l + ri);
            l *= s, ri *= s;
        }
        if (bo + to > r.height && bo + to > 0) {
            const float s = r.height / (bo + to);
            bo *= s, to *= s;
        }
        const float xs[4] = {r.x, r.x + l, r.x + r.width - ri, r.x + r.width};
        const float ys[4] = {r.y, r.y + bo, r.y + r.height - to, r.y + r.height};
        // The texture is cut at the unscaled borders, so a shrunken corner still shows its whole
        // picture.
        const float us[4] = {whole.u0, whole.u0 + b.x / tw, whole.u1 - b.z / tw, whole.u1};
        const float vs[4] = {whole.v0, whole.v0 + b.y / th, whole.v1 - b.w / th, whole.v1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    quads[count++] = {xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]};
    } else {
        quads[count++] = whole;
    }
    const bool filled = img.type == ImageType::Filled;
    const float amount = Mathf::Clamp01(img.fillAmount);
    const int axis = img.fillMethod == FillMethod::Vertical ? 1 : 0;
    const float lo = axis == 0 ? r.x : r.y, len = axis == 0 ? r.width : r.height;
    const bool fromEnd = img.fillOrigin == 1;
    for (int i = 0; i < count; ++i) {
        Quad q = quads[i];
        // Each slice is cut on its own against the filled band, and slices wholly outside it are
        // dropped. A vertical fill of 0.25 on a height of 100 keeps the lowest 25 units, or the
        // highest 25 when fillOrigin is 1.
        if (filled && !(fromEnd ? Clip(q, axis, lo + len * (1 - amount), lo + len) : Clip(q, axis, lo, lo + len * amount)))
            continue;
        out.Emit(q);
    }
}

void EmitText(Emitter& out, UiFont& font, const Text& text, const UiSpace& space, const std::vector<std::string>& lines,
              const std::vector<float>& widths, float size) {
    if (lines.empty() || size <= 0) return;
    const Rect& r = space.rect;
    const float advance = font.lineHeight() * size * text.lineSpacing;
    // The last line adds only its own height, without the extra spacing. With line height 1.17,
    // size 20, spacing 1.5 and three lines this is 2 × 35.1 + 23.4 = 93.6.
    const float blockHeight = advance * static_cast<float>(lines.size() - 1) + font.lineHeight() * size;
    const int anchor = Mathf::Clamp(static_cast<int>(text.alignment), 0, 8);
    // The nine anchors run row by row from the top left, so 5 is row 1, column 2: middle right.
    const int row = anchor / 3, column = anchor % 3;
    const float top = row == 0 ? r.y + r.height : (row == 1 ? r.y + r.height * 0.5f + blockHeight * 0.5f : r.y + blockHeight);
    const Color base = Mul(text.color, text.tint());
    // Pixels to the em on screen: the size in canvas units times the map's scale.
    const Affine2& m = space.toScreen;
    // The root of the determinant is the average scale, unaffected by rotation; the absolute value
    // allows for mirrored maps. Size 20 under a uniform scale of 2 asks for 40 pixels.
    const float pixelsPerEm = size * std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    // Copies drawn under the text: the shadow, then the outline as offset copies.
    struct Copy {
        Vector2 shift;
        Color color;
    };
    // Room for one shadow, twelve outline copies and the text itself; more outline directions need
    // a larger array.
    Copy copies[14];
    int n = 0;
    // Copies take on the text's final alpha, so shadow and outline fade together with it.
    const auto under = [&](Color c) {
        c.a *= base.a;
        return c;
    };
    if (text.shadowColor.a > 0) copies[n++] = {text.shadowOffset, under(text.shadowColor)};
    if (text.outlineColor.a > 0 && text.outlineWidth > 0) {
        // Twelve directions: eight leave steps on the diagonals of wide outlines.
        for (int k = 0; k < 12; ++k) {
            const float a = static_cast<float>(k) * Mathf::PI / 6;
            copies[n++] = {{std::cos(a) * text.outlineWidth, std::sin(a) * text.outlineWidth}, under(text.outlineColor)};
        }
    }
    copies[n++] = {{}, base};
    // Every line is drawn in one pass before the next begins, so no line's outline can cover the
    // letters of another.
    for (int pass = 0; pass < n; ++pass) {
        const Vector2 shift = copies[pass].shift;
        const Color c = copies[pass].color;
        out.Begin(font.texture(), space.toScreen, c);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const float w = widths[i];
            float pen = column == 0 ? r.x : (column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w);
            pen += shift.x;
            const float baseline = top - font.ascender() * size - advance * static_cast<float>(i) + shift.y;
            const std::string& s = lines[i];
            // The loop has no step of its own: Utf8Next moves k past the bytes it reads.
            for (std::size_t k = 0; k < s.size();) {
                const char32_t ch = Utf8Next(s, k);
                // Drawn from the glyph made nearest the size on screen, placed by the layout's.
                const UiFont::Glyph g = font.GetSized(ch, pixelsPerEm);
                if (g.drawn) {
                    const float x0 = pen + g.offset.x * size, y0 = baseline + g.offset.y * size;
                    out.Emit({x0, y0, x0 + g.size.x * size, y0 + g.size.y * size, g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y});
                }
                // Advances even when nothing was drawn, as for a space, and uses Get instead of
                // the sized glyph so that the pen follows metrics that do not change with the
                // canvas scale.
                pen += font.Get(ch).advance * size;
            }
        }
    }
}

void BuildTree(UiSystem& ui, const GameObject& g, const UiSpace& space, Emitter& out) {
    if (!g.activeInHierarchy()) return;
    for (const auto& c : g.components()) {
        if (!c->enabled() || c->IsDestroyRequested()) continue;
        if (const auto* img = dynamic_cast<const Image*>(c.get())) {
            EmitImage(out, *img, space);
        } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
            if (text->text.empty()) continue;
            const auto& layout = UiAccess::LayoutOf(*text);
            EmitText(out, ui.font(text->bold), *text, space, layout.lines, layout.widths, layout.resolvedSize);
        }
    }
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) {
        const GameObject& child = *t->GetChild(i)->gameObject();
        BuildTree(ui, child, ChildSpace(child, space), out);
    }
}

}  // namespace

// Adds to both lists without clearing them, so several canvases can share them. Nested canvases
// are drawn as part of the tree, so call this for roots only, or their content appears twice.
void UiSystem::BuildCanvas(const Canvas& canvas, std::vector<UiVertex>& vertices, std::vector<UiDrawCommand>& commands) {
    UiSpace space;
    if (!SpaceOf(*canvas.transform(), space)) return;
    Emitter out(vertices, commands);
    BuildTree(*this, *canvas.gameObject(), space, out);
}

}  // namespace drelk
