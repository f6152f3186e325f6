/*
 * Looks up a level template by list position, the stored one first and level 1's second, and hands
 * back a pointer into the caller's vector, which holds only while that vector is unchanged.
 */
#include "shell/level_template.h"

#include <string>

#include "platform/core/log.h"

namespace truckyard {

namespace {
const ty::TemplateRef* at(const std::vector<ty::TemplateRef>& templates, int i) {
    // The bounds tests run before the element is read: with 3 templates, -1 and 3 both give null,
    // as does an empty reference at 1.
    if (i < 0 || i >= static_cast<int>(templates.size()) || !templates[static_cast<size_t>(i)]) return nullptr;
    return &templates[static_cast<size_t>(i)];
}
}  // namespace

const ty::TemplateRef* levelTemplateFor(const std::vector<ty::TemplateRef>& templates, int stored, int levelOneIndex,
                                        const ty::Component& builder) {
    if (const ty::TemplateRef* t = at(templates, stored)) return t;
    const ty::TemplateRef* first = at(templates, levelOneIndex);
    ty::log::warning(builder.className() + " on '" + builder.entity().path() + "': no level template for the stored level " +
                     std::to_string(stored) + " (" + std::to_string(templates.size()) + " templates); " +
                     (first ? "building level 1's" : "level 1 has none either"));
    return first;
}

}  // namespace truckyard
