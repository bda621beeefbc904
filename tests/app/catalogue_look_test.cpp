// How every shop item looks, in the shop and on the hero in play, through the shipped scene: the
// hero in play wears exactly the chosen character template's meshes and colours and holds the
// chosen sword template, every item of a kind is built differently from the others, and (with an
// off-screen GL context) each item's shop cell and play picture differ from every other item's.
// The pictures are tiled into catalogue_sheet.png (DRELK_RENDER_OUT, else the test temp dir):
// one column per item, rows characters in the shop, characters in play, swords in the shop,
// swords in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/render/png.h"
#include "engine/render/render_fixture.h"
#include "engine/ui/ui_system.h"
#include "game/economy/PurchaseManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/economy/ScoreManager.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerController.h"
#include "game/player/SwordView.h"
#include "platform/application.h"
#include "platform/engine.h"

namespace drelk::test {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kScreenW = 1080, kScreenH = 1920;
constexpr float kFingerX = 1000, kFingerY = 1250;

const char* const kCharacters[] = {"char0", "char1", "char2", "char3", "char4", "char5"};
const char* const kSwords[] = {"stick0", "stick1", "stick2", "stick3", "stick4", "stick5"};

// ---------------------------------------------------------------------------------------------
// Looks as data: every drawn mesh below an object, as "path|model|size|colour|material|scale|
// position" lines, sorted, so two objects built the same way read the same wherever they sit.

std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", static_cast<double>(v));
    return b;
}
std::string Nums(Vector3 v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z); }

void CollectLook(const Transform* t, const std::string& path, bool skipSwords, std::vector<std::string>& out) {
    for (int i = 0; i < t->childCount(); ++i) {
        const Transform* c = t->GetChild(i);
        const GameObject* g = c->gameObject();
        if (skipSwords && g->GetComponent<SwordView>()) continue;  // a blade in the hand, not the body
        const std::string p = path + "/" + g->name();
        if (const MeshRenderer* r = g->GetComponent<MeshRenderer>()) {
            out.push_back(p + "|" + r->model + "|" + Nums(r->size) + "|" + Num(r->color.r) + "," + Num(r->color.g) + "," +
                          Num(r->color.b) + "|" + r->materialName + "|" + Nums(c->localScale()) + "|" +
                          Nums(c->localPosition()));
        }
        CollectLook(c, p, skipSwords, out);
    }
}

std::vector<std::string> Look(const GameObject* root, bool skipSwords) {
    std::vector<std::string> out;
    if (root) CollectLook(root->transform(), "", skipSwords, out);
    std::sort(out.begin(), out.end());
    return out;
}

// The look of a character's body without its pose: meshes, sizes and colours only (the running
// animation moves the bones, not what hangs on them).
std::vector<std::string> Unposed(std::vector<std::string> look) {
    for (std::string& s : look) s = s.substr(0, s.rfind('|'));
    std::sort(look.begin(), look.end());
    return look;
}

// ---------------------------------------------------------------------------------------------
// Pictures.

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;  // top row first
};

// The part of `frame` centred on (cx, cy) (top-left origin) of size w × h, resampled to
// outW × outH by averaging; what lies outside the frame reads black.
Picture Cut(const Picture& frame, float cx, float cy, float w, float h, int outW, int outH) {
    Picture p{outW, outH, std::vector<std::uint8_t>(static_cast<std::size_t>(outW) * outH * 4, 0)};
    const float sx = w / outW, sy = h / outH;
    const int n = std::max(1, static_cast<int>(std::ceil(std::max(sx, sy))));
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            int sum[4] = {0, 0, 0, 0}, count = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const int fx = static_cast<int>(cx - w / 2 + (x + (i + 0.5f) / n) * sx);
                    const int fy = static_cast<int>(cy - h / 2 + (y + (j + 0.5f) / n) * sy);
                    ++count;
                    if (fx < 0 || fy < 0 || fx >= frame.w || fy >= frame.h) continue;
                    const std::uint8_t* s = &frame.rgba[(static_cast<std::size_t>(fy) * frame.w + fx) * 4];
                    for (int k = 0; k < 4; ++k) sum[k] += s[k];
                }
            std::uint8_t* d = &p.rgba[(static_cast<std::size_t>(y) * outW + x) * 4];
            for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>(sum[k] / count);
            d[3] = 255;
        }
    return p;
}

// Share of pixels whose colour differs by more than a faint shade between two same-sized pictures.
double DifferingShare(const Picture& a, const Picture& b) {
    int differ = 0;
    const int n = a.w * a.h;
    for (int i = 0; i < n; ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += std::abs(a.rgba[i * 4 + k] - b.rgba[i * 4 + k]);
        if (d > 40) ++differ;
    }
    return n ? static_cast<double>(differ) / n : 0;
}

// ---------------------------------------------------------------------------------------------
// The shipped game with a chosen character and sword.

class ShippedGame {
public:
    ShippedGame(const std::string& character, const std::string& sword) {
        ResetGameProcess(5);
        std::vector<std::string> errors;
        loaded = session.LoadContent(DRELK_SOURCE_DIR "/content", errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        if (!loaded) return;
        session.input().screenWidth = kScreenW;
        session.input().screenHeight = kScreenH;
        // The shop's choice as the game stores it: owned items, and each category's selection.
        SettingsStore& s = session.world().settings();
        for (const std::string& id : {character, sword}) s.SetInt(id, 1);
        s.SetString(std::string(PurchaseManager::kCharacterKey), character);
        s.SetString(std::string(PurchaseManager::kSwordKey), sword);
        session.StartScene();
        Seconds(0.2f);
    }
    ~ShippedGame() { GlobalData::ResetAll(); }

    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session.Frame(kFrame);
    }
    bool Click(const std::string& name) {
        Vector2 p;
        if (!UiClickPoint(session.world(), name, p)) return false;
        InputState& in = session.input();
        in.pointer = p;
        in.pointerDown = in.pointerHeld = true;
        session.Frame(kFrame);
        in.pointerHeld = false;
        in.pointerUp = true;
        session.Frame(kFrame);
        return true;
    }
    /// Presses the finger low on the screen, off to the side (the joystick drawn under it stays
    /// clear of the hero in pictures), and leans it forward: the game starts and the hero runs.
    void HoldFinger() {
        InputState& in = session.input();
        in.pointer = {kFingerX, kFingerY};
        in.pointerDown = in.pointerHeld = true;
        session.Frame(kFrame);
        for (int i = 1; i <= 6; ++i) {
            in.pointer = {kFingerX, kFingerY + 20.0f * i};
            session.Frame(kFrame);
        }
    }
    /// Runs on with the finger held until both swords rest in the hands (at most `limit` seconds).
    void RunUntilSwordsRest(float atLeast, float limit) {
        Seconds(atLeast);
        for (float t = atLeast; t < limit && SwordsOut(); t += kFrame) session.Frame(kFrame);
    }
    bool SwordsOut() const {
        const PlayerCharacterView* v = characterView();
        for (const SwordView* s : {v ? v->currentLeftSwordView.get() : nullptr, v ? v->currentRightSwordView.get() : nullptr})
            if (s && s->isOut()) return true;
        return false;
    }

    PlayerController* player() const {
        const Controller* hub = Controller::self();
        return hub ? hub->playerController.get() : nullptr;
    }
    PlayerCharacterView* characterView() const {
        PlayerController* pc = player();
        return pc ? pc->gameObject()->GetComponentInChildren<PlayerCharacterView>(true) : nullptr;
    }
    GameObject* Template(const std::string& name) const { return session.content().Template(name); }

    /// The frame as the phone shows it; false (with `why`) without an off-screen GL context.
    bool Shoot(Picture& out, std::string& why) {
        if (!SharedContext(&why)) return false;
        Renderer& r = session.world().System<Renderer>();
        if (!r.Init(why)) return false;
        session.Frame(kFrame);
        r.Render(kScreenW, kScreenH);
        out.w = kScreenW;
        out.h = kScreenH;
        if (!r.ReadPixels(kScreenW, kScreenH, out.rgba)) {
            why = "no pixels";
            return false;
        }
        return true;
    }
    /// Screen point (top-left origin) of a world point through the main camera.
    static Vector2 OnScreen(Vector3 world) {
        const Camera* cam = Camera::main();
        const Vector3 p = cam ? cam->WorldToScreenPoint(world) : Vector3{};
        return {p.x, kScreenH - p.y};
    }

    Session session;
    bool loaded = false;
};

// ---------------------------------------------------------------------------------------------

TEST(CatalogueLook, EachItemOfAKindIsBuiltDifferently) {
    ShippedGame game("char0", "stick0");
    ASSERT_TRUE(game.loaded);
    struct Kind {
        const char* prefix;
        const char* const* ids;
    } kinds[] = {{"Hero_", kCharacters}, {"Sword_", kSwords}};
    for (const Kind& k : kinds) {
        std::map<std::vector<std::string>, std::string> seen;
        for (int i = 0; i < 6; ++i) {
            const std::string name = std::string(k.prefix) + k.ids[i];
            SCOPED_TRACE(name);
            const GameObject* t = game.Template(name);
            ASSERT_NE(t, nullptr);
            const std::vector<std::string> look = Unposed(Look(t, false));
            EXPECT_FALSE(look.empty());
            const auto [it, fresh] = seen.emplace(look, name);
            EXPECT_TRUE(fresh) << "built exactly like " << it->second;
        }
    }
}

TEST(CatalogueLook, TheHeroInPlayWearsTheChosenCharacterAndHoldsTheChosenSword) {
    struct Case {
        const char* character;
        const char* sword;
    } cases[] = {
        {"char0", "stick0"}, {"char1", "stick1"}, {"char2", "stick2"},
        {"char3", "stick3"}, {"char4", "stick4"}, {"char5", "stick5"},
        {"char3", "stick0"},  // the two choices are independent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.character) + " + " + c.sword);
        ShippedGame game(c.character, c.sword);
        ASSERT_TRUE(game.loaded);
        game.HoldFinger();
        game.RunUntilSwordsRest(0.5f, 4.0f);
        ASSERT_TRUE(GlobalData::isInGamePlay) << "the held finger started the game";
        ASSERT_FALSE(game.SwordsOut());
        PlayerCharacterView* view = game.characterView();
        ASSERT_NE(view, nullptr);

        const GameObject* hero = game.Template(std::string("Hero_") + c.character);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(Unposed(Look(view->gameObject(), true)), Unposed(Look(hero, false)));

        const GameObject* sword = game.Template(std::string("Sword_") + c.sword);
        ASSERT_NE(sword, nullptr);
        const std::vector<std::string> swordLook = Look(sword, false);
        for (GameObject* blade : {view->currentLeftBlade.get(), view->currentRightBlade.get()}) {
            ASSERT_NE(blade, nullptr);
            EXPECT_EQ(Look(blade, false), swordLook);
        }
    }
}

TEST(CatalogueLook, EveryItemShowsAsItsOwnInTheShopAndInPlay) {
    struct Row {
        std::vector<Picture> cells;
    };
    Row shopCharacters, playCharacters, shopSwords, playSwords;
    constexpr int kCellW = 240, kCellH = 300;

    // A character is shown with the default sword and a sword with the default character, so
    // each picture changes only with its own item.
    for (int kind = 0; kind < 2; ++kind)
        for (int i = 0; i < 6; ++i) {
            const std::string character = kind == 0 ? kCharacters[i] : "char0";
            const std::string sword = kind == 0 ? "stick0" : kSwords[i];
            const std::string item = kind == 0 ? character : sword;
            SCOPED_TRACE(item);
            ShippedGame game(character, sword);
            ASSERT_TRUE(game.loaded);

            // The shop opens each carousel on the stored choice.
            ASSERT_TRUE(game.Click("ShopButton"));
            game.Seconds(1.5f);
            Vector2 at;
            ASSERT_TRUE(UiClickPoint(game.session.world(), item, at)) << "the shop shows the item";
            Picture frame;
            std::string why;
            if (!game.Shoot(frame, why)) GTEST_SKIP() << "no off-screen GL: " << why;
            // The centred cell is 220 × 260 canvas units grown by 1.3.
            (kind == 0 ? shopCharacters : shopSwords).cells.push_back(Cut(frame, at.x, kScreenH - at.y - 10, 312, 390, kCellW, kCellH));

            // Back to a fresh menu, then run with the finger held until the swords rest in the hands.
            ASSERT_TRUE(game.Click("BackButton"));
            game.Seconds(2.0f);
            game.HoldFinger();
            game.RunUntilSwordsRest(1.0f, 4.0f);
            ASSERT_TRUE(GlobalData::isInGamePlay) << "the held finger started the game";
            PlayerController* pc = game.player();
            ASSERT_NE(pc, nullptr);
            const Vector3 feet = pc->transform()->position() - Vector3{0, 0.5f, 0};
            const Vector2 low = ShippedGame::OnScreen(feet);
            const Vector2 high = ShippedGame::OnScreen(feet + Vector3{0, 2.2f, 0});
            const float tall = std::max(40.0f, std::fabs(low.y - high.y));
            ASSERT_TRUE(game.Shoot(frame, why)) << why;
            const float h = tall * 2.0f;
            (kind == 0 ? playCharacters : playSwords)
                .cells.push_back(Cut(frame, (low.x + high.x) / 2, (low.y + high.y) / 2, h * kCellW / kCellH, h, kCellW, kCellH));
        }

    // The sheet for people to look at.
    const Row* rows[] = {&shopCharacters, &playCharacters, &shopSwords, &playSwords};
    constexpr int kGap = 6;
    Picture sheet{6 * (kCellW + kGap) + kGap, 4 * (kCellH + kGap) + kGap, {}};
    sheet.rgba.assign(static_cast<std::size_t>(sheet.w) * sheet.h * 4, 40);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            const Picture& cell = rows[r]->cells[c];
            for (int y = 0; y < kCellH; ++y)
                std::copy_n(&cell.rgba[static_cast<std::size_t>(y) * kCellW * 4], kCellW * 4,
                            &sheet.rgba[(static_cast<std::size_t>(kGap + r * (kCellH + kGap) + y) * sheet.w + kGap + c * (kCellW + kGap)) * 4]);
        }
    const std::string path = OutputPath("catalogue_sheet.png");
    ASSERT_TRUE(WritePng(path, sheet.w, sheet.h, sheet.rgba)) << path;
    std::printf("catalogue sheet: %s\n", path.c_str());

    // No two items of a row may be told apart only by a faint shade: enough of the picture differs.
    const char* const names[] = {"characters in the shop", "characters in play", "swords in the shop", "swords in play"};
    for (int r = 0; r < 4; ++r)
        for (int a = 0; a < 6; ++a)
            for (int b = a + 1; b < 6; ++b) {
                SCOPED_TRACE(std::string(names[r]) + ": items " + std::to_string(a) + " and " + std::to_string(b));
                EXPECT_GT(DifferingShare(rows[r]->cells[a], rows[r]->cells[b]), 0.05);
            }
}

}  // namespace
}  // namespace drelk::test
