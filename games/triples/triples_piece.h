#pragma once
// A number piece: it spins where the level put it and, when the child taps
// it, hands its number to the row and vanishes.
#include "games/triples/triples_row.h"
#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/physics/rigidbody.h"

namespace truckyard {

// On each piece of a level template, tagged "Number", with a Rigidbody (no
// gravity) and a collider that takes the tap on the same entity. Scene values:
//   torqueRotation  strength of the spin given on the first frame, newton
//                   metre seconds about x (default 1)
//   numberClick     the number the piece stands for
class NumberClick : public ty::Behaviour {
public:
    // ---- scene value ----
    float torqueRotation = 1;
    // ---- found on the first frame ----
    ty::Handle<StatusPositionX> statusPositionX;
    // ---- scene value ----
    int numberClick = 0;
    // ---- found on the first frame ----
    ty::Handle<ty::Rigidbody> rigidbodyPlayer;

    // A piece was tapped; raised before the row changes.
    static ty::StaticEvent OnNumberClick;

    void onStart() override;
    void onPointerClick() override { ChangePosition(); }

    // Sets the piece spinning about x from rest.
    void TorqueRotation();
    // The tap: count it, sound it, add the number to the row, remove the piece.
    void ChangePosition();

private:
    bool tapped_ = false;  // a piece counts once, even if a second click arrives first
};

void registerTriplesPieceTypes(ty::Registry& r);

}  // namespace truckyard
