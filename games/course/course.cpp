/*
 * Registers the driving course's types by handing one registry to the register function of each
 * group in turn.
 */
#include "games/course/course.h"

#include "games/course/course_cameras.h"
#include "games/course/course_car_controller.h"
#include "games/course/course_hold_drive.h"
#include "games/course/course_joystick_truck.h"
#include "games/course/course_level.h"
#include "games/course/course_menu.h"
#include "games/course/course_pickups.h"
#include "games/course/course_track.h"
#include "games/course/course_trap.h"

namespace truckyard {

// A group of behaviours added to the course needs its call here, or this function leaves its types
// unregistered.
void registerCourseTypes(ty::Registry& r) {
    registerCourseCarTypes(r);
    registerCourseHoldTypes(r);
    registerCourseTrapTypes(r);
    registerCourseTrackTypes(r);
    registerCoursePickupTypes(r);
    registerCourseLevelTypes(r);
    registerCourseMenuTypes(r);
    registerCourseCameraTypes(r);
    registerCourseJoystickTypes(r);
}

}  // namespace truckyard
