#pragma once
// The screen-space draw list: what the UI layer asks to be drawn this frame,
// in order (later on top). The renderer draws it over the 3D scene in
// windowed runs; headless runs keep it for tests to inspect. Coordinates are
// screen pixels with the origin at the top left.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace ty {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // top-left corner and size
    bool contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

enum class TextAlign { Left, Center, Right };
enum class FillMethod { Horizontal, Vertical, Radial360 };

struct DrawCommand {
    enum class Kind { Rect, Image, Text } kind = Kind::Rect;
    Rect rect;
    Color color = Color::white();
    float cornerRadius = 0;       // rounded corners, pixels
    // Rect and Image: a border inside the edge; Text: a ring around the
    // letters (outlineColorFor gives one that sets the letters apart).
    Color outline = Color::clear();
    float outlineWidth = 0;  // pixels
    // Image: a named sprite (empty: plain colour) and a fill amount in [0, 1].
    std::string sprite;
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Text: the string (rich text tags <color=#RRGGBB>...</color>,
    // <size=N>...</size>, <b>...</b> allowed), its size in pixels, alignment
    // inside `rect` (vertically centred).
    std::string text;
    float fontSize = 32;
    TextAlign align = TextAlign::Center;
    bool richText = false;
};

// WCAG's relative luminance and contrast ratio (1 to 21).
float relativeLuminance(Color c);
float contrastRatio(Color a, Color b);
// The outline that sets letters of this colour apart: dark ink around all
// but the darkest letters, white around those; either way at least 3.5:1
// against the letters, so the pair reads on any background that one of them
// stands out from.
Color outlineColorFor(Color letters);

namespace draw2d {
// The list for the current frame; the UI fills it, the renderer drains it.
std::vector<DrawCommand>& commands();
void clear();
// Whether anything shows the list: the renderer says so while its window is
// open (tests that read the list say so too). Without it the UI builds no
// list at all, so a headless run spends nothing on drawing.
void setShown(bool on);
bool shown();
}  // namespace draw2d

}  // namespace ty
