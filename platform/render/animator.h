#pragma once
// A small animation controller: named states that play keyframed clips,
// bool parameters and triggers that move between states, and events that
// call a behaviour's method by name at a moment of a clip. Clips animate the
// entity's own transform or its children's (by path), and switch entities on
// and off.
//
//   entity Hand {
//     Animator { controller: {
//       clips: [{ name: "Tap", length: 1.2, loop: true, tracks: [
//                  { property: localPosition, keys: [(0, 0, 0, 0), (0.6, 0, -0.5, 0), (1.2, 0, 0, 0)] },
//                  { target: "Finger", property: localScale, keys: [(0, 1), (0.6, 0.8), (1.2, 1)] } ],
//                events: [{ time: 1.2, method: "KillHand" }] }],
//       parameters: [{ name: "Run", type: Bool }, { name: "Kick", type: Trigger }],
//       transitions: [{ from: "Idle", to: "Run", conditions: ["Run"] },
//                     { from: "Run", to: "Idle", conditions: ["!Run"], duration: 0.2 },
//                     { from: "Any", to: "Kick", conditions: ["Kick"] },
//                     { from: "Kick", to: "Idle", exitTime: 1 }]
//     } }
//   }
//   Animator { controller: asset("HandPointer") }   # a named controller from the library
//
// A key is (time, x, y, z) or (time, v): v stands for (v, v, v) (a uniform
// scale) and for on/off (v != 0) on an `active` track. Rotation keys are
// Euler degrees. Without a states list every clip is a state of its name;
// the first state (or defaultState) plays when the animator starts.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace ty {

enum class AnimatedProperty { LocalPosition, LocalRotation, LocalScale, Active };
enum class Interpolation { Linear, Step, Smooth };

struct Keyframe {
    float time = 0;
    Vector3 value;
};
template <>
struct Codec<Keyframe> {
    static const char* typeName() { return "key"; }
    static Value toValue(const Keyframe& k);
    static bool fromValue(const Value& v, Keyframe& out, ConvertContext& ctx, std::string& err);
};

struct AnimationTrack {
    std::string target;  // child path from the animator's entity; empty: the entity itself
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    Interpolation interpolation = Interpolation::Linear;
    // Relative keys add to the pose the target had when the animator first
    // moved it (position and rotation) or scale it: an idle bob or a pulse
    // that works wherever the entity stands.
    bool relative = false;
    std::vector<Keyframe> keys;  // in rising time
    Vector3 sample(float t) const;
};

struct AnimationEvent {
    float time = 0;
    std::string method;  // a registered method of a behaviour on the animator's entity
};

struct AnimationClip {
    std::string name;
    float length = 0;  // 0: the last key's time
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
    float duration() const;
};

struct AnimatorState {
    std::string name;
    std::string clip;  // empty: the clip of the state's name
    float speed = 1;
};

enum class ParameterType { Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Bool;
    bool value = false;  // a bool's start value
};

struct AnimatorTransition {
    std::string from;   // a state, or "Any"
    std::string to;
    // All must hold: "Name" (a bool that is true, or a trigger that is set)
    // or "!Name" (a bool that is false). Triggers are used up by the move.
    std::vector<std::string> conditions;
    float exitTime = -1;  // >= 0: only once the state's normalised time reaches it
    float duration = 0;   // seconds of blending into the new state
};

struct AnimatorController {
    std::string name;  // the library name, when it came from there
    std::vector<AnimationClip> clips;
    std::vector<AnimatorState> states;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;

    const AnimationClip* findClip(const std::string& n) const;
    // Problems a scene author should hear of (unknown clip, state or parameter).
    std::vector<std::string> check() const;
};
template <>
struct Codec<AnimatorController> {
    static const char* typeName() { return "animation controller"; }
    static Value toValue(const AnimatorController& c);
    static bool fromValue(const Value& v, AnimatorController& out, ConvertContext& ctx, std::string& err);
};

namespace render {
bool findController(const std::string& name, AnimatorController& out);
void defineController(const std::string& name, AnimatorController c);
}  // namespace render

class Animator : public Behaviour {
public:
    AnimatorController controller;
    float speed = 1;

    // Jumps to a state (layer 0 is the only layer) at a normalised time
    // (0 = its start, 0.5 = half way through its clip).
    void play(const std::string& state, int layer = 0, float normalizedTime = 0);
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);

    const std::string& currentStateName() const { return state_; }
    // Time in the current state over its clip's length: 2.5 is half way
    // through the third loop.
    float normalizedTime() const;
    bool isInTransition() const { return blendLeft_ > 0; }
    const std::vector<AnimationClip>& clips() const { return controller.clips; }
    bool hasState(const std::string& name) const;

    // Moves the animation on by dt seconds and applies the pose; the frame
    // does this after every behaviour's update.
    void advance(float dt);

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Driver and data callers (registered methods).
    void Play(std::string state) { play(state); }
    void SetTrigger(std::string name) { setTrigger(name); }

private:
    struct Param {
        std::string name;
        ParameterType type;
        bool value;
    };
    const AnimatorState* findState(const std::string& name) const;
    const AnimationClip* clipOf(const std::string& state) const;
    float stateSpeed(const std::string& state) const;
    Param* param(const std::string& name);
    const Param* param(const std::string& name) const;
    void enter(const std::string& state, float time, float blend);
    bool tryTransitions();
    void applyPose(const AnimationClip& clip, float t, float weight);
    void fireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart);
    float clipTime(const AnimationClip& clip, float t) const;

    struct Rest {
        ObjectId target;
        AnimatedProperty property;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    Rest& restOf(Entity& target, AnimatedProperty property);

    std::vector<Param> params_;
    std::vector<Rest> rests_;
    std::string state_;
    float time_ = 0;          // seconds in the current state (scaled by speed)
    bool freshStart_ = false; // events at the start time fire on the next advance
    std::string previous_;    // the state being blended out
    float previousTime_ = 0;
    float blendLeft_ = 0, blendTotal_ = 0;
    bool entered_ = false;    // a state has been entered
};

}  // namespace ty
