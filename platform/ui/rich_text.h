#pragma once
// Rich text for labels, read exactly as the renderer reads it
// (platform/render/rich_text.h): <color=#RRGGBB>..</color> (also #RRGGBBAA and
// colour names such as red, green, blue, yellow, orange, purple), <size=N>..</size>
// (N pixels, "px" allowed), <b>..</b> and <i>..</i> (drawn upright), nested
// freely. A tag that does not parse, or a closing tag with nothing open, is
// plain text. The UI layer needs this without the renderer: to fit labels
// (bestFit) and to scale the size tags to a canvas.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace ty::ui {

struct TextRun {
    std::string text;  // may hold '\n'
    Color color;
    float size = 0;
    bool bold = false;
};

// The runs of `text`, each with its colour, size and weight; runs with the
// same style next to each other are merged.
std::vector<TextRun> parseRichText(std::string_view text, Color baseColor, float baseSize);
// The text without its tags.
std::string plainText(std::string_view text);
// The same text with every <size=N> multiplied by `factor` (for drawing at a
// canvas's scale).
std::string scaleSizeTags(std::string_view text, float factor);

// An estimate of the drawn size (width, height) of the text at `fontSize`,
// in the units of fontSize, for the game's rounded font: average glyph widths
// and a line height of 1.2 sizes.
Vector2 estimateTextSize(std::string_view text, float fontSize, bool richText);

}  // namespace ty::ui
