#include "games/course/course.h"

namespace truckyard {

void registerCourseTypes(ty::Registry&) {}

}  // namespace truckyard
