#pragma once
// Rich text: the tags a label may carry, and laying the styled text out in
// lines. Pure functions over a measuring interface, so they work (and are
// tested) without fonts or a window.
//
//   "Score <color=#FF0000>7</color>"   a coloured part (#RRGGBB, #RRGGBBAA or a
//                                       colour name: red, green, blue, yellow,
//                                       white, black, orange, purple, ...)
//   "<size=48>big</size> small"        a part at another pixel size
//   "<b>bold</b>", "<i>...</i>"        bold (italics are accepted and drawn upright)
//
// A tag that is unknown, malformed or never opened stays in the text as it is
// written, as does everything when rich text is off.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/draw2d.h"

namespace ty::render {

struct TextRun {
    std::string text;  // UTF-8, may hold '\n'
    float size = 32;   // pixels
    bool bold = false;
    bool colored = false;  // a <color> tag set the colour
    Color color = Color::white();
};

// Splits text into runs of one style. Adjacent runs of the same style merge.
std::vector<TextRun> parseRichText(const std::string& text, float baseSize, bool baseBold, bool rich);
// The text without its tags (what a reader sees).
std::string plainText(const std::string& text, bool rich = true);

struct FontMetrics {
    float ascent = 0;   // above the baseline, pixels
    float descent = 0;  // below it (positive), pixels
    float lineSkip = 0; // from one baseline to the next
};

// How the layout measures: the width of a piece of text in one style, and
// the metrics of a style's font.
struct TextMeasurer {
    std::function<float(const std::string& text, float size, bool bold)> width;
    std::function<FontMetrics(float size, bool bold)> metrics;
};

struct PlacedPiece {
    size_t run = 0;     // index into the runs
    std::string text;   // the part of the run on this line (no '\n')
    float x = 0;        // left edge, from the block's left
    float baseline = 0; // from the block's top
    float width = 0;
};

struct TextLayout {
    std::vector<PlacedPiece> pieces;
    std::vector<float> lineWidths;
    float width = 0;   // the widest line
    float height = 0;  // top of the first line to the bottom of the last
};

// Lays runs out in lines: breaks at '\n', and at spaces when a line would
// pass maxWidth (0: no wrapping; a word longer than the width stands on its
// own line). Lines align left, centre or right within the block.
TextLayout layoutText(const std::vector<TextRun>& runs, const TextMeasurer& measure, float maxWidth, TextAlign align,
                      float lineSpacing = 1);

}  // namespace ty::render
