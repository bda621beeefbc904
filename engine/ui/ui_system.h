#pragma once
// The UI of one world (engine-internal): the enabled canvases and indicator targets, layout, the
// pointer event system and the geometry of what the canvases draw. Portable: drawing itself is
// the renderer's UI pass (engine/render/ui_pass.h), and the glyph metrics and the camera
// projection come from services the render module installs (`SetUiServices`), so the UI works
// (with approximate text metrics and no indicators) in builds without it.
//
// Frame: a PreUpdate hook lays out the canvases (fitters, grids) then dispatches this frame's
// pointer events; a Render hook lays out again so what Update and LateUpdate changed is drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "platform/ui.h"

namespace drelk {

/// Glyph metrics and the atlas texture text draws with. Metrics are in ems, y up from the
/// baseline (the same as GlyphAtlas).
class UiFont {
public:
    struct Glyph {
        Vector2 offset{}, size{};
        Vector2 uvMin{}, uvMax{};
        float advance = 0;
        bool drawn = false;
    };
    virtual ~UiFont() = default;
    /// Rasterises a new glyph into the atlas when the font has one (the texture's version moves).
    /// Its advance is what text is laid out with.
    virtual Glyph Get(char32_t c) = 0;
    /// The glyph to draw text `pixelsPerEm` pixels to the em with (a sharper one for big text
    /// where the font keeps several sizes); metrics in ems, advance as Get's.
    virtual Glyph GetSized(char32_t c, float pixelsPerEm) {
        (void)pixelsPerEm;
        return Get(c);
    }
    virtual float lineHeight() const = 0;
    virtual float ascender() const = 0;
    /// nullptr when the font has no pixels (metrics only).
    virtual std::shared_ptr<Texture> texture() const = 0;
};

/// What the render module lends the UI; either may be null.
struct UiServices {
    /// `display`: the bold face of titles and big texts (Text::bold).
    UiFont* (*font)(World& world, bool display) = nullptr;
    /// World point to screen (x, y pixels; z metres in front of the main camera); false without
    /// a camera.
    bool (*worldToScreen)(World& world, Vector3 point, Vector3& screen) = nullptr;
};
/// Process-wide; set at start-up before worlds draw.
void SetUiServices(UiServices services);
const UiServices& GetUiServices();

/// One vertex of UI geometry: screen pixels, texture uv, colour.
struct UiVertex {
    float x, y, u, v;
    std::uint8_t rgba[4];
};
/// A run of triangles with one texture (null: plain colour).
struct UiDrawCommand {
    const Texture* texture = nullptr;
    std::shared_ptr<Texture> keep;  // holds the texture while the command is pending
    std::uint32_t first = 0, count = 0;
};

class UiSystem : public World::SystemBase {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    /// The current world's UI (made on first use); nullptr without a current world.
    static UiSystem* Current();
    /// The current world's UI if it has one (never makes it).
    static UiSystem* Existing();

    /// Enabled canvases and indicator targets, in the order they joined.
    std::vector<Canvas*> canvases;
    std::vector<IndicatorTarget*> targets;
    float dragThreshold = 10.0f;

    /// Runs the fitters and grids of every root canvas, parents before children.
    void Layout();
    /// Dispatches the pointer events of this input (PreUpdate does it with the world's input).
    void ProcessPointer(const InputState& in);
    /// The press in progress goes to `to` (Ui::HandOverPointer).
    void HandOverPointer(GameObject* to);
    /// The topmost raycast-target graphic under a screen point, or nullptr.
    Graphic* Raycast(Vector2 screen) const;
    /// Root canvases in event and draw order: camera canvases, then overlays, each by
    /// sortingOrder (ties: joining order).
    void OrderedCanvases(std::vector<Canvas*>& out) const;

    /// The font text is measured and drawn with (a metrics-only fallback without services);
    /// `display`: the bold face.
    UiFont& font(bool display = false);

    /// Appends the geometry of a root canvas (screen pixels).
    void BuildCanvas(const Canvas& canvas, std::vector<UiVertex>& vertices, std::vector<UiDrawCommand>& commands);

private:
    World& world_;
    // The press in progress.
    bool held_ = false;
    bool dragging_ = false;
    bool clickEligible_ = false;
    PointerEventData event_;
    Vector2 last_{};
    mutable std::vector<Canvas*> raycastOrder_;  // scratch, kept for its memory
};

/// Reaches the engine-side state of UI components.
struct UiAccess {
    /// A text's wrapped lines at its current rectangle (refreshed when stale).
    static const Text::Layout& LayoutOf(const Text& t) { return t.Refresh(); }
};

/// Where a scripted click on `name` lands: the screen centre of the first active object of that
/// name with a RectTransform in a canvas of `world` (made current). False when there is none.
bool UiClickPoint(World& world, const std::string& name, Vector2& screenPoint);

/// Decodes one UTF-8 character at `i` (advancing it); invalid bytes read as U+FFFD.
char32_t Utf8Next(const std::string& s, std::size_t& i);

/// Geometry helpers shared with tests: the lines of a text at a size and width (canvas units;
/// width <= 0: no wrapping) and the widths of those lines.
void WrapText(UiFont& font, const std::string& text, float size, float width, bool wrap, std::vector<std::string>& lines,
              std::vector<float>& widths);

}  // namespace drelk
