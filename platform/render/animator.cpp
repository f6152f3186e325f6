/*
 * Plays keyframed clips on an entity and its children, moving between named states by a table of
 * transitions. Each update calls advance, which moves the state's time on, fires the events passed
 * on the way, writes the sampled pose to the transforms and only then looks for a transition. A
 * state begins in enter, reached from onStart, play or a transition, which also notes the outgoing
 * state when a blend is wanted. onCreate has to run before parameters are set or tested, since it
 * builds the runtime copies in params_.
 */
#include "platform/render/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace ty {

// ---- clips ----------------------------------------------------------------------

Value Codec<Keyframe>::toValue(const Keyframe& k) {
    // Writes the four-number form whatever was read: a key given as (0.6, 0.8) comes back as (0.6,
    // 0.8, 0.8, 0.8).
    return Value::list({Value::fromNumber(k.time), Value::fromNumber(k.value.x), Value::fromNumber(k.value.y),
                        Value::fromNumber(k.value.z)});
}
// The numbers are gathered in a local array first, so a key that fails to parse leaves out
// untouched.
bool Codec<Keyframe>::fromValue(const Value& v, Keyframe& out, ConvertContext&, std::string& err) {
    if (v.kind == Value::Kind::List && (v.items.size() == 2 || v.items.size() == 4)) {
        double n[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < v.items.size(); ++i)
            if (!codec::number(v.items[i], n[i], err)) return false;
        out.time = static_cast<float>(n[0]);
        if (v.items.size() == 2) out.value = Vector3::one() * static_cast<float>(n[1]);
        else out.value = {static_cast<float>(n[1]), static_cast<float>(n[2]), static_cast<float>(n[3])};
        return true;
    }
    err = "expected a key (time, x, y, z) or (time, value), got " + v.toJson();
    return false;
}

// Outside the keys the nearest end value holds; a track without keys gives zero.
Vector3 AnimationTrack::sample(float t) const {
    if (keys.empty()) return Vector3::zero();
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The first key later than t. The two returns above rule out both ends, so with keys in rising
    // time the key before it exists too. For keys at 0, 0.6 and 1.2 and t = 0.9, b is the key at
    // 1.2, a the one at 0.6, and u becomes 0.5.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    if (interpolation == Interpolation::Step) return a.value;
    float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1;
    // Eases in and out, with no slope at either key: u = 0.25 becomes 0.15625, while 0.5 stays
    // 0.5.
    if (interpolation == Interpolation::Smooth) u = u * u * (3 - 2 * u);
    return lerpUnclamped(a.value, b.value, u);
}

// A set length wins even over later keys. Otherwise events count as well as keys: a last key at
// 1.0 and an event at 1.2 give 1.2. A clip with neither gives 0, so callers test before they
// divide by it.
float AnimationClip::duration() const {
    if (length > 0) return length;
    float end = 0;
    for (const auto& t : tracks)
        if (!t.keys.empty()) end = std::max(end, t.keys.back().time);
    for (const auto& e : events) end = std::max(end, e.time);
    return end;
}

const AnimationClip* AnimatorController::findClip(const std::string& n) const {
    for (const auto& c : clips)
        if (c.name == n) return &c;
    return nullptr;
}

// Only collects messages. onCreate logs them and the animator runs on, so the playing code has to
// cope with the same mistakes itself.
std::vector<std::string> AnimatorController::check() const {
    std::vector<std::string> problems;
    auto hasState = [&](const std::string& s) {
        if (states.empty()) return findClip(s) != nullptr;
        return std::any_of(states.begin(), states.end(), [&](const AnimatorState& st) { return st.name == s; });
    };
    for (const auto& s : states) {
        const std::string& clip = s.clip.empty() ? s.name : s.clip;
        if (!findClip(clip)) problems.push_back("state '" + s.name + "' plays the clip '" + clip + "', which does not exist");
    }
    // Equal times pass: two keys at 0.5 between others make a jump, and sample gives the second
    // one's value from 0.5 on.
    for (const auto& c : clips)
        for (const auto& t : c.tracks)
            for (size_t i = 1; i < t.keys.size(); ++i)
                if (t.keys[i].time < t.keys[i - 1].time) {
                    problems.push_back("clip '" + c.name + "': the keys of a track must rise in time");
                    // Leaves only the loop over keys, so a track is reported once and the next
                    // tracks are still looked at.
                    break;
                }
    for (const auto& t : transitions) {
        if (t.from != "Any" && !hasState(t.from)) problems.push_back("a transition comes from the unknown state '" + t.from + "'");
        if (!hasState(t.to)) problems.push_back("a transition goes to the unknown state '" + t.to + "'");
        // tryTransitions skips such a transition, so it could not be taken.
        if (t.conditions.empty() && t.exitTime < 0)
            problems.push_back("the transition " + t.from + " -> " + t.to + " has neither conditions nor an exit time");
        for (const auto& cond : t.conditions) {
            std::string name = !cond.empty() && cond[0] == '!' ? cond.substr(1) : cond;
            if (std::none_of(parameters.begin(), parameters.end(), [&](const AnimatorParameter& p) { return p.name == name; }))
                problems.push_back("the transition " + t.from + " -> " + t.to + " reads the unknown parameter '" + name + "'");
        }
    }
    if (!defaultState.empty() && !hasState(defaultState)) problems.push_back("the default state '" + defaultState + "' does not exist");
    return problems;
}

// ---- animator -------------------------------------------------------------------

void Animator::onCreate() {
    params_.clear();
    // Only a bool takes its start value; a trigger begins unset whatever the controller says.
    // Parameters added to the controller after this have no runtime copy.
    for (const auto& p : controller.parameters) params_.push_back({p.name, p.type, p.type == ParameterType::Bool && p.value});
    for (const auto& problem : controller.check()) log::error("Animator on '" + entity().path() + "': " + problem);
}

// Also called by advance while no state has been entered. The guard keeps a state chosen by an
// earlier play from being replaced by the default one.
void Animator::onStart() {
    if (entered_) return;
    std::string first = controller.defaultState;
    if (first.empty()) {
        if (!controller.states.empty()) first = controller.states.front().name;
        else if (!controller.clips.empty()) first = controller.clips.front().name;
    }
    if (!first.empty()) enter(first, 0, 0);
}

void Animator::onUpdate() { advance(time::deltaTime()); }

const AnimatorState* Animator::findState(const std::string& name) const {
    for (const auto& s : controller.states)
        if (s.name == name) return &s;
    return nullptr;
}
bool Animator::hasState(const std::string& name) const {
    return controller.states.empty() ? controller.findClip(name) != nullptr : findState(name) != nullptr;
}
// Null for an unknown state or a missing clip. The pointer leads into controller.clips, so it must
// not be kept across a change to that list.
const AnimationClip* Animator::clipOf(const std::string& state) const {
    if (controller.states.empty()) return controller.findClip(state);
    const AnimatorState* s = findState(state);
    if (!s) return nullptr;
    return controller.findClip(s->clip.empty() ? s->name : s->clip);
}
float Animator::stateSpeed(const std::string& state) const {
    const AnimatorState* s = findState(state);
    return s ? s->speed : 1.0f;
}

Animator::Param* Animator::param(const std::string& name) {
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}
const Animator::Param* Animator::param(const std::string& name) const {
    for (const auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

// A bad layer or state is logged and the current state plays on. Naming the state already playing
// restarts it.
void Animator::play(const std::string& state, int layer, float normalizedTime) {
    if (layer != 0) {
        log::error("Animator on '" + entity().path() + "': there is no layer " + std::to_string(layer) + " (only layer 0)");
        return;
    }
    const AnimationClip* clip = clipOf(state);
    if (!hasState(state) || !clip) {
        log::error("Animator on '" + entity().path() + "': no state '" + state + "'");
        return;
    }
    // Fraction to seconds: 0.5 of a 1.2 second clip starts at 0.6. No blend, so the switch is
    // immediate.
    enter(state, normalizedTime * clip->duration(), 0);
}

void Animator::setBool(const std::string& name, bool value) {
    Param* p = param(name);
    if (!p || p->type != ParameterType::Bool) {
        log::error("Animator on '" + entity().path() + "': no bool parameter '" + name + "'");
        return;
    }
    p->value = value;
}
bool Animator::getBool(const std::string& name) const {
    const Param* p = param(name);
    return p && p->type == ParameterType::Bool && p->value;
}
void Animator::setTrigger(const std::string& name) {
    Param* p = param(name);
    if (!p || p->type != ParameterType::Trigger) {
        log::error("Animator on '" + entity().path() + "': no trigger '" + name + "'");
        return;
    }
    // Stays set until a transition that names it is taken or resetTrigger clears it, so a trigger
    // set too early waits for its state.
    p->value = true;
}
void Animator::resetTrigger(const std::string& name) {
    if (Param* p = param(name); p && p->type == ParameterType::Trigger) p->value = false;
}

// Time is not wrapped here, so a looping clip counts on past 1. A clip without duration stays at
// 0, which means an exit time above 0 is not reached in it.
float Animator::normalizedTime() const {
    const AnimationClip* clip = clipOf(state_);
    float d = clip ? clip->duration() : 0;
    return d > 0 ? time_ / d : 0;
}

// Blending needs a state that is already playing a clip; otherwise the change is immediate.
// Entering during a blend drops the older outgoing state and blends from the current one.
void Animator::enter(const std::string& state, float time, float blend) {
    if (blend > 0 && entered_ && clipOf(state_)) {
        previous_ = state_;
        previousTime_ = time_;
        blendLeft_ = blendTotal_ = blend;
    } else {
        blendLeft_ = blendTotal_ = 0;
    }
    state_ = state;
    time_ = time;
    // Event windows leave out their start, so without this mark an event at the very time of entry
    // would be missed.
    freshStart_ = true;
    entered_ = true;
}

// List order is priority: the first transition that holds is taken, and at most one per call.
bool Animator::tryTransitions() {
    for (const auto& t : controller.transitions) {
        const bool fromAny = t.from == "Any";
        if (!fromAny && t.from != state_) continue;
        if (t.conditions.empty() && t.exitTime < 0) continue;
        if (t.exitTime >= 0 && normalizedTime() < t.exitTime) continue;
        bool ok = true, usesTrigger = false;
        for (const auto& cond : t.conditions) {
            bool negated = !cond.empty() && cond[0] == '!';
            const Param* p = param(negated ? cond.substr(1) : cond);
            if (!p) {
                // An unknown parameter blocks the transition, negated or not.
                ok = false;
                break;
            }
            if (p->type == ParameterType::Trigger) {
                usesTrigger = true;
                // A trigger counts only when set and named without the "!".
                ok = ok && !negated && p->value;
            } else {
                // A plain name needs true and a negated one false: for "!Run" with Run false,
                // false != true holds.
                ok = ok && p->value != negated;
            }
        }
        if (!ok) continue;
        // From any state into the one playing only when a trigger asks again.
        if (fromAny && t.to == state_ && !usesTrigger) continue;
        // Triggers are cleared only here, once the transition is certain, so one that fails on
        // another condition leaves them set.
        for (const auto& cond : t.conditions)
            if (Param* p = param(cond); p && p->type == ParameterType::Trigger) p->value = false;
        enter(t.to, 0, t.duration);
        return true;
    }
    return false;
}

// A looping clip wraps, so 2.5 seconds into a 1.2 second clip is about 0.1; others hold their end
// pose.
float Animator::clipTime(const AnimationClip& clip, float t) const {
    float d = clip.duration();
    if (d <= 0) return 0;
    if (clip.loop) return mathf::repeat(t, d);
    return std::clamp(t, 0.0f, d);
}

// Fires events later than from and up to and including to, so an event on the border of two steps
// fires in just one. inclusiveStart adds those exactly at from. A step backwards fires nothing.
void Animator::fireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart) {
    if (clip.events.empty() || to < from) return;
    float d = clip.duration();
    struct Due {
        float at;
        const AnimationEvent* event;
    };
    std::vector<Due> due;
    for (const auto& e : clip.events) {
        if (!clip.loop || d <= 0) {
            if ((e.time > from || (inclusiveStart && e.time >= from)) && e.time <= to) due.push_back({e.time, &e});
            continue;
        }
        // Every loop of the clip that [from, to] touches.
        for (float base = std::floor(from / d) * d; base <= to; base += d) {
            // A long step can fire one event several times: with a 1.2 second clip, an event at
            // 0.3 and a step from 1.1 to 3.0, it is due at 1.5 and 2.7.
            float at = base + e.time;
            if ((at > from || (inclusiveStart && at >= from)) && at <= to) due.push_back({at, &e});
        }
    }
    // Events may be listed in any order, so they are put in time order before the first call;
    // those due together keep their listed order.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    for (const Due& d2 : due) {
        bool handled = false;
        // Every behaviour of the entity with the method hears the event.
        for (size_t i = 0; i < entity().components().size(); ++i) {
            // Looked up by index each time round, so a component added by the called method cannot
            // leave a stale iterator behind.
            Component* c = entity().components()[i].get();
            const ClassInfo* cls = c->classInfo();
            if (!cls || c->destroyMarked() || !Registry::instance().findMethod(cls, d2.event->method)) continue;
            std::string err;
            RuntimeContext ctx;
            if (!invokeMethod(*c, d2.event->method, nullptr, ctx, err))
                log::error("Animation event of '" + entity().path() + "': " + err);
            // Set even when the call failed, so that failure is not reported a second time as a
            // missing method.
            handled = true;
        }
        if (!handled)
            log::error("Animation event '" + d2.event->method + "' of clip '" + clip.name + "' on '" + entity().path() +
                       "' has no behaviour with that method");
    }
}

// The pose is captured once per target and property and then kept. Reading the live transform each
// frame would add relative keys to an already moved pose, and the target would drift. The
// reference lasts only until the next new entry.
Animator::Rest& Animator::restOf(Entity& target, AnimatedProperty property) {
    for (Rest& r : rests_)
        if (r.target == target.id() && r.property == property) return r;
    Transform& t = target.transform();
    rests_.push_back({target.id(), property, t.localPosition(), t.localRotation(), t.localScale()});
    return rests_.back();
}

// Full weight overwrites the transform; a smaller one mixes with what it holds now, so the
// outgoing clip must be applied first. Tracks whose target is not found are skipped silently.
void Animator::applyPose(const AnimationClip& clip, float t, float weight) {
    float ct = clipTime(clip, t);
    for (const auto& track : clip.tracks) {
        Entity* target = track.target.empty() ? &entity() : entity().findChild(track.target);
        if (!target || track.keys.empty()) continue;
        Transform& tr = target->transform();
        Vector3 v = track.sample(ct);
        const Rest* rest = track.relative && track.property != AnimatedProperty::Active ? &restOf(*target, track.property) : nullptr;
        switch (track.property) {
            case AnimatedProperty::LocalPosition:
                if (rest) v = rest->position + v;
                tr.setLocalPosition(weight >= 1 ? v : lerp(tr.localPosition(), v, weight));
                break;
            case AnimatedProperty::LocalRotation: {
                Quaternion q = Quaternion::euler(v);
                if (rest) q = rest->rotation * q;
                tr.setLocalRotation(weight >= 1 ? q : slerp(tr.localRotation(), q, weight));
                break;
            }
            case AnimatedProperty::LocalScale:
                if (rest) v = scale(rest->scale, v);
                tr.setLocalScale(weight >= 1 ? v : lerp(tr.localScale(), v, weight));
                break;
            case AnimatedProperty::Active: {
                bool on = v.x != 0;
                // On and off cannot be mixed, so the incoming clip takes over at half weight: in a
                // 0.2 second blend, with about 0.1 left.
                if (weight >= 0.5f && target->activeSelf() != on) target->setActive(on);
                break;
            }
        }
    }
}

void Animator::advance(float dt) {
    if (!entered_) onStart();
    const AnimationClip* clip = clipOf(state_);
    if (!clip) return;
    float step = dt * speed;
    float before = time_;
    time_ += step * stateSpeed(state_);
    if (blendLeft_ > 0) {
        previousTime_ += step * stateSpeed(previous_);
        // Counted in plain dt, so a blend lasts its set seconds whatever the animator's speed.
        blendLeft_ = std::max(0.0f, blendLeft_ - dt);
    }
    bool fresh = freshStart_;
    // Cleared before the events fire: a method they call may use play, and enter's new mark must
    // survive.
    freshStart_ = false;
    fireEvents(*clip, before, time_, fresh);
    // An event's method may have switched the entity off or destroyed it, so no pose is written
    // then.
    if (!entity().activeInHierarchy() || destroyMarked()) return;
    // The pose of this moment first, so a state left at its end shows its
    // last key; then the state a transition enters, from its start.
    const AnimationClip* prev = blendLeft_ > 0 ? clipOf(previous_) : nullptr;
    if (prev) {
        applyPose(*prev, previousTime_, 1);
        // With 0.05 of a 0.2 second blend left, the new clip weighs 0.75 over the old pose.
        applyPose(*clip, time_, 1 - blendLeft_ / blendTotal_);
    } else {
        applyPose(*clip, time_, 1);
    }
    // With a blend, the next advance starts the mixing. An immediate change is posed now, so the
    // old state's pose does not stay for another frame.
    if (tryTransitions() && blendLeft_ <= 0)
        if (const AnimationClip* next = clipOf(state_)) applyPose(*next, time_, 1);
}

}  // namespace ty
