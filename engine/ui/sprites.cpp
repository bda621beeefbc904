// The built-in procedural sprites: shapes written as signed distance functions (pixels, negative
// inside) and rasterised once with one pixel of smooth edge, white unless the icon has its own
// colours (the coin), so an Image's colour tints them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "platform/ui.h"

namespace drelk {

namespace {

using Sdf = std::function<float(float x, float y)>;

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// A box of half-size (hx, hy) centred at (cx, cy) with corners rounded by r.
float RoundBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
    const float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A segment from a to b thickened to radius r (round caps).
float Capsule(float x, float y, Vector2 a, Vector2 b, float r) {
    const Vector2 pa{x - a.x, y - a.y}, ba{b.x - a.x, b.y - a.y};
    const float h = Mathf::Clamp01((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y));
    return std::hypot(pa.x - ba.x * h, pa.y - ba.y * h) - r;
}

// A convex polygon given counter-clockwise (exact outside the corners' normals is not needed
// for one-pixel edges: the largest signed edge distance is used).
float Convex(float x, float y, const std::vector<Vector2>& p) {
    float d = -1e9f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector2 a = p[i], b = p[(i + 1) % p.size()];
        const float ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        // Outward normal of a counter-clockwise edge is (ey, -ex).
        d = std::max(d, ((x - a.x) * ey - (y - a.y) * ex) / len);
    }
    return d;
}

float Union(float a, float b) { return std::min(a, b); }
float Subtract(float a, float b) { return std::max(a, -b); }

struct Layer {
    Sdf shape;
    Color color;
};

// Rasterises layers painted in order (each over the ones before) into a size × size texture.
std::shared_ptr<Texture> Paint(int w, int h, const std::vector<Layer>& layers) {
    auto t = std::make_shared<Texture>();
    t->width = w;
    t->height = h;
    t->wrap = Texture::Wrap::Clamp;
    t->filter = Texture::Filter::Bilinear;
    t->pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            Color out{layers.empty() ? Color::white() : layers.front().color};
            out.a = 0;
            for (const Layer& l : layers) {
                const float cover = Mathf::Clamp01(0.5f - l.shape(px, py));
                if (cover <= 0) continue;
                // "Over" in straight alpha; RGB of a transparent pixel keeps the first colour so
                // bilinear filtering never darkens the edge.
                const float a = cover * l.color.a + out.a * (1 - cover * l.color.a);
                if (a > 0) {
                    const float k = cover * l.color.a / a;
                    out.r = out.r + (l.color.r - out.r) * k;
                    out.g = out.g + (l.color.g - out.g) * k;
                    out.b = out.b + (l.color.b - out.b) * k;
                }
                out.a = a;
            }
            std::uint8_t* p = &t->pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(Mathf::Clamp01(out.r) * 255 + 0.5f);
            p[1] = static_cast<std::uint8_t>(Mathf::Clamp01(out.g) * 255 + 0.5f);
            p[2] = static_cast<std::uint8_t>(Mathf::Clamp01(out.b) * 255 + 0.5f);
            p[3] = static_cast<std::uint8_t>(Mathf::Clamp01(out.a) * 255 + 0.5f);
        }
    t->MarkChanged();
    return t;
}

std::vector<Layer> White(Sdf s) { return {{std::move(s), Color::white()}}; }

constexpr int kIcon = 128;

// The speaker of the sound icons: a box and a flared cone, left of centre.
float Speaker(float x, float y) {
    const float box = RoundBox(x, y, 30, 64, 12, 17, 3);
    const float cone = Convex(x, y, {{34, 47}, {62, 22}, {62, 106}, {34, 81}});
    return Union(box, cone);
}

// A five-pointed star centred at (cx, cy), points `outer` and notches `inner` from the centre,
// one point straight up. Not an exact distance away from the edge, which one pixel of smoothing
// does not need.
float Star(float x, float y, float cx, float cy, float outer, float inner) {
    const float a = std::atan2(x - cx, y - cy);  // 0 at the top point
    const float sector = 2 * Mathf::PI / 5;
    const float t = std::fabs(std::fmod(std::fabs(a) + sector / 2, sector) - sector / 2) / (sector / 2);  // 0 point .. 1 notch
    const float edge = outer + (inner - outer) * t;
    return (std::hypot(x - cx, y - cy) - edge) * 0.6f;
}

// The happy faces of the level-end banner, 256 px: a gold face with an outline and rosy cheeks,
// and their own eyes and mouth. Coloured like the coin, so they show as drawn under a white
// Image colour.
const Color kFaceOutline{0.78f, 0.42f, 0.05f, 1}, kFace{1.0f, 0.8f, 0.2f, 1}, kFaceLight{1.0f, 0.9f, 0.5f, 1};
const Color kCheek{1.0f, 0.5f, 0.45f, 0.55f}, kFeature{0.36f, 0.16f, 0.05f, 1}, kTongue{0.95f, 0.35f, 0.4f, 1};

std::vector<Layer> FaceBase() {
    return {{[](float x, float y) { return Circle(x, y, 128, 128, 124); }, kFaceOutline},
            {[](float x, float y) { return Circle(x, y, 128, 130, 114); }, kFace},
            {[](float x, float y) { return Subtract(Circle(x, y, 128, 130, 114), Circle(x, y, 140, 118, 108)); }, kFaceLight},
            {[](float x, float y) { return Circle(x, y, 66, 104, 18); }, kCheek},
            {[](float x, float y) { return Circle(x, y, 190, 104, 18); }, kCheek}};
}

// An open laughing mouth: the lower half of a disc, with a tongue in it.
void OpenMouth(std::vector<Layer>& face, float r) {
    face.push_back({[r](float x, float y) { return std::max(Circle(x, y, 128, 116, r), y - 116); }, kFeature});
    face.push_back({[r](float x, float y) {
                        return std::max(Circle(x, y, 128, 116 - r + 20, 26), std::max(Circle(x, y, 128, 116, r - 6), y - 116));
                    },
                    kTongue});
}

// A closed, smiling eye: the upper arc of a ring.
float HappyEye(float x, float y, float cx, float cy) { return std::max(std::fabs(Circle(x, y, cx, cy, 20)) - 6, cy - y); }

std::shared_ptr<Texture> Face(const std::string& name) {
    std::vector<Layer> face = FaceBase();
    if (name == "face_grin") {
        face.push_back({[](float x, float y) { return Union(HappyEye(x, y, 90, 152), HappyEye(x, y, 166, 152)); }, kFeature});
        OpenMouth(face, 60);
    } else if (name == "face_wink") {
        face.push_back({[](float x, float y) { return Union(Circle(x, y, 90, 160, 17), HappyEye(x, y, 166, 152)); }, kFeature});
        // A wide smile line with a tongue poking out of its corner.
        face.push_back({[](float x, float y) { return std::max(std::fabs(Circle(x, y, 128, 136, 64)) - 7, y - 112); }, kFeature});
        face.push_back({[](float x, float y) { return std::max(Circle(x, y, 150, 70, 20), 84 - y); }, kTongue});
    } else {  // face_star
        face.push_back({[](float x, float y) { return Union(Star(x, y, 88, 158, 34, 15), Star(x, y, 168, 158, 34, 15)); },
                        Color{0.95f, 0.3f, 0.25f, 1}});
        OpenMouth(face, 54);
    }
    return Paint(256, 256, face);
}

struct Made {
    std::shared_ptr<Sprite> sprite;
    Vector4 border;
};

Made Make(const std::string& name) {
    std::shared_ptr<Texture> tex;
    Vector4 border{};
    if (name == "white") {
        tex = Paint(4, 4, White([](float, float) { return -10.0f; }));
    } else if (name == "panel_rounded") {
        // 96 px square, corner radius 40: sliced with a 44 px border.
        tex = Paint(96, 96, White([](float x, float y) { return RoundBox(x, y, 48, 48, 47, 47, 40); }));
        border = {44, 44, 44, 44};
    } else if (name == "panel_outline") {
        tex = Paint(96, 96, White([](float x, float y) {
                        const float d = RoundBox(x, y, 48, 48, 47, 47, 40);
                        return std::max(d, -(d + 6));
                    }));
        border = {44, 44, 44, 44};
    } else if (name == "circle") {
        tex = Paint(kIcon, kIcon, White([](float x, float y) { return Circle(x, y, 64, 64, 62); }));
    } else if (name == "icon_play") {
        tex = Paint(kIcon, kIcon, White([](float x, float y) {
                        return Convex(x, y, {{40, 22}, {106, 64}, {40, 106}}) - 4;
                    }));
    } else if (name == "icon_home") {
        tex = Paint(kIcon, kIcon, White([](float x, float y) {
                        const float roof = Convex(x, y, {{10, 66}, {118, 66}, {64, 114}}) - 3;
                        const float body = RoundBox(x, y, 64, 42, 36, 30, 4);
                        const float door = RoundBox(x, y, 64, 28, 11, 17, 3);
                        return Subtract(Union(roof, body), door);
                    }));
    } else if (name == "icon_sound_on") {
        tex = Paint(kIcon, kIcon, White([](float x, float y) {
                        float d = Speaker(x, y);
                        // Two arcs opening to the right (within ±50 degrees).
                        const float a = std::atan2(y - 64, x - 62) * Mathf::Rad2Deg;
                        const float wedge = std::fabs(a) - 50;
                        for (float r : {22.0f, 44.0f}) {
                            const float ring = std::fabs(Circle(x, y, 62, 64, r)) - 5;
                            d = Union(d, std::max(ring, wedge * 0.6f));
                        }
                        return d;
                    }));
    } else if (name == "icon_sound_off") {
        tex = Paint(kIcon, kIcon, White([](float x, float y) {
                        const float cross = Union(Capsule(x, y, {80, 46}, {112, 82}, 6), Capsule(x, y, {80, 82}, {112, 46}, 6));
                        return Union(Speaker(x, y), cross);
                    }));
    } else if (name == "icon_coin") {
        const Color gold{1.0f, 0.78f, 0.18f, 1}, dark{0.85f, 0.55f, 0.08f, 1}, light{1.0f, 0.9f, 0.45f, 1};
        tex = Paint(kIcon, kIcon,
                    {{[](float x, float y) { return Circle(x, y, 64, 64, 60); }, dark},
                     {[](float x, float y) { return Circle(x, y, 64, 68, 54); }, gold},
                     {[](float x, float y) { return std::fabs(Circle(x, y, 64, 66, 38)) - 4; }, dark},
                     {[](float x, float y) { return RoundBox(x, y, 64, 66, 7, 22, 6); }, light}});
    } else if (name == "icon_settings") {
        tex = Paint(kIcon, kIcon, White([](float x, float y) {
                        float d = Circle(x, y, 64, 64, 38);
                        for (int k = 0; k < 8; ++k) {
                            // Each tooth: the point rotated into the tooth's frame.
                            const float ang = k * Mathf::PI / 4;
                            const float c = std::cos(ang), s = std::sin(ang);
                            const float lx = (x - 64) * c + (y - 64) * s, ly = -(x - 64) * s + (y - 64) * c;
                            d = Union(d, RoundBox(lx, ly, 44, 0, 14, 11, 3));
                        }
                        return Subtract(d, Circle(x, y, 64, 64, 17));
                    }));
    } else if (name == "icon_close") {
        tex = Paint(kIcon, kIcon, White([](float x, float y) {
                        return Union(Capsule(x, y, {30, 30}, {98, 98}, 10), Capsule(x, y, {30, 98}, {98, 30}, 10));
                    }));
    } else if (name == "icon_arrow") {
        // Points up (+Y): indicators turn it toward their target.
        tex = Paint(kIcon, kIcon, White([](float x, float y) {
                        return Convex(x, y, {{64, 116}, {16, 24}, {112, 24}}) - 4;
                    }));
    } else if (name == "face_grin" || name == "face_wink" || name == "face_star") {
        tex = Face(name);
    } else {
        return {};
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = tex;
    sprite->rectSize = {static_cast<float>(tex->width), static_cast<float>(tex->height)};
    return {sprite, border};
}

}  // namespace

namespace Ui {

const std::vector<std::string>& BuiltinSpriteNames() {
    static const std::vector<std::string> names = {"white",        "panel_rounded",  "panel_outline", "circle",
                                                   "icon_play",    "icon_home",      "icon_sound_on", "icon_sound_off",
                                                   "icon_coin",    "icon_settings",  "icon_close",    "icon_arrow",
                                                   "face_grin",    "face_wink",      "face_star"};
    return names;
}

std::shared_ptr<Sprite> BuiltinSprite(const std::string& name, Vector4* border) {
    // Shared by every world: sprites are immutable once made.
    static std::map<std::string, Made> made;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(name);
    if (it == made.end()) {
        Made m = Make(name);
        if (!m.sprite) return nullptr;
        it = made.emplace(name, std::move(m)).first;
    }
    if (border) *border = it->second.border;
    return it->second.sprite;
}

}  // namespace Ui

}  // namespace drelk
