/*
 * Trades the gem for its effect: the effect is spawned at the gem's position and started, then the
 * gem is marked destroyed, which the guard reads on a later touch.
 */
#include "props/downhill_gem.h"

#include "platform/core/log.h"
#include "platform/render/particles.h"

namespace truckyard {

void DownhillGem::onTriggerEnter(ty::Collider&) {
    // Two colliders in the same step take the gem once.
    if (!effTemplate || entity().destroyMarked()) return;
    ty::Entity* fx = ty::instantiate(effTemplate, transform().position(), ty::Quaternion::identity());
    // A spawn that yields nothing ends in the same error, and the gem is taken all the same.
    if (auto* ps = fx ? fx->getComponentInChildren<ty::ParticleSystem>() : nullptr) ps->play();
    else ty::log::error("DownhillGem on '" + entity().path() + "': its effect '" + effTemplate.name() + "' has no ParticleSystem");
    ty::destroy(&entity());
}

void registerDownhillGemTypes(ty::Registry& r) {
    r.add<DownhillGem>("DownhillGem").field("effTemplate", &DownhillGem::effTemplate);
}

}  // namespace truckyard
