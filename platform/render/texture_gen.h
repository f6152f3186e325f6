#pragma once
// Surface textures drawn in code, on the CPU: the ground's grass, tarmac,
// road, yard and sand, which a material names and tints. Each is made once,
// the same every run, and tiles seamlessly (its left column follows its right
// one, its top row its bottom one), so a ground repeats it without seams.
//
//   MeshRenderer { material: { color: "#7BD389", texture: "grass", textureScale: (0.3, 0.3), textureSpace: World } }
//
// What a pixel holds: rgb is what the surface's colour is multiplied by;
// alpha is how much of the material's tint it takes (255: all of it, the
// ground itself; 0: none, paint such as a road's lines keeps its own colour).
// Plain data and arithmetic: usable headless, so a scene's misspelt name is
// found at load.
#include <string>
#include <vector>

#include "platform/render/image.h"

namespace ty::render {

// Every texture's name: "grass", "tarmac", "road", "yard", "sand".
const std::vector<std::string>& surfaceTextureNames();
bool surfaceTextureExists(const std::string& name);
// The texture's image (not premultiplied; rows from the top); empty for an
// unknown name. "road" runs along v (its rows): u crosses it, with an edge
// line near each side and one dash of the centre line in each tile.
Image makeSurfaceTexture(const std::string& name);
// True for the textures with painted lines ("road", "yard"): seen far off
// they need their mipmap levels blended, or a line steps where one level
// gives way to the next. Grain and grass hide the step.
bool surfaceTextureHasLines(const std::string& name);

}  // namespace ty::render
