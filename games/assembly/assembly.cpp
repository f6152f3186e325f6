/*
 * Gathers the registration of the five groups of truck-assembly behaviours into one call, so that
 * a caller holding the registry need not know the separate headers.
 */
#include "games/assembly/assembly.h"

#include "games/assembly/assembly_hint.h"
#include "games/assembly/assembly_level.h"
#include "games/assembly/assembly_menu.h"
#include "games/assembly/assembly_part.h"
#include "games/assembly/assembly_picture.h"

namespace truckyard {

void registerAssemblyTypes(ty::Registry& r) {
    registerAssemblyPartTypes(r);
    registerAssemblyLevelTypes(r);
    registerAssemblyMenuTypes(r);
    registerAssemblyPictureTypes(r);
    registerAssemblyHintTypes(r);
}

}  // namespace truckyard
