#include "props/random_ani_start.h"

#include "platform/core/log.h"
#include "platform/core/random.h"

namespace truckyard {

void RandomAniStart::onStart() {
    anim = entity().getComponent<ty::Animator>();
    ty::Animator* a = anim.get();
    if (!a) {
        ty::log::error("RandomAniStart on '" + entity().path() + "': no Animator on the entity");
        return;
    }
    // A copy: playing a state leaves the clips alone, but keep the loop safe.
    const std::vector<ty::AnimationClip> clips = a->clips();
    for (const ty::AnimationClip& clip : clips) {
        if (!clipString.empty() && clipString == clip.name) {
            frameLangth = clip.duration();
            float r = ty::random::range(0.0f, frameLangth);
            // A clip of no length starts at its beginning.
            a->play(clipString, 0, frameLangth > 0 ? r / frameLangth : 0.0f);
        } else {
            ty::log::info("There is no clip name or no matching clips : " + entity().name());
        }
    }
}

void registerRandomAniStartTypes(ty::Registry& r) {
    r.add<RandomAniStart>("RandomAniStart")
        .field("clipString", &RandomAniStart::clipString)
        .field("frameLangth", &RandomAniStart::frameLangth)
        .field("anim", &RandomAniStart::anim);
}

}  // namespace truckyard
