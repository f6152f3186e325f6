#pragma once
// The chunky 3D numerals of the number pieces and of the row: each digit is
// a few rounded strokes swept into a tube, with a ball at every stroke end
// and corner, so it reads like a toy balloon number from every side. The
// mesh is built once per digit and shared by every numeral that shows it.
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

// The shared mesh of a digit 0 to 9, built on first use; null for any other
// value.
std::shared_ptr<ty::Mesh> numeralMesh(int digit);
// A fresh mesh of the digit (what numeralMesh builds once).
std::shared_ptr<ty::Mesh> buildNumeralMesh(int digit);

// On a numeral's model entity, beside its MeshFilter and MeshRenderer (the
// renderer's material gives the colour). Scene values:
//   digit  0 to 9, the numeral shown (default 1)
class TriplesNumeral : public ty::Behaviour {
public:
    int digit = 1;

    // Puts the digit's mesh into the entity's MeshFilter (an error in the
    // log, naming the entity, when there is none or the digit is not 0 to 9).
    void onCreate() override;
};

void registerTriplesNumeralTypes(ty::Registry& r);

}  // namespace truckyard
