#pragma once
// Sprites by name: the shapes the renderer draws with a shader (circle,
// star, ...) and the pictures drawn here in code, on the CPU, into an image
// the renderer keeps in its atlas. The pictures are what a child who cannot
// read chooses by: one per game on the hub and garage buttons, and the
// panels' symbols (next, again, home). Their list and what each shows is in
// assets/IMAGES.md.
//
//   entity Picture { Image { sprite: asset("pictureBuild"), raycastTarget: false } }
//
// A picture keeps its own shape: it is drawn as large as fits the element's
// rectangle, centred, in its own colours multiplied by the Image's colour.
// Plain data and arithmetic: usable headless, so the UI can tell a name
// that draws nothing.
#include <string>
#include <vector>

#include "platform/render/image.h"

namespace ty {

// Built-in sprite shapes, drawn by the renderer's shader.
enum class SpriteShape { Square, Circle, RoundedSquare, Star, Triangle, Heart };

namespace render {

// "circle", "roundedSquare", ... (the enumeration's names; "" is a square).
// False for an unknown name.
bool spriteShapeByName(const std::string& name, SpriteShape& out);

// Every picture's name, in the order IMAGES.md lists them.
std::vector<std::string> pictureNames();
bool pictureExists(const std::string& name);
// The picture's width over its height.
float pictureAspect(const std::string& name);
// The picture as large as fits width x height pixels (its shape kept),
// premultiplied, transparent around it. An unknown name, or a size under a
// pixel, gives an empty image.
Image drawPicture(const std::string& name, int width, int height);

// A name an Image's sprite may hold: a shape, a picture or "".
inline bool spriteKnown(const std::string& name) {
    SpriteShape s;
    return spriteShapeByName(name, s) || pictureExists(name);
}

}  // namespace render
}  // namespace ty
