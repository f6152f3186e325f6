#pragma once
// Registers every behaviour of the driving course for scene files;
// app/main.cpp calls it through AppConfig::registerTypes.
namespace ty {
class Registry;
}
namespace truckyard {
void registerCourseTypes(ty::Registry& r);
}
