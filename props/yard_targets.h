#pragma once
// The play yard's targets and their score: a ball that hits a standing
// target knocks it flat with a pop, the label counts the targets down, and
// when every one is down the well-done panel comes up with the win sound.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace truckyard {

class Shooter;

// Scene: a solid collider; score, the yard's YardScore.
class YardTarget;
class YardScore : public ty::Behaviour {
public:
    ty::Handle<ty::Text> label;      // "down / all"
    ty::EntityRef winPanel;          // inactive until every target is down
    std::vector<ty::EntityRef> controls;  // the play controls the panel would cover, hidden with it

    int targetsTotal = 0;            // run-time
    int targetsDown = 0;

    void onStart() override;
    void TargetDown();

private:
    void writeLabel();
};

class YardTarget : public ty::Behaviour {
public:
    ty::Handle<YardScore> score;
    ty::EntityRef face;              // the board that falls flat when hit
    ty::TemplateRef popEffect;       // spawned where the target stood

    bool down = false;               // run-time

    void onCollisionEnter(const ty::Collision& c) override;
};

// Lets a click on a toy of the yard make it jump up in size (through the
// player's Shooter).
class YardToys : public ty::Behaviour {
public:
    ty::Handle<Shooter> shooter;

    void onUpdate() override;
};

void registerYardTargetTypes(ty::Registry& r);

}  // namespace truckyard
