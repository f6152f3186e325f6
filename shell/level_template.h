#pragma once
// Which level template a level builder makes for the stored level. A stored
// value can name no template (a value from an older or damaged store, or a
// level a menu stored past the end of the list); the builder then makes
// level 1's template, so the child always has a level to play on.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace truckyard {

// The template at `stored` when the list has one there; else the one at
// `levelOneIndex` (where level 1's template sits in this game's list), with
// a log line naming the builder and the stored value. Null only when the
// list has neither.
const ty::TemplateRef* levelTemplateFor(const std::vector<ty::TemplateRef>& templates, int stored, int levelOneIndex,
                                        const ty::Component& builder);

}  // namespace truckyard
