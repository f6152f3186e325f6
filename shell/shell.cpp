/*
 * Passes the one registry to each shell module's own registration function in turn; a new module's
 * types need a call here.
 */
#include "shell/shell.h"

#include "shell/feel.h"
#include "shell/level_advance.h"
#include "shell/navigation.h"
#include "shell/progress_bar.h"
#include "shell/sound.h"

namespace truckyard {
void registerShellTypes(ty::Registry& r) {
    registerSoundTypes(r);
    registerNavigationTypes(r);
    registerLevelAdvanceTypes(r);
    registerProgressTypes(r);
    registerFeelTypes(r);
}
}  // namespace truckyard
