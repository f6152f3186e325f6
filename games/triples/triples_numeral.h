#pragma once
// The chunky 3D numerals of the number pieces and of the row, and the round
// tokens the pieces' numerals sit on. Each digit is a few rounded strokes
// swept into a tube, with a ball at every stroke end and corner, so it reads
// like a toy balloon number. A piece's numeral is two-faced: one on each face
// of its token, the far one turned half round, so a spinning piece always
// shows an upright number. Meshes are built once and shared.
#include <memory>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/render/mesh.h"

namespace truckyard {

// The numeral's size: about 2.5 wide and 3.2 high at scale 1, centred on the
// entity's origin. It is built lying down, its top towards +z and its face
// towards -y, so that the row's stand-up turn (90 degrees about x) shows it
// upright to a camera that looks along +z.
inline constexpr float kNumeralHeight = 3.24f;

// The shared mesh of a digit 0 to 9, built on first use and kept while the
// scenes that load ask for numerals (let go at a load that asks for none,
// built again when next asked for); null for any other
// value. With a faceGap above 0 it is two-faced: the numeral faceGap in front
// of the middle, and again faceGap behind it turned half round about x.
std::shared_ptr<ty::Mesh> numeralMesh(int digit, float faceGap = 0);
// A fresh mesh of the digit (what numeralMesh builds and shares).
std::shared_ptr<ty::Mesh> buildNumeralMesh(int digit, float faceGap = 0);
// The shared mesh of a token, kept as the numerals' are: a flat disc facing -z and +z.
std::shared_ptr<ty::Mesh> tokenMesh(float radius, float thickness);

// On a numeral's model entity, beside its MeshFilter and MeshRenderer (the
// renderer's material gives the colour). Scene values:
//   digit     0 to 9, the numeral shown (default 1)
//   twoFaced  a numeral on each face of a piece's token (default false)
//   faceGap   with twoFaced: from the middle to each face, in the numeral's
//             own units (its height is kNumeralHeight)
class TriplesNumeral : public ty::Behaviour {
public:
    int digit = 1;
    bool twoFaced = false;
    float faceGap = 0;

    // Puts the digit's mesh into the entity's MeshFilter (an error in the
    // log, naming the entity, when there is none or the digit is not 0 to 9).
    void onCreate() override;
};

// On a piece's entity, beside its MeshFilter and MeshRenderer: the round
// token its numerals sit on. Scene values:
//   radius     world units (default 0.65, a piece's tap ball)
//   thickness  world units (default 0.12)
class TriplesToken : public ty::Behaviour {
public:
    float radius = 0.65f;
    float thickness = 0.12f;

    // Puts the token's mesh into the entity's MeshFilter.
    void onCreate() override;
};

void registerTriplesNumeralTypes(ty::Registry& r);

}  // namespace truckyard
