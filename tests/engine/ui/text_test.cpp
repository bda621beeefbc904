// Text labels with the renderer's glyph metrics: character counts, wrapping within the width,
// best fit and alignment.
#include <algorithm>

#include "engine/render/ui_pass.h"
#include "engine/ui/ui_fixture.h"

namespace drelk::test {
namespace {

class TextTest : public UiTest {
protected:
    void SetUp() override {
        UseRendererForUi();
        Screen(1080, 1920);
        canvas = MakeCanvas();
    }

    // Anchor and pivot are both the lower-left corner, so the rectangle starts at (100, 100). The
    // 1080 × 1920 screen gives the canvas a scale of 1, which lets the tests compare canvas units
    // with vertex positions directly.
    Text* MakeText(const std::string& s, Vector2 size, float fontSize = 40) {
        GameObject* g = MakeRect("Label", canvas, {0, 0}, {100, 100}, size);
        auto* t = g->AddComponent<Text>();
        t->text = s;
        t->fontSize = fontSize;
        return t;
    }

    // Measures with wrapping off, so only a line break in `s` could split it, and the first width
    // is that of the whole string. No lines at all count as width 0.
    float Width(const std::string& s, float size) {
        std::vector<std::string> lines;
        std::vector<float> widths;
        WrapText(ui().font(), s, size, 0, false, lines, widths);
        return widths.empty() ? 0 : widths[0];
    }

    GameObject* canvas = nullptr;
};

TEST_F(TextTest, ReportsItsCharacterCount) {
    struct Case {
        const char* text;
        int count;
    };
    // Characters are counted, not UTF-8 bytes: "h\xC3\xA9llo" is 6 bytes but 5 characters. Spaces
    // count and line breaks do not, so "two\nlines" gives 3 + 5 = 8.
    for (const Case& c : {Case{"", 0}, Case{"Score 120", 9}, Case{"two\nlines", 8}, Case{"h\xC3\xA9llo", 5},
                          Case{"\xE2\x82\xAC 5", 3}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MakeText(c.text, {300, 100})->characterCount(), c.count);
    }
}

TEST_F(TextTest, WrappingBreaksLinesWithinTheWidth) {
    const std::string words = "the quick brown fox jumps over the lazy dog and runs far away";
    Text* t = MakeText(words, {400, 600});
    const std::vector<std::string> lines = t->lines();
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The size must match MakeText's default of 40, or the measured widths would not be those
        // the label wrapped with.
        EXPECT_LE(Width(lines[i], 40), 400.0f) << lines[i];
        // The space at each break belongs to neither line, so rejoining with single spaces must
        // restore the text; a lost or repeated word would show here.
        joined += (i ? " " : "") + lines[i];
        // Greedy: the next line's first word would not have fitted on this one.
        if (i + 1 < lines.size()) {
            // For a one-word line find returns npos, and substr then takes the whole line.
            const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
            EXPECT_GT(Width(lines[i] + " " + next, 40), 400.0f) << lines[i] << " | " << next;
        }
    }
    EXPECT_EQ(joined, words);

    // Line breaks always break; without wrapping nothing else does.
    t->text = "one\ntwo three";
    // No frame runs after the change, so lines() has to reflect the current text by itself.
    EXPECT_EQ(t->lines(), (std::vector<std::string>{"one", "two three"}));
    t->text = words;
    t->wrap = false;
    EXPECT_EQ(t->lineCount(), 1);

    // A word wider than the rectangle is cut where it overflows.
    t->wrap = true;
    t->text = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
    ASSERT_GE(t->lineCount(), 2);
    for (const std::string& l : t->lines()) EXPECT_LE(Width(l, 40), 400.0f) << l;
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
    Text* t = MakeText("Collect every coin on the way", {420, 150});
    t->bestFit = true;
    t->minSize = 10;
    t->maxSize = 120;
    const float size = t->resolvedFontSize();
    // The size must lie strictly between the limits: at maxSize a larger size might fit too, and
    // at minSize the text might not fit at all.
    ASSERT_GT(size, 10.0f);
    ASSERT_LT(size, 120.0f);
    const auto fits = [&](float s) {
        std::vector<std::string> lines;
        std::vector<float> widths;
        WrapText(ui().font(), t->text, s, 420, true, lines, widths);
        const float height = ui().font().lineHeight() * s * static_cast<float>(lines.size());
        return height <= 150 && *std::max_element(widths.begin(), widths.end()) <= 420;
    };
    EXPECT_TRUE(fits(size));
    // One unit more must overflow in width or height, so the result is less than one unit below
    // the largest fitting size.
    EXPECT_FALSE(fits(size + 1));
}

TEST_F(TextTest, AlignmentPlacesTheBlockInTheRectangle) {
    struct Case {
        TextAnchor anchor;
        int column;  // 0 left, 1 centre, 2 right
    };
    for (const Case& c : {Case{TextAnchor::UpperLeft, 0}, Case{TextAnchor::MiddleCenter, 1}, Case{TextAnchor::LowerRight, 2}}) {
        Text* t = MakeText("Level 3", {600, 300}, 60);
        t->alignment = c.anchor;
        std::vector<UiVertex> v;
        std::vector<UiDrawCommand> cmds;
        ui().BuildCanvas(*canvas->GetComponent<Canvas>(), v, cmds);
        ASSERT_FALSE(v.empty());
        float x0 = 1e9f, x1 = -1e9f;
        for (const UiVertex& p : v) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        const float slack = 600 - (x1 - x0);  // rect 100..700
        // The column takes 0, half or all of the slack: text 200 wide leaves 400, putting its left
        // edge at 100, 300 or 500.
        const float expectedLeft = 100 + slack * 0.5f * static_cast<float>(c.column);
        EXPECT_NEAR(x0, expectedLeft, 8.0f) << static_cast<int>(c.anchor);  // glyph side bearings
        // BuildCanvas covers the whole canvas, so a label left over from one case would widen the
        // next case's extents.
        DestroyImmediate(t->gameObject());
    }
}

}  // namespace
}  // namespace drelk::test
