#pragma once
// The course's menu: a carousel of trucks, one on display at a time with its
// name underneath; left and right step through them (right wraps round,
// left stops at the first) and start stores the choice and opens the course.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace truckyard {

// Scene wiring: the three labels, the display point and the carousel's
// truck templates (in the order of the course's CarGeneratorGame3).
class ButtonManagerMenu3 : public ty::Behaviour {
public:
    // ---- set by the scene ----
    ty::Handle<ty::Text> coinText;
    ty::Handle<ty::Text> levelCaunt;
    ty::Handle<ty::Text> carName;
    ty::Handle<ty::Transform> _buildPoint;          // the displayed truck stands on it, as its child
    std::vector<ty::TemplateRef> _levelMenuGame3;

    // ---- run-time state ----
    ty::EntityRef newObjLevel;                      // the truck on display
    int _currentLevelMenu = 0;

    void onStart() override;

    void RightMenuArena();
    void LeftMenuArena();
    void StartLevelGame3();

private:
    void CreateCars();
};

// The menu's test drive: its button shows or hides the yard's free-driving
// trucks and the joystick that drives them (their engines hum only while
// shown). Scene wiring: `parts`, the entities it shows and hides, the
// joystick first.
class CourseTestDrive : public ty::Behaviour {
public:
    std::vector<ty::EntityRef> parts;
    bool open = false;  // the parts are shown

    void onStart() override;
    void Toggle();

private:
    void show();
};

void registerCourseMenuTypes(ty::Registry& r);

}  // namespace truckyard
