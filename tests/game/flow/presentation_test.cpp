// The two bits of presentation around a level: the tutorial hints that show after two seconds
// and fade away over the next two, and the win banner's independent draws of face and caption.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/register_ui.h"
#include "game/flow/LevelFailFinishAnimation.h"
#include "game/flow/TutorialView.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {
namespace {

// Time in these tests advances by this fixed step, so one simulated second is 60 frames whatever
// the machine's speed.
constexpr float kFrame = 1.0f / 60;

class PresentationTest : public ::testing::Test {
protected:
    PresentationTest() {
        RegisterUiTypes(Registry::Global());
        world.MakeCurrent();
    }

    // The hint starts inactive, so a later activeSelf() of true shows that the tutorial switched
    // it on.
    Image* Hint(const char* name) {
        GameObject* g = world.NewObject(name);
        g->AddComponent<RectTransform>();
        auto* img = g->AddComponent<Image>();
        g->SetActive(false);  // hints start hidden
        return img;
    }

    // Adding 0.5 before the cast rounds to the nearest frame, so 1.9 s runs 114 frames even if the
    // float division lands just below that.
    void RunFor(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) world.Frame(kFrame);
    }

    World world;
};

TEST_F(PresentationTest, HintsAppearTogetherAfterTwoSecondsAndAreGoneTwoSecondsLater) {
    std::vector<Image*> hints = {Hint("Hold"), Hint("Drag")};
    GameObject* g = world.NewObject("Tutorial");
    auto* tutorial = g->AddComponent<TutorialView>();
    // The list is filled before Activate, so the tutorial has all its hints by its first frame.
    for (Image* h : hints) tutorial->images.push_back(h);
    world.Activate(*g);

    // The times are absolute and sit at least 0.1 s from the changes at 2 s and 4 s, so a frame of
    // drift does not alter the result.
    struct Step {
        float until;  // seconds since the tutorial started
        bool shown;
        const char* label;
    } steps[] = {
        {1.9f, false, "still waiting"},
        {2.5f, true, "shown and fading"},
        {3.8f, true, "nearly faded"},
        {4.2f, false, "gone"},
    };
    float now = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // Runs only the time since the previous step: 1.9 s, then 0.6, 1.3 and 0.4.
        RunFor(s.until - now);
        now = s.until;
        for (Image* h : hints) EXPECT_EQ(h->gameObject()->activeSelf(), s.shown) << h->gameObject()->name();
    }
}

TEST_F(PresentationTest, HintsFadeAsOneWhileShown) {
    std::vector<Image*> hints = {Hint("A"), Hint("B"), Hint("C")};
    GameObject* g = world.NewObject("Tutorial");
    auto* tutorial = g->AddComponent<TutorialView>();
    for (Image* h : hints) tutorial->images.push_back(h);
    world.Activate(*g);
    // Three seconds is midway through the fade. The bounds below prove it is under way, since
    // equal alphas would also hold at 0 or 1.
    RunFor(3.0f);
    const float a = hints[0]->color.a;
    EXPECT_GT(a, 0.2f);
    EXPECT_LT(a, 0.8f);
    for (Image* h : hints) EXPECT_FLOAT_EQ(h->color.a, a);
}

TEST_F(PresentationTest, TheBannerDrawsFaceAndCaptionEvenlyAndIndependently) {
    GameObject* g = world.NewObject("Banner");
    GameObject* face = world.NewObject("Face");
    face->AddComponent<RectTransform>();
    auto* image = face->AddComponent<Image>();
    GameObject* caption = world.NewObject("Caption");
    caption->AddComponent<RectTransform>();
    auto* text = caption->AddComponent<Text>();
    auto* banner = g->AddComponent<LevelFailFinishAnimation>();
    banner->image = image;
    banner->text = text;
    // Two faces and the three default captions give the six pairs counted below.
    banner->happyFaces = {"circle", "panel_rounded"};
    world.Activate(*g);

    // A fixed seed repeats the same draws on each run, so the tolerances cannot fail by chance.
    Random::InitState(42);
    constexpr int kDraws = 3000;
    std::map<std::string, int> captions;
    std::map<std::pair<std::string, std::string>, int> pairs;
    for (int i = 0; i < kDraws; ++i) {
        banner->Show();
        ++captions[text->text];
        ++pairs[{image->spriteName, text->text}];
    }
    // The three default captions, each about a third of the time.
    ASSERT_EQ(captions.size(), 3u);
    for (const char* c : {"GOOD\nJOB!", "ZONE\nCLEAR", "PERFECT!"}) {
        SCOPED_TRACE(c);
        // Allows 1000 ± 200; a caption that was never drawn reads as 0 here.
        EXPECT_NEAR(captions[c], kDraws / 3, kDraws / 15);
    }
    // Every face goes with every caption about equally often: the draws are independent.
    ASSERT_EQ(pairs.size(), 6u);
    // Allows 500 ± 150 for each pair. A face tied to one caption would leave pairs out and fail
    // the size check first.
    for (const auto& [key, n] : pairs) EXPECT_NEAR(n, kDraws / 6, kDraws / 20) << key.first << " / " << key.second;
}

}  // namespace
}  // namespace drelk
