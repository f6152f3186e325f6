#pragma once
// The first level's hint: a hand that slides the first loose part's way to
// its slot, over and over, until the child puts a part in. It steps aside
// while the screen is held, so it never covers what the child drags.
#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace truckyard {

class PartBottom;

// In the level scene. The scene gives `hand`, the hand's entity (hidden
// unless the stored level is `level`).
class AssemblyHint : public ty::Behaviour {
public:
    // ---- set by the scene ----
    ty::EntityRef hand;
    int level = 1;         // the level that shows the hint
    float seconds = 1.6f;  // one slide from the part to its slot
    float pause = 0.6f;    // seconds the hand rests at the slot before the next

    // ---- run-time state ----
    ty::Vector2 from;      // the first loose part's place
    ty::Vector2 to;        // its slot
    bool shown = false;    // the level is the hint's and no part is in yet

    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onUpdate() override;

    // PartBottom::OnPartSum: a part is in, the child has it.
    void Hide();

private:
    bool findWay();
    ty::Handle<PartBottom> part_;  // the part whose way is shown
    float clock_ = 0;
};

void registerAssemblyHintTypes(ty::Registry& r);

}  // namespace truckyard
