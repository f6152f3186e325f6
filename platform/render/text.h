#pragma once
// Text in the game's font, Andika (SDL2_ttf): drawn into RGBA images that the
// renderer turns into textures. Works without a window, so tests and the UI
// layer can measure and draw text headless.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/draw2d.h"
#include "platform/render/image.h"
#include "platform/render/rich_text.h"

namespace ty::render {

struct TextStyle {
    float fontSize = 32;      // pixels
    bool bold = false;
    bool richText = false;
    float maxWidth = 0;       // wrap at spaces beyond this width; 0: never
    TextAlign align = TextAlign::Center;
    float lineSpacing = 1;
    // Multiplies every size (the base and <size> tags), to draw the same text
    // at another resolution.
    float scale = 1;
    // The colour of text that no <color> tag colours. White lets the renderer
    // tint the letters afterwards.
    Color baseColor = Color::white();
    // A ring this wide (pixels at scale 1) around the letters, black in the
    // image: the renderer colours it (draw2d's outlineColorFor), so that a label of
    // any colour stands out from what is behind it. 0: none.
    float outlineWidth = 0;
};

// The pixels an outline adds on each side of the text's image.
int outlinePadding(const TextStyle& style);


// True once the font files are open (opened on first use). Why not, otherwise.
bool fontsAvailable(std::string* why = nullptr);
// Closes every font size opened so far (each opens again when next drawn).
// Called as a scene loads, on the thread that draws text.
void closeFonts();
// The folder the fonts come from: $TRUCKYARD_FONT_DIR, else the build's.
std::string fontDirectory();

// The size of the text's block in pixels.
Vector2 measureText(const std::string& text, const TextStyle& style);
// The text drawn in an image just large enough for it and its outline
// (empty text or no font: an empty image).
Image rasterizeText(const std::string& text, const TextStyle& style);
// True when the text carries <color> tags that rich text would apply.
bool hasColorTags(const std::string& text);

// PNG files (screenshots; tests read them back).
bool writePng(const std::string& path, const Image& image, std::string& error);
bool readPng(const std::string& path, Image& image, std::string& error);

}  // namespace ty::render
