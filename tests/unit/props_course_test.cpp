// The obstacle course's props: bouncers, falling platforms, kill zones,
// pendulums, rotators, gems, the animation randomiser and the axis mover.
#include <cmath>

#include "platform/render/particles.h"
#include "props/bounce.h"
#include "props/downhill_gem.h"
#include "props/fall_plat.h"
#include "props/pendulum.h"
#include "props/random_ani_start.h"
#include "props/rotators.h"
#include "props_support.h"

namespace {

using namespace ty;
using propstest::kPlayerOnFloor;
using truckyard::Bounce;
using truckyard::FallPlat;
using truckyard::Pendulum;

// Holds what the course tests share. They mostly load a small scene from text, advance it with
// steps(), frames() or seconds(), and then read components back by entity path. The virtual axes
// and the fixed time step are set outside the scene text, so a test that changes one puts it back
// itself before it ends.
class PropsCourse : public propstest::PropsTest {
protected:
    // Looks the controller up on every call instead of caching it, because some tests load a new
    // scene for each case and a kept pointer would belong to the previous one.
    static CharacterController* hero() { return get<CharacterController>("/Hero"); }
};

// ---- Bounce ----

TEST_F(PropsCourse, ABouncerThrowsThePlayerAwayAndStunsIt) {
    // The first row sets no fields, so it pins the component's defaults: force 10 and a stun of
    // half a second.
    struct Case {
        const char* fields;
        float speed, stun;
    } cases[] = {{"", 10, 0.5f}, {"force: 4, stunTime: 1.5", 4, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The player falls onto a pad: the pad's normal points down at it.
        scene(std::string(R"(
entity Pad { position: (0, -0.5, 0) BoxCollider { size: (6, 1, 6) } Bounce { )") + c.fields + " } }" +
              propstest::hero("(0, 0.3, 0)"));
        // Stepping stops on the very step the stun begins, since the remaining stun time and the
        // launch velocity are compared almost exactly below. The guard ends the loop after at most
        // 100 passes if the player never touches the pad.
        int guard = 0;
        while (!hero()->stunned() && ++guard < 100) steps(1);
        ASSERT_TRUE(hero()->stunned());
        Bounce* pad = get<Bounce>("/Pad");
        // The direction runs from the player into the pad and the throw goes the opposite way: (0,
        // -1, 0) with force 10 gives an upward speed of 10.
        EXPECT_NEAR(pad->hitDir.y, -1, 1e-3f);
        EXPECT_NEAR(hero()->stunLeft, c.stun, 1e-4f);
        Vector3 v = body("/Hero")->velocity();
        EXPECT_NEAR(v.y, c.speed, 1e-3f);
        EXPECT_NEAR(v.x, 0, 1e-3f);
    }
}

// The bumper's near face is at x = 3 - 0.5 = 2.5. The player walks into it along +x, so the hit
// direction is +x and force 8 sends it back at about -8.
TEST_F(PropsCourse, ABouncerPushesSidewaysAwayFromItsSide) {
    scene(std::string(kPlayerOnFloor) + R"(
entity Bumper { position: (3, 1, 0) BoxCollider { size: (1, 2, 4) } Bounce { force: 8 } }
)");
    input::setVirtualAxis("Horizontal", 1);
    int guard = 0;
    while (!hero()->stunned() && ++guard < 200) steps(1);
    // Released before the ASSERT below, which would leave the test at once on failure with the
    // axis still held.
    input::setVirtualAxis("Horizontal", 0);
    ASSERT_TRUE(hero()->stunned());
    EXPECT_NEAR(get<Bounce>("/Bumper")->hitDir.x, 1, 1e-3f);
    EXPECT_NEAR(body("/Hero")->velocity().x, -8, 0.2f);
}

// The crate has no Player tag and must come to rest on the pad. The stray has the tag but no
// controller, so it gets past the tag check and ends in an error.
TEST_F(PropsCourse, ABouncerIgnoresAnythingButThePlayer) {
    scene(R"(
entity Pad { position: (0, -0.5, 0) BoxCollider { size: (6, 1, 6) } Bounce { } }
entity Crate { position: (0, 1, 0) Rigidbody { } BoxCollider { } }
entity Stray { tag: "Player" position: (2, 1, 0) Rigidbody { } SphereCollider { } }
)");
    seconds(1);
    EXPECT_NEAR(body("/Crate")->velocity().y, 0, 0.05f);
    // A "Player" without a controller: said once per touch, with both paths.
    auto errors = loggedErrors();
    // The stray has the rest of the second to lie on the pad, so a single entry shows that lasting
    // contact does not log again.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Bounce on '/Pad': the player '/Stray' has no CharacterController");
}

// ---- FallPlat and KillZone ----

const std::string kPlatform = R"(
entity Plat {
  position: (0, 3, 0)
  BoxCollider { size: (4, 0.5, 4), center: (0, -0.25, 0) }
  BoxCollider { isTrigger: true, size: (4, 0.6, 4), center: (0, 0.3, 0) }
  FallPlat { }
}
)" + propstest::hero("(0, 3.1, 0)");

// The solid box tops out at y = 3 and the trigger fills the space from 3 to 3.6, so a hero
// starting at 3.1 is inside the trigger while it lands. Falling here means that the platform
// entity disappears from the scene, which is what the second loop waits for.
TEST_F(PropsCourse, APlatformFallsItsTimeAfterThePlayerStepsOn) {
    for (float fallTime : {0.5f, 1.2f}) {
        SCOPED_TRACE(fallTime);
        scene(kPlatform);
        get<FallPlat>("/Plat")->fallTime = fallTime;
        int guard = 0;
        while (get<FallPlat>("/Plat")->falling == 0 && ++guard < 50) steps(1);
        ASSERT_EQ(get<FallPlat>("/Plat")->falling, 1);
        double entered = time::sinceStart();
        while (at("/Plat") && time::sinceStart() < entered + 5) steps(1);
        // The tolerance is one fixed step of 0.02 s plus a little rounding, because the removal
        // can only be noticed between steps.
        EXPECT_NEAR(time::sinceStart() - entered, fallTime, 0.021);
        // The player falls with it.
        seconds(0.3f);
        // The platform's top was at y = 3, so anything under 2.9 means the hero has lost its
        // support.
        EXPECT_LT(at("/Hero")->transform().position().y, 2.9f);
    }
}

// Both bodies are named Hero so that the shared code can address them. One has the Player tag but
// never reaches the trigger, the other enters the trigger without the tag; neither may start the
// fall.
TEST_F(PropsCourse, APlatformNeverFallsOnACollisionOrForOthers) {
    struct Case {
        const char* name;
        const char* hero;
    } cases[] = {
        // The player bumps it from below: a collision, no trigger entry.
        {"from below", R"(entity Hero { tag: "Player" position: (0, 0.4, 0)
           Rigidbody { useGravity: false, constraints: FreezeRotation }
           CapsuleCollider { radius: 0.5, height: 2, center: (0, 1, 0) } })"},
        // A crate lands on it and stays in its trigger.
        {"a crate", R"(entity Hero { position: (0, 3.3, 0) Rigidbody { } BoxCollider { } })"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene(std::string(R"(
entity Plat {
  position: (0, 3, 0)
  BoxCollider { size: (4, 0.5, 4), center: (0, -0.25, 0) }
  BoxCollider { isTrigger: true, size: (4, 0.6, 4), center: (0, 0.3, 0) }
  FallPlat { }
  Hearing { }
}
)") + c.hero);
        // The capsule reaches from y = 0.4 to 2.4 and the solid box starts at 2.5, so at speed 3
        // the gap of 0.1 closes within two steps. The box then keeps the capsule out of the
        // trigger above it.
        if (std::string(c.name) == "from below") body("/Hero")->setVelocity({0, 3, 0});
        seconds(2);
        // This has to be an ASSERT: a platform that fell would be gone, and the next line reads a
        // component from it.
        ASSERT_NE(at("/Plat"), nullptr);
        EXPECT_EQ(get<FallPlat>("/Plat")->falling, 0);
        // Proves that the body really touched the platform; otherwise a miss would also leave the
        // falling count at 0.
        EXPECT_GE(get<phystest::Hearing>("/Plat")->collisions, 1);
    }
}

// Walking right for a second takes the player through the flag's trigger, which registers the
// checkpoint. The later drop starts 9 units above the pool's top at y = -19, so two seconds are
// enough to fall in and be returned.
TEST_F(PropsCourse, AKillZoneSendsThePlayerBackToItsCheckpoint) {
    scene(std::string(kPlayerOnFloor) + R"(
entity Flag { position: (3, 1, 0) BoxCollider { isTrigger: true, size: (1, 4, 4) } CharacterCheckpoint { } }
entity Pool { position: (10, -20, 0) BoxCollider { isTrigger: true, size: (10, 2, 10) } KillZone { } }
entity Crate { position: (10, -15, 0) Rigidbody { } BoxCollider { } }
)");
    input::setVirtualAxis("Horizontal", 1);
    seconds(1);
    input::setVirtualAxis("Horizontal", 0);
    ASSERT_EQ(hero()->checkpointsPassed, 1);
    // Dropped over the pool, it comes back to the flag.
    body("/Hero")->setPosition({10, -10, 0});
    seconds(2);
    EXPECT_EQ(hero()->returns, 1);
    Vector3 p = at("/Hero")->transform().position();
    // The player comes back to the flag's own x, not to the trigger's edge at 2.5 where it first
    // touched it.
    EXPECT_NEAR(p.x, 3, 0.05f);
    EXPECT_GT(p.y, -0.1f);
    // A crate falls into the pool and stays there.
    EXPECT_LT(at("/Crate")->transform().position().y, -18);
}

// ---- Pendulum ----

TEST_F(PropsCourse, APendulumSwingsBetweenItsLimitsOnceIn2PiSeconds) {
    // Used without a scene, since angleAt() works from the time passed in and the fields alone.
    Pendulum p;
    // Speed does not change the period: with a zero draw both speeds give the same 75 sin(t). It
    // only scales the phase shift, so a draw of 0.5 at speed 4 shifts by 2 radians and the angle
    // at time 0 is about 68.2.
    for (float speed : {1.5f, 4.0f}) {
        p.speed = speed;
        p.random = 0;
        for (double t : {0.0, 0.7, 2.0}) {
            EXPECT_NEAR(p.angleAt(t + 2 * M_PI), p.angleAt(t), 1e-3f);
            EXPECT_NEAR(p.angleAt(t), 75 * std::sin(t), 1e-3f);
        }
        EXPECT_NEAR(p.angleAt(M_PI / 2), 75, 1e-4f);
        EXPECT_NEAR(p.angleAt(3 * M_PI / 2), -75, 1e-4f);
        // The random draw shifts the phase by random x speed radians.
        p.random = 0.5f;
        EXPECT_NEAR(p.angleAt(0), 75 * std::sin(0.5 * speed), 1e-3f);
    }
}

// A and B differ in speed and limit but share the phase, as their draw stays 0. C and D each draw
// their own value from 0 to 1.
TEST_F(PropsCourse, PendulumsWithoutARandomStartSwingInStep) {
    scene(R"(
entity A { Pendulum { } }
entity B { Pendulum { speed: 9, limit: 30 } }
entity C { Pendulum { randomStart: true } }
entity D { Pendulum { randomStart: true } }
)");
    frames(50);
    float t = static_cast<float>(time::sinceStart());
    // The Euler angle is read back as 0 to 360, so the expected value is wrapped the same way: -20
    // becomes 340. The line below uses deltaAngle() to get a signed angle instead.
    EXPECT_NEAR(at("/A")->transform().localEulerAngles().z, std::fmod(360 + 75 * std::sin(t), 360.0f), 1e-2f);
    EXPECT_NEAR(mathf::deltaAngle(0, at("/B")->transform().localEulerAngles().z), 30 * std::sin(t), 1e-2f);
    float c = get<Pendulum>("/C")->random, d = get<Pendulum>("/D")->random;
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 1);
    EXPECT_NE(c, d);
    EXPECT_EQ(get<Pendulum>("/A")->random, 0);
}

// ---- rotators ----

TEST_F(PropsCourse, ARotatorTurnsByFrameTimeAndAStepRotatorByStep) {
    // Rotator covers the same angle at 60 or 20 frames a second. StepRotator adds its value once
    // per fixed step: 2 degrees at 0.02 s is 50 steps and 100 degrees, at 0.01 s it is 100 steps
    // and 200 degrees.
    struct Case {
        const char* what;
        float frameTime, step;
        float degreesInOneSecond;
    } cases[] = {
        {"Rotator { }", 1.0f / 60, 0.02f, 300},
        {"Rotator { }", 1.0f / 20, 0.02f, 300},
        {"Rotator { speed: 0.5 }", 1.0f / 60, 0.02f, 50},
        {"StepRotator { rotationSpeed: (0, 0, 2) }", 1.0f / 60, 0.02f, 100},
        {"StepRotator { rotationSpeed: (0, 0, 2) }", 1.0f / 60, 0.01f, 200},  // twice the steps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.frameTime) + " " + std::to_string(c.step));
        time::setFixedDeltaTime(c.step);
        scene(std::string("entity Spin { ") + c.what + " }");
        int n = static_cast<int>(std::lround(1 / c.frameTime));
        // 0.25 s at a time, so the angle stays below one turn.
        float total = 0, last = 0;
        for (int quarter = 0; quarter < 4; ++quarter) {
            frames(n / 4, c.frameTime);
            float z = at("/Spin")->transform().localEulerAngles().z;
            // Adding 360 before the fmod keeps the difference positive when the angle passes zero:
            // from 350 to 65 counts as 75. This holds only while a quarter turns less than 360
            // degrees.
            total += std::fmod(z - last + 360, 360.0f);
            last = z;
        }
        // Within a step: the first frame may take a step more or less.
        EXPECT_NEAR(total, c.degreesInOneSecond, 2.5f);
    }
    // The step length outlives the scene, so it is restored for later tests. The check in the loop
    // is an EXPECT, so a failure there still gets here.
    time::setFixedDeltaTime(0.02f);
}

// ---- DownhillGem ----

TEST_F(PropsCourse, AnyColliderTakesAGemAndLeavesItsSparkle) {
    // With playOnAwake off, the isPlaying() check below can only pass if taking the gem starts the
    // effect.
    addTemplate("Sparkle", R"(entity Sparkle { ParticleSystem { playOnAwake: false, bursts: [{ minCount: 5, maxCount: 5 }] } })");
    scene(R"(
entity Gem { position: (0, 1, 0) SphereCollider { isTrigger: true, radius: 0.5 } DownhillGem { effTemplate: template("Sparkle") } }
entity Bare { position: (5, 1, 0) SphereCollider { isTrigger: true, radius: 0.5 } DownhillGem { } }
entity Ball { position: (0, 3, 0) Rigidbody { } SphereCollider { radius: 0.3 } }
entity Ball2 { position: (5, 3, 0) Rigidbody { } SphereCollider { radius: 0.3 } }
)");
    seconds(1);
    EXPECT_EQ(at("/Gem"), nullptr);
    Entity* fx = at("/Sparkle");
    ASSERT_NE(fx, nullptr);
    // The sparkle belongs where the gem was, not where the ball is by now.
    EXPECT_NEAR(distance(fx->transform().position(), {0, 1, 0}), 0, 1e-4f);
    EXPECT_TRUE(fx->getComponent<ParticleSystem>()->isPlaying());
    // A gem without an effect stays.
    EXPECT_NE(at("/Bare"), nullptr);
}

// ---- RandomAniStart ----

TEST_F(PropsCourse, RandomAniStartStartsTheNamedClipAtARandomPoint) {
    const char* const kAnimated = R"(
entity Flower {
  Animator { controller: { clips: [{ name: "Grow", length: 1, tracks: [{ property: localScale, keys: [(0, 1), (1, 2)] }] },
                                   { name: "Sway", length: 2, loop: true, tracks: [{ property: localPosition, keys: [(0, 0, 0, 0), (2, 1, 0, 0)] }] },
                                   { name: "Wilt", length: 1, tracks: [{ property: localScale, keys: [(0, 1), (1, 0.5)] }] }] } }
  RandomAniStart { clipString: "%s" }
}
)";
    // One line is logged for each clip that does not match, not one per flower: "Sway" skips Grow
    // and Wilt and gives 2, while "Bloom" matches none of the three. Without a match the animator
    // stays in its first clip, Grow, and the recorded length stays 0.
    struct Case {
        const char* clip;
        int lines;
        const char* state;
    } cases[] = {{"Sway", 2, "Sway"}, {"", 3, "Grow"}, {"Bloom", 3, "Grow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        std::string text = kAnimated;
        text.replace(text.find("%s"), 2, c.clip);
        scene(text);
        frames(1);
        auto lines = log::take();
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
        for (auto& l : lines) EXPECT_EQ(l.text, "There is no clip name or no matching clips : Flower");
        auto* a = get<Animator>("/Flower");
        EXPECT_EQ(a->currentStateName(), c.state);
        auto* r = get<truckyard::RandomAniStart>("/Flower");
        if (std::string(c.clip) == "Sway") EXPECT_EQ(r->frameLangth, 2);
        else EXPECT_EQ(r->frameLangth, 0);
    }
    // The start point is drawn: two flowers start at different points.
    scene(R"(
entity F1 { Animator { controller: { clips: [{ name: "Sway", length: 2, loop: true, tracks: [{ property: localPosition, keys: [(0, 0, 0, 0), (2, 1, 0, 0)] }] }] } }
            RandomAniStart { clipString: "Sway" } }
entity F2 { Animator { controller: { clips: [{ name: "Sway", length: 2, loop: true, tracks: [{ property: localPosition, keys: [(0, 0, 0, 0), (2, 1, 0, 0)] }] }] } }
            RandomAniStart { clipString: "Sway" } }
)");
    frames(1);
    // Both flowers play the same clip and have run for the same single frame, so only the random
    // start can set them apart.
    EXPECT_NE(get<Animator>("/F1")->normalizedTime(), get<Animator>("/F2")->normalizedTime());
    EXPECT_TRUE(log::take().empty());
}

// A missing Animator is logged as an error with the entity's path, unlike the clip message above,
// which carries only its name.
TEST_F(PropsCourse, RandomAniStartWithoutAnAnimatorSaysWhere) {
    scene(R"(entity Plain { RandomAniStart { clipString: "Sway" } })");
    frames(1);
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "RandomAniStart on '/Plain': no Animator on the entity");
}

// ---- Player ----

TEST_F(PropsCourse, PlayerWalksInWorldAxesWhateverItsRotation) {
    // The entity is tilted on purpose: movement along its own axes would change y and mix x with
    // z.
    scene(R"(entity Walker { position: (1, 2, 3) rotation: (30, 90, 10) Player { speed: 4 } })");
    input::setVirtualAxis("Horizontal", 1);
    input::setVirtualAxis("Vertical", -0.5f);
    frames(60);
    input::setVirtualAxis("Horizontal", 0);
    input::setVirtualAxis("Vertical", 0);
    Vector3 p = at("/Walker")->transform().position();
    // The 60 frames make up one second, so each axis moves by input times speed: 1 x 4 and -0.5 x
    // 4. The diagonal input is not scaled down to unit length.
    EXPECT_NEAR(p.x, 1 + 4, 1e-3f);
    EXPECT_NEAR(p.y, 2, 1e-6f);
    EXPECT_NEAR(p.z, 3 - 2, 1e-3f);
}

}  // namespace
