#pragma once
// Materials: how a surface looks. A material is a plain value: a renderer holds
// its own copy, so changing one truck's colour never repaints the others.
// Named materials come from the built-in palette and the asset library
// (assets/materials.txt); data files write either a record or a name:
//
//   MeshRenderer { material: { color: "#FF3B30", shading: Lit } }
//   MeshRenderer { material: asset("TruckRed") }          # a named one
//   MeshRenderer { material: { base: "Road", renderQueue: 3002 } }
//   MeshRenderer { material: "#FFCC00" }                   # lit, this colour
//   MeshRenderer { material: { color: "#7BD389", texture: "grass", textureScale: (0.3, 0.3), textureSpace: World } }
//
// A texture (one of texture_gen.h's, drawn in code) shows the colour as a
// tint: grass in the material's green, tarmac in its grey. A name that is
// not a texture is logged with the file and line, and the surface keeps its
// plain colour.
#include <string>

#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace ty {

// Where a texture's coordinates come from.
enum class TextureSpace {
    Mesh,   // the mesh's UVs times the scale: tiles per UV unit (a box's or a plane's face is one unit)
    World,  // the world's coordinates on the plane a face turns to most (x-z for a ground, a wall's
            // upright plane for its sides) times the scale: tiles per world unit, seamless across
            // pieces laid side by side and the same however a piece is scaled
};

enum class Shading {
    Lit,   // lambert from the scene's directional light, plus ambient
    Flat,  // the colour as it is, no light
};

struct Material {
    std::string name;              // the library name it was made from; empty when made in code
    Color color = Color::white();
    Shading shading = Shading::Lit;
    bool transparent = false;      // blended by its alpha, drawn back to front after the opaque queue
    bool doubleSided = false;      // draw back faces too (lit from whichever side faces the camera)
    int renderQueue = -1;          // draw order; -1 takes 2000 (opaque) or 3000 (transparent)
    std::string texture;           // a surface texture by name ("grass", "road", ...); empty: the plain colour
    Vector2 textureScale{1, 1};    // tiles per UV unit (Mesh) or per world unit (World), along u and v
    TextureSpace textureSpace = TextureSpace::Mesh;

    static Material lit(Color c) {
        Material m;
        m.color = c;
        return m;
    }
    static Material flat(Color c) {
        Material m;
        m.color = c;
        m.shading = Shading::Flat;
        return m;
    }
    int queue() const { return renderQueue >= 0 ? renderQueue : (transparent ? 3000 : 2000); }
    // Queues above 2500 draw with the transparent pass, as do blended materials.
    bool inTransparentPass() const { return transparent || queue() > 2500; }
};

namespace render {
// A named material from the palette or the library; false when there is none.
bool findMaterial(const std::string& name, Material& out);
// Adds or replaces a named material.
void defineMaterial(const std::string& name, Material m);
}  // namespace render

template <>
struct Codec<Material> {
    static const char* typeName() { return "material"; }
    static Value toValue(const Material& m);
    static bool fromValue(const Value& v, Material& out, ConvertContext& ctx, std::string& err);
};

}  // namespace ty
