// Text: rich text tags, line layout (with a pretend font) and the real font
// drawn into images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>
#include <filesystem>

#include "platform/render/rich_text.h"
#include "platform/render/text.h"

namespace {

using namespace ty;
using namespace ty::render;

TEST(RenderRichText, TagsSplitTheTextIntoStyledRuns) {
    struct Run {
        std::string text;
        float size;
        bool bold;
        bool colored;
    };
    struct Case {
        const char* text;
        std::vector<Run> runs;
    } cases[] = {
        {"plain", {{"plain", 32, false, false}}},
        {"a <b>bold</b> word", {{"a ", 32, false, false}, {"bold", 32, true, false}, {" word", 32, false, false}}},
        {"<size=48>big</size>small", {{"big", 48, false, false}, {"small", 32, false, false}}},
        {"<color=#FF0000>7</color>+<color=red>3</color>", {{"7", 32, false, true}, {"+", 32, false, false}, {"3", 32, false, true}}},
        {"<b><size=20>x</size></b>", {{"x", 20, true, false}}},
        {"<i>leaning</i>", {{"leaning", 32, false, false}}},
        // Tags that are not tags stay as written.
        {"3 < 4 > 2", {{"3 < 4 > 2", 32, false, false}}},
        {"<color=#XYZ>x</color>", {{"<color=#XYZ>x</color>", 32, false, false}}},
        {"</b>x", {{"</b>x", 32, false, false}}},
        {"<u>x</u>", {{"<u>x</u>", 32, false, false}}},
        {"<size=0>x", {{"<size=0>x", 32, false, false}}},
        {"", {{"", 32, false, false}}},
        // Runs of '<', with and without a '>' after them, and a tag too long
        // to be one (the '>' is looked for once for a whole run of '<').
        {"<<<b>x</b><<", {{"<<", 32, false, false}, {"x", 32, true, false}, {"<<", 32, false, false}}},
        {"a<b<c", {{"a<b<c", 32, false, false}}},
        {"<b>x<</b>", {{"x<", 32, true, false}}},
        {"<color=red                                                                 >x",
         {{"<color=red                                                                 >x", 32, false, false}}},
    };
    for (const Case& c : cases) {
        auto runs = parseRichText(c.text, 32, false, true);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text;
            EXPECT_EQ(runs[i].size, c.runs[i].size) << c.text;
            EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.text;
            EXPECT_EQ(runs[i].colored, c.runs[i].colored) << c.text;
        }
    }
    auto nested = parseRichText("<color=#00FF00>a<color=#0000FF>b</color>c</color>", 10, false, true);
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_EQ(nested[0].color, Color(0, 1, 0, 1));
    EXPECT_EQ(nested[1].color, Color(0, 0, 1, 1));
    EXPECT_EQ(nested[2].color, Color(0, 1, 0, 1));
}

TEST(RenderRichText, WithRichTextOffTagsAreText) {
    auto runs = parseRichText("<b>7</b>", 32, true, false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<b>7</b>");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(plainText("<color=#FF0000>12</color>+<b>3</b>"), "12+3");
    EXPECT_EQ(plainText("<b>3</b>", false), "<b>3</b>");
}

// Every character is half its size wide; the ascent 0.8, descent 0.2 and the
// line 1.2 of the size.
TextMeasurer pretendFont() {
    TextMeasurer m;
    m.width = [](const std::string& t, float size, bool) { return static_cast<float>(t.size()) * size * 0.5f; };
    m.metrics = [](float size, bool) { return FontMetrics{size * 0.8f, size * 0.2f, size * 1.2f}; };
    return m;
}

TEST(RenderTextLayout, LinesBreakAtNewlinesAndAtSpacesPastTheWidth) {
    struct Case {
        const char* text;
        float maxWidth;
        std::vector<float> lineWidths;
    } cases[] = {
        {"one two three", 0, {130}},
        {"one two three", 80, {70, 50}},          // "one two " fits 80 once its space is not counted
        {"one two three", 40, {30, 30, 50}},
        {"a\nbb\n\nccc", 0, {10, 20, 0, 30}},
        {"unbreakable", 30, {110}},               // a long word stands alone
    };
    for (const Case& c : cases) {
        auto l = layoutText(parseRichText(c.text, 20, false, true), pretendFont(), c.maxWidth, TextAlign::Left);
        EXPECT_EQ(l.lineWidths, c.lineWidths) << c.text;
    }
}

TEST(RenderTextLayout, LinesAlignInTheBlockAndSitOnTheirBaselines) {
    auto runs = parseRichText("wide line\nab", 20, false, true);
    struct Case {
        TextAlign align;
        float x;
    } cases[] = {{TextAlign::Left, 0}, {TextAlign::Center, 35}, {TextAlign::Right, 70}};
    for (const Case& c : cases) {
        auto l = layoutText(runs, pretendFont(), 0, c.align);
        ASSERT_EQ(l.pieces.size(), 2u);
        EXPECT_EQ(l.pieces[1].text, "ab");
        EXPECT_FLOAT_EQ(l.pieces[1].x, c.x);
        EXPECT_FLOAT_EQ(l.width, 90);
    }
    auto l = layoutText(runs, pretendFont(), 0, TextAlign::Left, 1.5f);
    EXPECT_FLOAT_EQ(l.pieces[0].baseline, 16);
    EXPECT_FLOAT_EQ(l.pieces[1].baseline, 16 + 1.5f * 24);
    EXPECT_FLOAT_EQ(l.height, 16 + 36 + 4);

    // A bigger part raises its line's ascent; the pieces keep one baseline.
    auto mixed = layoutText(parseRichText("a<size=40>B</size>c", 20, false, true), pretendFont(), 0, TextAlign::Left);
    ASSERT_EQ(mixed.pieces.size(), 3u);
    for (const auto& p : mixed.pieces) EXPECT_FLOAT_EQ(p.baseline, 32);
    EXPECT_FLOAT_EQ(mixed.pieces[1].x, 10);
    EXPECT_FLOAT_EQ(mixed.pieces[2].x, 30);
}

class RenderFont : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!fontsAvailable(&why)) GTEST_SKIP() << why;
    }
};

TEST_F(RenderFont, TextIsDrawnInItsColoursOnClear) {
    TextStyle st;
    st.fontSize = 48;
    st.richText = true;
    Image img = rasterizeText("<color=#FF0000>MM</color>MM", st);
    ASSERT_FALSE(img.empty());
    int red = 0, white = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Color c = img.pixel(x, y);
            if (c.a < 0.9f) continue;
            bool isRed = c.r > 0.9f && c.g < 0.1f && c.b < 0.1f;
            bool isWhite = c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
            (x < img.width / 2 ? red : white) += (x < img.width / 2 ? isRed : isWhite) ? 1 : 0;
            EXPECT_TRUE(isRed || isWhite) << x << "," << y;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(white, 200);
    EXPECT_EQ(img.pixel(0, 0).a, 0) << "the corner is clear";
    EXPECT_EQ(img.pixel(img.width - 1, img.height - 1).a, 0);
}

TEST_F(RenderFont, AnOutlineRingsTheLettersInBlackAndKeepsTheirColour) {
    TextStyle plain;
    plain.fontSize = 48;
    plain.bold = true;
    TextStyle ringed = plain;
    ringed.outlineWidth = 4;
    ringed.scale = 1.5f;  // the ring grows with the scale, like the letters
    plain.scale = 1.5f;
    Image bare = rasterizeText("H", plain), img = rasterizeText("H", ringed);
    ASSERT_FALSE(bare.empty());
    const int pad = outlinePadding(ringed);
    EXPECT_EQ(pad, 7);
    ASSERT_EQ(img.width, bare.width + 2 * pad);
    ASSERT_EQ(img.height, bare.height + 2 * pad);
    int letters = 0, ring = 0, stray = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Color c = img.pixel(x, y);
            Color under = bare.pixel(x - pad, y - pad);
            if (under.a > 0.99f) {
                // the letters, white as before
                EXPECT_GT(c.r, 0.99f) << x << "," << y;
                ++letters;
            } else if (under.a == 0 && c.a > 0.99f) {
                EXPECT_LT(c.r + c.g + c.b, 0.05f) << x << "," << y << ": the ring is black";
                ++ring;
            }
            // Nothing beyond the ring's width from any letter pixel.
            if (c.a > 0) {
                bool nearLetter = false;
                for (int dy = -7; dy <= 7 && !nearLetter; ++dy)
                    for (int dx = -7; dx <= 7 && !nearLetter; ++dx)
                        nearLetter = dx * dx + dy * dy <= 49 && bare.pixel(x - pad + dx, y - pad + dy).a > 0;
                if (!nearLetter) ++stray;
            }
        }
    EXPECT_GT(letters, 500);
    EXPECT_GT(ring, letters / 3) << "a ring about 6 pixels wide round an H";
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(img.pixel(0, 0).a, 0) << "the corner stays clear";
}

// The ring as a whole distance transform of the image drew it: each pixel
// takes width + 0.5 less its exact distance to the nearest solid letter
// pixel (alpha a half or more) as the ring's coverage, under the letters.
// Found here by looking at every pixel of the square round it that could be
// nearer than that.
Image ringedByDistance(const Image& bare, int pad, float width) {
    Image out;
    out.width = bare.width + 2 * pad;
    out.height = bare.height + 2 * pad;
    out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
    for (int y = 0; y < bare.height; ++y)
        for (int x = 0; x < bare.width; ++x) {
            const uint8_t* s = &bare.rgba[(static_cast<size_t>(y) * static_cast<size_t>(bare.width) + static_cast<size_t>(x)) * 4];
            std::copy(s, s + 4, &out.rgba[(static_cast<size_t>(y + pad) * static_cast<size_t>(out.width) + static_cast<size_t>(x + pad)) * 4]);
        }
    const float edge = width + 0.5f;
    const int r = static_cast<int>(std::ceil(edge)) + 1;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int best = std::numeric_limits<int>::max();
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (bare.pixel(x - pad + dx, y - pad + dy).a >= 128 / 255.0f - 1e-6f) best = std::min(best, dx * dx + dy * dy);
            if (best == std::numeric_limits<int>::max() || static_cast<float>(best) >= edge * edge) continue;
            float ring = std::clamp(edge - std::sqrt(static_cast<float>(best)), 0.0f, 1.0f);
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4];
            float a = p[3] / 255.0f, all = a + (1 - a) * ring;
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(p[k] * a / all));
            p[3] = static_cast<uint8_t>(std::lround(all * 255));
        }
    return out;
}

// The ring is worked out only within its reach of the letters, and looks as
// it did when the whole image's distances were taken: every channel of every
// pixel within one level (of 255) of the whole-image ring, for thin and wide rings, world
// labels' sizes and titles', letters that touch the image's edge row, tinted
// runs and lines of several words.
TEST_F(RenderFont, TheRingMatchesTheWholeImagesDistances) {
    struct Case {
        const char* text;
        float fontSize, scale, width;
        bool bold, rich;
    } cases[] = {
        {"<b>1234</b>", 64, 0.375f, 3.84f, true, true},   // a world label as the renderer draws it far off
        {"<b>48+7</b>", 64, 1.0f, 3.84f, true, true},     // and close up
        {"Garage", 150, 0.6f, 9.0f, false, false},        // a menu title
        {"Honk!", 64, 0.6f, 1.5f, false, false},          // a ring about a pixel wide
        {"Wg|j", 40, 1.0f, 12.5f, true, false},           // a ring wider than the strokes
        {"<color=#FF0000>7</color> x <color=#00FF00>3</color>", 48, 1.0f, 2.9f, false, true},
    };
    for (const Case& c : cases) {
        TextStyle plain;
        plain.fontSize = c.fontSize;
        plain.scale = c.scale;
        plain.bold = c.bold;
        plain.richText = c.rich;
        TextStyle ringed = plain;
        ringed.outlineWidth = c.width;
        Image bare = rasterizeText(c.text, plain), img = rasterizeText(c.text, ringed);
        ASSERT_FALSE(bare.empty()) << c.text;
        const int pad = outlinePadding(ringed);
        Image want = ringedByDistance(bare, pad, c.width * c.scale);
        ASSERT_EQ(img.width, want.width) << c.text;
        ASSERT_EQ(img.height, want.height) << c.text;
        int worst = 0, ringPixels = 0;
        for (size_t i = 0; i < img.rgba.size(); ++i) {
            worst = std::max(worst, std::abs(static_cast<int>(img.rgba[i]) - static_cast<int>(want.rgba[i])));
            if (i % 4 == 3 && want.rgba[i] > 0 && bare.pixel(static_cast<int>(i / 4) % img.width - pad, static_cast<int>(i / 4) / img.width - pad).a == 0)
                ++ringPixels;
        }
        EXPECT_LE(worst, 1) << c.text << ": the largest difference of a channel, in 255ths";
        EXPECT_GT(ringPixels, 20) << c.text << ": there is a ring to compare";
    }
}

TEST_F(RenderFont, SizesScaleAndWrapAndBoldIsWider) {
    TextStyle small;
    small.fontSize = 20;
    TextStyle big = small;
    big.fontSize = 40;
    Vector2 a = measureText("Truck 12", small), b = measureText("Truck 12", big);
    EXPECT_NEAR(b.x / a.x, 2, 0.15);
    EXPECT_NEAR(b.y / a.y, 2, 0.15);
    TextStyle scaled = small;
    scaled.scale = 2;
    EXPECT_NEAR(measureText("Truck 12", scaled).x, b.x, 2);
    TextStyle bold = big;
    bold.bold = true;
    EXPECT_GT(measureText("Truck 12", bold).x, b.x);
    TextStyle wrapped = big;
    wrapped.maxWidth = b.x * 0.7f;
    Vector2 w = measureText("Truck 12", wrapped);
    EXPECT_LT(w.x, b.x);
    EXPECT_GT(w.y, b.y * 1.8f);
    Image img = rasterizeText("Truck 12", big);
    EXPECT_EQ(img.width, static_cast<int>(std::ceil(b.x)));
    EXPECT_EQ(img.height, static_cast<int>(std::ceil(b.y)));
    EXPECT_TRUE(rasterizeText("", big).empty());
    EXPECT_TRUE(hasColorTags("<color=#FFFFFF>x</color>"));
    EXPECT_FALSE(hasColorTags("<b>x</b> <color=bad>"));
}

TEST(RenderPng, ImagesRoundTrip) {
    Image img;
    img.width = 3;
    img.height = 2;
    img.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255, 40, 50, 60, 128, 0, 0, 0, 0};
    std::string path = (std::filesystem::temp_directory_path() / "truckyard_png_test.png").string(), err;
    ASSERT_TRUE(writePng(path, img, err)) << err;
    Image back;
    ASSERT_TRUE(readPng(path, back, err)) << err;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, img.rgba);
    std::remove(path.c_str());
    EXPECT_FALSE(readPng(path, back, err));
    EXPECT_NE(err.find(path), std::string::npos);
    EXPECT_FALSE(writePng(path, Image{}, err));
}

}  // namespace
