#pragma once
// Toy shapes built in code: rounded boxes for cabs and bodies, tyres and
// hubs, window panes, lamps, a face's eyes and smile, tree crowns, pines,
// bushes, pitched roofs and fences. A MeshFilter names one with its
// parameters, and every filter with the same shape draws one shared mesh (one
// instanced draw for them all):
//
//   entity Cab { MeshFilter { shape: { kind: roundedBox, size: (1.7, 1.5, 1.1), round: 0.25 } }
//                MeshRenderer { material: { color: "#FFFFFF" } } }
//
// Every shape is centred on its entity and fills exactly `size` (x, y, z) in
// metres, so a shape replaces a scaled box of the same size; leave the entity's
// scale at 1 to keep round edges round. Faces that look out of the truck look
// along +z (the front), wheels turn about x, trees and houses stand along y.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/math.h"

namespace ty {

class Mesh;

enum class ShapeKind {
    None,
    // A box with rounded edges; `round` is the edges' radius (at most half
    // the smallest side); `count` the steps over each quarter turn (2).
    RoundedBox,
    // A flat slab with rounded corners seen from +z and -z (windows, doors,
    // number plates); `round` is the corners' radius, size.z the thickness,
    // `count` the steps round each corner (3).
    Pane,
    // A tyre turning about x: size.x wide, size.y across; `round` rounds its
    // shoulders.
    Tyre,
    // A hub with `count` lobes (5) turning about x, size.x thick: its lobes
    // show the wheel turning.
    Hub,
    // A dome looking along +z (a headlight, a nose, a button).
    Lamp,
    // Two domes side by side looking along +z: eyes, pupils, cheeks.
    Eyes,
    // A smiling arc looking along +z, its ends up.
    Smile,
    // A lumpy tree crown of `count` (5) round lumps; `seed` varies them.
    Crown,
    // A low bush of `count` (3) lumps in a row along x.
    Bush,
    // A pine: `count` (3) cones stacked.
    Pine,
    // A pitched roof, its ridge along x on top, its eaves at z = +-size.z/2.
    Roof,
    // A picket fence along x: `count` pointed pickets (one each half metre)
    // on two rails.
    Fence,
};

struct ShapeDesc {
    ShapeKind kind = ShapeKind::None;
    Vector3 size{1, 1, 1};  // metres, what the shape fills
    float round = 0.2f;     // metres: edge or corner radius (what it means depends on the kind)
    int count = 0;          // 0: the kind's own choice
    int seed = 0;           // varies the lumps of crowns and bushes

    bool operator==(const ShapeDesc& o) const;
    bool operator!=(const ShapeDesc& o) const { return !(*this == o); }
};

// What is wrong with a description (empty when nothing is): sizes above 0 and at most
// 1000 m, a radius of 0 or more, a count of 0 to 64.
std::string shapeDescError(const ShapeDesc& desc);

namespace shapes {
// A fresh mesh of the shape (null for ShapeKind::None or a bad description).
std::shared_ptr<Mesh> build(const ShapeDesc& desc);
// One mesh per distinct description for everyone who draws it: do not edit it
// (MeshFilter::editableMesh copies it first).
std::shared_ptr<Mesh> shared(const ShapeDesc& desc);
}  // namespace shapes

// Draws the small parts of the scenery (a house's door and windows, its
// fence and bush) only near the main camera: beyond `distance` its
// MeshRenderers, its own and its children's, are switched off, where they
// would be a few pixels across and still cost their triangles.
// It looks every 8 frames (the first time at once). A look works a world
// position out again only when something on the way to the root was written
// (or the way changed); scenery stands still, so most looks read the kept one.
// Scene: on the entity that holds the parts; the camera tagged MainCamera.
class DrawDistance : public Behaviour {
public:
    // Scene settings.
    float distance = 90;  // metres from the main camera within which the parts are drawn

    // Run-time state: the parts are drawn.
    bool drawn = true;

    void onUpdate() override;

    // A world position kept with what it was worked out from: the ids of the
    // entities on the way to the root and the sum of their transforms'
    // change counts, which rises with every write of any of them.
    struct KeptPosition {
        std::vector<ObjectId> way;
        uint64_t stamp = 0;
        Vector3 position;
    };
    // t's world position, worked out again only when `kept` is not of it as it is now.
    static Vector3 positionOf(const Transform& t, KeptPosition& kept);

private:
    static constexpr int kEvery = 8;  // frames between looks
    bool applied_ = false;
    int wait_ = 0;
    KeptPosition own_;
};

}  // namespace ty
