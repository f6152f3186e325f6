// The animation controller: keyframed clips, states, bool parameters,
// triggers, exit times, blending, events and the named controllers.
#include <gtest/gtest.h>

#include "platform/render/animator.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using namespace ty;

// A tutorial hand that removes itself when its animation says so.
class HandProbe : public Behaviour {
public:
    int kills = 0;
    // The clip's event finds this by the name registered in SetUp, so the entity is destroyed from
    // inside a call made by its own animator.
    void KillHand() {
        ++kills;
        ty::destroy(&entity());
    }
};

class RenderAnimatorTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Scenes name their components as text, so the types have to be in the registry before a
        // test loads one.
        render::registerTypes(Registry::instance());
        Registry::instance().add<HandProbe>("HandProbe").method("KillHand", &HandProbe::KillHand);
    }
    // Null when nothing is at the path. The tests use the result unchecked, so the load has to
    // have succeeded first.
    Animator* animator(const std::string& path) {
        Entity* e = at(path);
        return e ? e->getComponent<Animator>() : nullptr;
    }
    // No states are listed, so each clip serves as a state and the first one starts. In Idle y
    // equals the time and x is 0, in Run x starts at 5, so the position tells which state is
    // posing. Kick has only a rotation track and the other two have none, so nothing overwrites
    // the angle it leaves behind.
    static constexpr const char* kMover = R"(
entity Mob {
  Animator { controller: {
    clips: [
      { name: "Idle", length: 1, loop: true, tracks: [{ property: localPosition, keys: [(0, 0, 0, 0), (1, 0, 1, 0)] }] },
      { name: "Run", length: 0.5, loop: true, tracks: [{ property: localPosition, keys: [(0, 5, 0, 0), (0.5, 6, 0, 0)] }] },
      { name: "Kick", length: 0.5, tracks: [{ property: localRotation, keys: [(0, 0, 0, 0), (0.5, 0, 90, 0)] }] } ],
    parameters: [{ name: "Run", type: Bool }, { name: "Kick", type: Trigger }],
    transitions: [
      { from: "Idle", to: "Run", conditions: ["Run"] },
      { from: "Run", to: "Idle", conditions: ["!Run"] },
      { from: "Any", to: "Kick", conditions: ["Kick"] },
      { from: "Kick", to: "Idle", exitTime: 1 } ] } }
})";
};

TEST_F(RenderAnimatorTest, TracksSampleTheirKeys) {
    AnimationTrack t;
    // The gaps between keys differ, 1 s and then 2 s, so a sample has to be scaled by its own gap:
    // time 2 is half way from 1 to 3 and gives y = 10.
    t.keys = {{0, {0, 0, 0}}, {1, {10, 0, 0}}, {3, {10, 20, 0}}};
    // Times outside the keys hold the nearest end value, and Step keeps a key's value until the
    // next key's time is reached. Smooth fits t * t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 =
    // 0.15625 of the 10 units, or 1.5625.
    struct Case {
        Interpolation how;
        float at;
        Vector3 want;
    } cases[] = {
        {Interpolation::Linear, -1, {0, 0, 0}},  {Interpolation::Linear, 0.25f, {2.5f, 0, 0}}, {Interpolation::Linear, 2, {10, 10, 0}},
        {Interpolation::Linear, 9, {10, 20, 0}}, {Interpolation::Step, 0.99f, {0, 0, 0}},     {Interpolation::Step, 1, {10, 0, 0}},
        {Interpolation::Smooth, 0.5f, {5, 0, 0}}, {Interpolation::Smooth, 0.25f, {1.5625f, 0, 0}},
    };
    for (const Case& c : cases) {
        t.interpolation = c.how;
        EXPECT_EQ(t.sample(c.at), c.want) << static_cast<int>(c.how) << " at " << c.at;
    }
    EXPECT_EQ(AnimationTrack{}.sample(1), Vector3::zero());
}

TEST_F(RenderAnimatorTest, KeysAreWrittenAsTuples) {
    RuntimeContext ctx;
    // Four numbers are a time and a vector. Two are a time and one value spread over x, y and z,
    // which suits tracks such as active. Three fit neither form and are refused.
    struct Case {
        const char* text;
        bool ok;
        Keyframe want;
    } cases[] = {
        {"(0.5, 1, 2, 3)", true, {0.5f, {1, 2, 3}}},
        {"(1, 1.2)", true, {1, {1.2f, 1.2f, 1.2f}}},
        {"(1, 2, 3)", false, {}},
        {"[1]", false, {}},
        {"\"soon\"", false, {}},
    };
    for (const Case& c : cases) {
        Value v;
        std::string err;
        ASSERT_TRUE(data::parseValue(c.text, v, err)) << err;
        Keyframe k;
        EXPECT_EQ(Codec<Keyframe>::fromValue(v, k, ctx, err), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(k.time, c.want.time);
            EXPECT_EQ(k.value, c.want.value);
        } else {
            // The same hint is expected for a wrong count, a list that is too short and a text.
            EXPECT_NE(err.find("(time, x, y, z)"), std::string::npos) << err;
        }
    }
}

TEST_F(RenderAnimatorTest, TheFirstStatePlaysAndPosesTheEntity) {
    ASSERT_TRUE(load(kMover));
    Animator* a = animator("/Mob");
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Idle");
    // The first frame already counts as playing time: 1 + 29 = 30 frames of 1/60 s make 0.5 s.
    frames(29);  // half a second
    EXPECT_NEAR(a->normalizedTime(), 0.5, 1e-3);
    EXPECT_NEAR(at("/Mob")->transform().localPosition().y, 0.5, 1e-3);
    // 75 frames are 1.25 s. normalizedTime keeps counting through the loops, while the pose wraps
    // round to 0.25.
    frames(45);  // loops on past the end
    EXPECT_NEAR(a->normalizedTime(), 1.25, 1e-3);
    EXPECT_NEAR(at("/Mob")->transform().localPosition().y, 0.25, 1e-3);
}

TEST_F(RenderAnimatorTest, ParametersAndTriggersMoveBetweenStates) {
    ASSERT_TRUE(load(kMover));
    Animator* a = animator("/Mob");
    frames(2);
    a->setBool("Run", true);
    // The frame that takes the transition does not advance the new state. Run moves 2 units a
    // second, so one frame more would give x = 5.033 and miss the tolerance.
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Run");
    EXPECT_TRUE(a->getBool("Run"));
    EXPECT_NEAR(at("/Mob")->transform().localPosition().x, 5, 1e-3) << "the new state poses from its start";
    a->setTrigger("Kick");
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Kick");
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Kick") << "the trigger was used up; Run is still true but Kick waits for its exit time";
    // Kick has now had 1 + 30 = 31 frames, just past its 0.5 s, so its exit time of 1 is reached.
    // Two transitions are then followed without waiting a frame between them.
    frames(30);
    EXPECT_EQ(a->currentStateName(), "Run") << "Kick left at its end for Idle, and Idle for Run at once";
    a->setBool("Run", false);
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Idle");
    // The rotation key at the end of Kick stays where Kick left it.
    EXPECT_NEAR(at("/Mob")->transform().localEulerAngles().y, 90, 1e-2);

    // Nope is not declared at all, while Run is declared but as a Bool, so setTrigger has to check
    // the kind as well as the name.
    a->setBool("Nope", true);
    a->setTrigger("Run");
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("no bool parameter 'Nope'"), std::string::npos);
    EXPECT_NE(errors[1].find("no trigger 'Run'"), std::string::npos);
}

TEST_F(RenderAnimatorTest, PlayJumpsToAStateAtANormalisedTime) {
    ASSERT_TRUE(load(kMover));
    Animator* a = animator("/Mob");
    a->play("Run", 0, 0.5f);  // before the animator's first frame: it keeps this state
    EXPECT_EQ(a->currentStateName(), "Run");
    EXPECT_NEAR(a->normalizedTime(), 0.5, 1e-5);
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Idle") << "Run is false, so Run goes back to Idle";
    // A state started by play does advance in the next frame, unlike one entered by a transition.
    // Kick turns 90 degrees in 0.5 s, so one frame adds 3 degrees to the 45 at half way.
    a->play("Kick", 0, 0.5f);
    frames(1);
    EXPECT_NEAR(at("/Mob")->transform().localEulerAngles().y, 45 + 3, 0.5) << "half way, plus one frame";
    a->play("Nowhere");
    // Idle exists, so it is the layer alone that gets this call refused.
    a->play("Idle", 1);
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("no state 'Nowhere'"), std::string::npos);
    EXPECT_NE(errors[1].find("no layer 1"), std::string::npos);
}

TEST_F(RenderAnimatorTest, EventsCallTheirMethodOncePerPass) {
    ASSERT_TRUE(load(R"(
entity Hand {
  Probe { label: "hand" }
  Animator { controller: { clips: [{ name: "Tap", length: 0.5, loop: true,
      events: [{ time: 0, method: "Fire" }, { time: 0.25, method: "Fire" }] }] } }
})"));
    auto* probe = tytest::EngineTest::probe("/Hand");
    frames(1);
    EXPECT_EQ(probe->fired, 1) << "the event at the start fires on entering";
    // 14 frames in all are 0.233 s. The two that follow make 0.267 s and carry the clip over its
    // second event.
    frames(13);  // just short of 0.25 s
    EXPECT_EQ(probe->fired, 1);
    frames(2);
    EXPECT_EQ(probe->fired, 2);
    // Each loop of 0.5 s passes two events, so 60 frames add four calls to the two already
    // counted.
    frames(60);  // two more loops
    EXPECT_EQ(probe->fired, 6);
}

TEST_F(RenderAnimatorTest, TheHandRemovesItselfAtTheEndOfItsAnimation) {
    ASSERT_TRUE(load(R"(
entity Hand {
  HandProbe { }
  Animator { controller: { clips: [{ name: "Show", tracks: [
      { property: localPosition, keys: [(0, 0, 0, 0), (1, 2, 0, 0)] }],
      events: [{ time: 1, method: "KillHand" }] }] } }
}
entity Deaf { Animator { controller: { clips: [{ name: "A", length: 0.1, events: [{ time: 0.05, method: "Missing" }] }] } } })"));
    // The event sits at 1 s, on the clip's last key. 59 frames are 0.983 s and fall short of it,
    // and 61 are past it, so an event at the very end of a clip that does not loop still has to
    // fire.
    frames(59);
    ASSERT_NE(at("/Hand"), nullptr);
    frames(2);
    EXPECT_EQ(at("/Hand"), nullptr);
    auto errors = loggedErrors();
    // Deaf's clip does not loop, so its event is passed once and the frames after that add no
    // further error.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"'Missing'", "/Deaf", "no behaviour"})) << errors[0];
}

TEST_F(RenderAnimatorTest, RelativeTracksMoveFromWhereTheEntityStands) {
    ASSERT_TRUE(load(R"(
entity Coin { position: (3, 1, 7)  scale: 2  Animator { controller: asset("IdleBob") } }
entity Button { scale: 2  Animator { controller: asset("Pulse") } }
entity Panel { Animator { controller: { clips: [{ name: "Blink", length: 1, loop: true, tracks: [
    { target: "Light", property: active, interpolation: Step, keys: [(0, 1), (0.5, 0)] }] }] } }
  entity Light { } })"));
    // The bob is laid over the place where the coin stands: y goes from 1 to 1.25, while x, z and
    // the scale keep the scene's values.
    frames(61);  // half of IdleBob's 2 s
    Vector3 p = at("/Coin")->transform().localPosition();
    EXPECT_NEAR(p.x, 3, 1e-4);
    EXPECT_NEAR(p.y, 1.25, 1e-3);
    EXPECT_NEAR(p.z, 7, 1e-4);
    EXPECT_EQ(at("/Coin")->transform().localScale(), Vector3(2, 2, 2));
    EXPECT_NEAR(at("/Button")->transform().localScale().x, 2, 1e-3) << "Pulse is back to its rest after its 1 s loop";
    // 91 frames put Pulse about half way through its second loop, where the button's own scale of
    // 2 has grown to 2.3.
    frames(30);
    EXPECT_NEAR(at("/Button")->transform().localScale().x, 2.3, 1e-2);
    Entity* light = at("/Panel/Light");
    frames(1);
    // Only the change is checked, not which half of the loop is lit. 30 frames are half of the 1 s
    // loop, so the two Step keys must have swapped whatever the starting point.
    bool first = light->activeSelf();
    frames(30);
    EXPECT_NE(light->activeSelf(), first) << "half a loop later the light has switched";
}

TEST_F(RenderAnimatorTest, ControllersListTheirClipsForCallersThatStartThemAtRandom) {
    ASSERT_TRUE(load("entity Hand { Animator { controller: asset(\"HandPointerTap\") } }"));
    Animator* a = animator("/Hand");
    ASSERT_EQ(a->clips().size(), 1u);
    EXPECT_EQ(a->clips()[0].name, "Tap");
    EXPECT_FLOAT_EQ(a->clips()[0].duration(), 1.2f);
    EXPECT_TRUE(a->hasState("Tap"));
    a->play("Tap", 0, 0.5f);
    // No frame has run since play, so the new time can be read at once.
    EXPECT_NEAR(a->normalizedTime(), 0.5, 1e-6);
}

TEST_F(RenderAnimatorTest, CrossFadesBlendIntoTheNewState) {
    // Low holds y at 0 and High holds it at 10 for their whole length, so the height is ten times
    // the blend weight, wherever the two clips stand in their loops.
    ASSERT_TRUE(load(R"(
entity M { Animator { controller: {
  clips: [{ name: "Low", length: 1, loop: true, tracks: [{ property: localPosition, keys: [(0, 0, 0, 0), (1, 0, 0, 0)] }] },
          { name: "High", length: 1, loop: true, tracks: [{ property: localPosition, keys: [(0, 0, 10, 0), (1, 0, 10, 0)] }] }],
  parameters: [{ name: "Up", type: Trigger }],
  transitions: [{ from: "Low", to: "High", conditions: ["Up"], duration: 0.5 }] } } })"));
    Animator* a = animator("/M");
    frames(2);
    a->setTrigger("Up");
    frames(1);
    EXPECT_TRUE(a->isInTransition());
    frames(14);  // a quarter second into the half-second blend
    float y = at("/M")->transform().localPosition().y;
    // Half way through the blend is about 5. The wide bounds show that both states take part
    // without fixing the exact weight.
    EXPECT_GT(y, 3);
    EXPECT_LT(y, 7);
    frames(30);
    EXPECT_FALSE(a->isInTransition());
    EXPECT_NEAR(at("/M")->transform().localPosition().y, 10, 1e-4);
}

TEST_F(RenderAnimatorTest, ControllerMistakesAreReported) {
    std::string err;
    // A controller that cannot be read, for an unknown name or property, stops the load with an
    // error. One that reads well but refers to things it does not have still loads, as below, and
    // its mistakes go to the log.
    EXPECT_FALSE(load("entity A { Animator { controller: asset(\"Dance\") } }", &err, "Bad"));
    EXPECT_TRUE(tytest::hasAll(err, {"Bad.scene:1", "Animator.controller", "unknown animation controller 'Dance'"})) << err;
    EXPECT_FALSE(load("entity A { Animator { controller: { clips: [{ name: \"X\", tracks: [{ property: wobble }] }] } } }", &err, "Bad2"));
    EXPECT_NE(err.find("wobble"), std::string::npos) << err;

    ASSERT_TRUE(load(R"(
entity A { Animator { controller: {
  clips: [{ name: "Idle", length: 1 }],
  states: [{ name: "Idle" }, { name: "Walk", clip: "Walking" }],
  transitions: [{ from: "Idle", to: "Fly", conditions: ["Wings"] }, { from: "Idle", to: "Walk" }] } } })"));
    // The messages are joined into one text, so neither their order nor their number matters to
    // the check.
    std::string all;
    for (const auto& e : loggedErrors()) all += e + "\n";
    EXPECT_TRUE(tytest::hasAll(all, {"'Walking', which does not exist", "unknown state 'Fly'", "unknown parameter 'Wings'",
                                     "Idle -> Walk has neither conditions nor an exit time"}))
        << all;
}

}  // namespace
