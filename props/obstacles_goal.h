#pragma once
// The obstacle course's finish and its gem count: the label shows the gems
// taken so far, and the character reaching the finish's trigger stops there
// and the well-done panel comes up with the win sound.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

namespace truckyard {

// Scene: a trigger collider at the finish; gemLabel, winPanel (inactive
// until the finish) and winLabel on the canvas; controls, the play buttons
// and the joystick that the panel would cover (hidden with its showing).
class ObstaclesGoal : public ty::Behaviour {
public:
    ty::Handle<ty::Text> gemLabel;   // "taken / all"
    ty::EntityRef winPanel;
    ty::Handle<ty::Text> winLabel;   // the gem count on the panel
    std::vector<ty::EntityRef> controls;

    int gemsTotal = 0;               // run-time: gems in the course at the start
    int gemsTaken = 0;
    bool finished = false;

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(ty::Collider& other) override;

private:
    void writeLabels();
};

void registerObstaclesGoalTypes(ty::Registry& r);

}  // namespace truckyard
