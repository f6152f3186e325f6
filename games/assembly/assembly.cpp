#include "games/assembly/assembly.h"

namespace truckyard {

void registerAssemblyTypes(ty::Registry&) {}

}  // namespace truckyard
