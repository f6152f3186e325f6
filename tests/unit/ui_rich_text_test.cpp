// Rich text tags: what they do to the runs of a label, and that anything
// that is not a whole, matching tag stays visible as written.
#include <gtest/gtest.h>

#include "platform/ui/rich_text.h"

namespace {

using ty::Color;
using ty::ui::TextRun;

const Color kBase{0.2f, 0.2f, 0.2f, 1};

struct RunCase {
    const char* text;
    std::vector<TextRun> runs;  // with kBase and size 40 as the label's own
};

TEST(UiRichText, TagsSplitTheTextIntoStyledRuns) {
    const RunCase cases[] = {
        {"plain", {{"plain", kBase, 40, false}}},
        {"a<color=#FF0000>b</color>c", {{"a", kBase, 40, false}, {"b", Color::red(), 40, false}, {"c", kBase, 40, false}}},
        {"<color=#00FF0080>half</color>", {{"half", {0, 1, 0, 128 / 255.0f}, 40, false}}},
        {"<color=Blue>x</color>", {{"x", Color::blue(), 40, false}}},
        {"<size=30px>x</size>", {{"x", kBase, 30, false}}},
        {"<size=80>7</size>+3", {{"7", kBase, 80, false}, {"+3", kBase, 40, false}}},
        {"<b>Level</b> 3", {{"Level", kBase, 40, true}, {" 3", kBase, 40, false}}},
        // Nesting: the inner tag wins until it closes.
        {"<color=red>r<color=#0000FF>b</color>r</color>",
         {{"r", Color::red(), 40, false}, {"b", Color::blue(), 40, false}, {"r", Color::red(), 40, false}}},
        {"<b><size=60>x</size></b>", {{"x", kBase, 60, true}}},
        // Tags that do not apply are text.
        {"1 < 2 > 0", {{"1 < 2 > 0", kBase, 40, false}}},
        {"</b>x", {{"</b>x", kBase, 40, false}}},
        {"<color=#XYZ>x", {{"<color=#XYZ>x", kBase, 40, false}}},
        {"<size=-3>x", {{"<size=-3>x", kBase, 40, false}}},
        {"<u>x</u>", {{"<u>x</u>", kBase, 40, false}}},
        {"<i>x</i>", {{"x", kBase, 40, false}}},  // italics are accepted, drawn upright
        {"<<b>x", {{"<", kBase, 40, false}, {"x", kBase, 40, true}}},
        // Runs of '<' (the '>' is looked for once for all of them).
        {"<<<b>x</b><<", {{"<<", kBase, 40, false}, {"x", kBase, 40, true}, {"<<", kBase, 40, false}}},
        {"a<b<c", {{"a<b<c", kBase, 40, false}}},
        {"<b>x</b>y<<<", {{"x", kBase, 40, true}, {"y<<<", kBase, 40, false}}},
        {"<b>x<</b>", {{"x<", kBase, 40, true}}},
        // A tag left open runs to the end.
        {"<b>open", {{"open", kBase, 40, true}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto runs = ty::ui::parseRichText(c.text, kBase, 40);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << "run " << i;
            EXPECT_TRUE(runs[i].color == c.runs[i].color) << "run " << i << ": " << runs[i].color.toHex();
            EXPECT_FLOAT_EQ(runs[i].size, c.runs[i].size) << "run " << i;
            EXPECT_EQ(runs[i].bold, c.runs[i].bold) << "run " << i;
        }
    }
}

TEST(UiRichText, PlainTextAndScaledSizes) {
    EXPECT_EQ(ty::ui::plainText("<color=#FF0000>4</color><b>+</b><size=20>3</size>"), "4+3");
    EXPECT_EQ(ty::ui::plainText("a </b> b"), "a </b> b");
    EXPECT_EQ(ty::ui::scaleSizeTags("<size=80>7</size> <size=x>y</size> <size=10px>z</size>", 0.5f),
              "<size=40>7</size> <size=x>y</size> <size=5>z</size>");
    EXPECT_EQ(ty::ui::scaleSizeTags("<b>no sizes</b>", 2), "<b>no sizes</b>");
}

TEST(UiRichText, TheEstimateGrowsWithSizeLinesAndTags) {
    using ty::ui::estimateTextSize;
    ty::Vector2 one = estimateTextSize("Level 3", 40, true);
    EXPECT_GT(one.x, 0);
    EXPECT_NEAR(estimateTextSize("Level 3", 80, true).x, one.x * 2, 1e-3f);
    EXPECT_NEAR(estimateTextSize("Level 3\nLevel 3", 40, true).y, one.y * 2, 1e-3f);
    EXPECT_FLOAT_EQ(estimateTextSize("<b></b>Level 3", 40, true).x, one.x) << "tags take no room";
    EXPECT_GT(estimateTextSize("<b></b>Level 3", 40, false).x, one.x) << "unless shown as text";
    EXPECT_GT(estimateTextSize("<size=80>Level</size> 3", 40, true).x, one.x);
}

}  // namespace
