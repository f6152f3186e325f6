/*
 * Hands one registry to the truck, level and menu code, which each add their own types.
 */
#include "games/runner/runner.h"

#include "games/runner/runner_level.h"
#include "games/runner/runner_menu.h"
#include "games/runner/runner_truck.h"

namespace truckyard {
void registerRunnerTypes(ty::Registry& r) {
    registerRunnerTruckTypes(r);
    registerRunnerLevelTypes(r);
    registerRunnerMenuTypes(r);
}
}  // namespace truckyard
