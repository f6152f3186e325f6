#pragma once
// One of a pair of portals ("Potal", as the scenes spell it): whatever walks
// into it comes out at the linked portal, once per entry. The arrival marks
// the other portal (goingOn), whose trigger then lets the newcomer be until
// it steps out again.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/render/particles.h"

namespace truckyard {

// Scene: a trigger collider; linkSpot, the transform of the other portal
// (which carries a Potal too); fx, a particle system with at least one burst.
class Potal : public ty::Behaviour {
public:
    ty::Handle<Potal> pt;                  // run-time: the Potal at linkSpot
    ty::Handle<ty::Transform> linkSpot;    // the other portal
    ty::Handle<ty::ParticleSystem> fx;     // the swirl, restarted with a full burst at each entry
    bool goingOn = false;                  // an arrival from the linked portal is in progress

    int carried = 0;                       // run-time: entities sent across

    static constexpr int kBurst = 100;     // particles of the swirl at an entry

    void onStart() override;
    void onTriggerEnter(ty::Collider& other) override;
    void onTriggerExit(ty::Collider& other) override;

private:
    bool setBurst(int count);
};

void registerPotalTypes(ty::Registry& r);

}  // namespace truckyard
