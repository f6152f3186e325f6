#pragma once
// Registers every behaviour of the multiplication quiz for scene files.
namespace ty {
class Registry;
}
namespace truckyard {
void registerQuizTypes(ty::Registry& r);
}
