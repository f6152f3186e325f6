#pragma once
// Registers every behaviour of the driving course for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerCourseTypes(ty::Registry& r);
}
