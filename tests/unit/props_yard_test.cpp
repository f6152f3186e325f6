// The play yard's props: thrown balls, toy robots, portals, the child's
// shooter and its animation switch.
#include "platform/render/animator.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "props/animation_controller.h"
#include "props/bullet.h"
#include "props/mob.h"
#include "props/potal.h"
#include "props/shooter.h"
#include "props_support.h"

namespace {

using namespace ty;
using truckyard::Bullet;
using truckyard::Mob;
using truckyard::Potal;
using truckyard::Shooter;

// Fixture for the yard tests. It adds two templates that the scene texts below name: Pop, a burst
// of exactly three particles, and Ball, a gravity-free body whose Bullet leaves a Pop behind.
// Tests then build a scene, set component fields directly, and move time on with frames, steps or
// seconds before reading the result.
class PropsYard : public propstest::PropsTest {
protected:
    // The base goes first because it registers the component types that these template texts name.
    // Pop is added before Ball, whose Bullet refers to it.
    void SetUp() override {
        propstest::PropsTest::SetUp();
        addTemplate("Pop", R"(entity Pop { ParticleSystem { bursts: [{ minCount: 3, maxCount: 3 }] } })");
        addTemplate("Ball", R"(entity Ball { Rigidbody { useGravity: false } SphereCollider { radius: 0.2 } Bullet { exp: template("Pop") } })");
    }
    // The entity must exist, since the lookup is dereferenced unchecked. A test that expects
    // something to be gone or newly made checks at() first.
    static Vector3 where(std::string_view path) { return at(path)->transform().position(); }
};

// ---- Bullet ----

TEST_F(PropsYard, ASelfMovingBulletTakesItsDirectionForOneFrameThenFliesAlongZ) {
    scene(R"(
entity Self { Bullet { privateMove: true } }
entity Still { position: (5, 0, 0) Bullet { } }
)");
    // Both bullets get the same direction, so privateMove is the only difference that can explain
    // one moving and the other staying.
    get<Bullet>("/Self")->Setup({1, 0, 0});
    get<Bullet>("/Still")->Setup({1, 0, 0});
    frames(1);
    // The first frame uses the direction given to Setup: 10 units a second for 1/60 s is about
    // 0.167 along x.
    EXPECT_NEAR(distance(where("/Self"), {10.0f / 60, 0, 0}), 0, 1e-5f);
    // After that first move the bullet has replaced its own direction with one whose z is 2, which
    // is why later frames cover 20/60 rather than 10/60.
    EXPECT_NEAR(get<Bullet>("/Self")->shootDir.z, 2, 0);
    frames(1);
    EXPECT_NEAR(distance(where("/Self"), {10.0f / 60, 0, 20.0f / 60}), 0, 1e-5f);
    frames(58);
    // Sixty frames have run by now. One went along x and 59 along z, so z is 20 x 59 / 60, about
    // 19.67. The tolerance is wider here because the position is a sum of many small float steps.
    EXPECT_NEAR(where("/Self").z, 20.0f * 59 / 60, 1e-3f);  // 2 x moveSpeed a second
    EXPECT_NEAR(distance(where("/Still"), {5, 0, 0}), 0, 0);
}

TEST_F(PropsYard, ABulletLivesItsSecondsAndGoesTheFrameAfter) {
    // The lives 0 and -1 are the edge cases: both expect no surviving frame at all, so the bullet
    // must go in the very first one.
    for (float life : {0.5f, 0.1f, 0.0f, -1.0f}) {
        SCOPED_TRACE(life);
        scene("entity B { Bullet { destorySec: " + std::to_string(life) + " } }");
        // Counted down by whole frames: gone in the first frame that finds it at 0 or less.
        int alive = 0;
        // The limit of 100 ends the loop if the bullet stays for good; the count then differs from
        // the expected one and the test fails instead of hanging.
        while (at("/B") && alive < 100) {
            frames(1);
            // Looked up again after the frame, so that the frame which removes the bullet is not
            // counted as one it survived.
            if (at("/B")) ++alive;
        }
        // Frames until the count, taken down by the frame's time, is used up.
        int expected = 0;
        // Repeats the subtraction in floats instead of dividing life by the frame time. Rounding
        // can leave a tiny remainder that costs one more frame, and this loop meets the same
        // remainder as the bullet's countdown.
        for (float left = life; left > 0; left -= tytest::kFrame) ++expected;
        EXPECT_EQ(alive, expected);
    }
}

TEST_F(PropsYard, ABulletPopsOnItsFirstCollision) {
    scene(R"(
entity Wall { position: (0, 0, 3) BoxCollider { size: (4, 4, 0.5) } }
entity Shot { Rigidbody { useGravity: false } SphereCollider { radius: 0.2 } Bullet { privateMove: true, moveSpeed: 3, exp: template("Pop") } }
)");
    // At 2 x moveSpeed, 6 units a second, the wall is reached in under half a second, so 1.5 s
    // leaves ample time for the hit and the removal.
    seconds(1.5f);
    EXPECT_EQ(at("/Shot"), nullptr);
    ASSERT_NE(at("/Pop"), nullptr);
    // The wall's near face is at 3 - 0.25 = 2.75 and the ball's radius is 0.2, so its centre is at
    // 2.55 on contact. The tolerance allows for the distance covered between two steps.
    EXPECT_NEAR(where("/Pop").z, 2.55f, 0.25f);
    EXPECT_EQ(w().findObjectsOfType<ParticleSystem>().size(), 1u) << "one pop for one ball";
}

// ---- Mob ----

TEST_F(PropsYard, TargetAngleAndNameTag) {
    scene(R"(
entity Guard { rotation: (0, 90, 0) Mob { } }
entity T { }
entity Man2Kid { SphereCollider { } }
entity Man { SphereCollider { } }
entity E { SphereCollider { } }
)");
    // The guard is turned 90 degrees about y and so faces +x. The expected angles are measured
    // from that direction, not from z.
    Mob* m = get<Mob>("/Guard");
    struct Case {
        Vector3 at;
        float degrees;
    } cases[] = {{{3, 0, 0}, 0}, {{0, 0, 3}, 90}, {{-2, 0, 0}, 180}, {{2, 0, 2}, 45}, {{2, 2, 0}, 45}, {{0, 0, 0}, 0}};
    // The case (2, 2, 0) gives 45 degrees from height alone, so the angle is taken in space and
    // not on the ground plane. A target at the guard's own position has no direction and must read
    // as 0.
    for (const Case& c : cases) {
        at("/T")->transform().setPosition(c.at);
        EXPECT_NEAR(m->TargetAngle(at("/T")->transform()), c.degrees, 1e-3f) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
    // The tag is the first four characters of the name, or the whole name when it is shorter:
    // "Man2Kid" gives "Man2", "Man" stays "Man", and an empty name gives an empty tag.
    EXPECT_EQ(Mob::GetNameTag(*at("/Man2Kid")->getComponent<Collider>()), "Man2");
    EXPECT_EQ(Mob::GetNameTag(*at("/Man")->getComponent<Collider>()), "Man");
    // The pointer is taken before the name is cleared, because the path "/E" depends on that name.
    Entity* e = at("/E");
    e->setName("");
    EXPECT_EQ(Mob::GetNameTag(*e->getComponent<Collider>()), "");
}

// A guard facing +x with a lamp, sparkles and a ball to throw, and a child
// (a body named "Man2 ...") placed where a test wants it.
const char* const kGuard = R"(
entity Guard {
  rotation: (0, 90, 0)
  SphereCollider { isTrigger: true, radius: 6 }
  Mob { sensor: @/Guard/Lamp:SpriteRenderer, boundary: @/Guard/Glow:ParticleSystem, projectile: template("Ball"),
        detectColor: (1, 0, 0, 1), damping: 0 }
  entity Lamp { SpriteRenderer { color: (0, 0, 1, 0.5) } }
  entity Glow { active: false ParticleSystem { } }
}
entity "Man2 Kid" { position: (20, 0, 0) Rigidbody { useGravity: false } SphereCollider { radius: 0.3 } }
)";

TEST_F(PropsYard, AGuardThrowsOnlyAtAChildInFrontOfIt) {
    struct Case {
        float degreesOff;
        bool throws;
    } cases[] = {{0, true}, {44, true}, {45, false}, {46, false}, {120, false}};
    // The limit is strict: 44 degrees off throws, exactly 45 does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degreesOff);
        scene(kGuard);
        // The child still stands at x = 20, outside the trigger's radius of 6. These frames show
        // the idle guard, whose lamp has gone from its authored alpha of 0.5 to 0.
        frames(2);
        Mob* m = get<Mob>("/Guard");
        EXPECT_NEAR(get<SpriteRenderer>("/Guard/Lamp")->color.a, 0, 0);
        float a = c.degreesOff * mathf::kDeg2Rad;
        // Puts the child 3 units away, well inside the trigger, turned from the guard's +x facing
        // towards +z. The scene's damping of 0 keeps the guard from turning, so the angle holds
        // for the frames that follow.
        body("/Man2 Kid")->setPosition({3 * std::cos(a), 0, 3 * std::sin(a)});
        frames(6);
        // Noticing and throwing are separate: a child to the side or behind still becomes the
        // target and lights the sparkles, and only the throw depends on the angle.
        ASSERT_NE(m->target.get(), nullptr);
        EXPECT_TRUE(at("/Guard/Glow")->activeSelf());
        // Six frames have passed and the count is still 1, because a ball in flight holds back the
        // next throw.
        EXPECT_EQ(m->shots, c.throws ? 1 : 0);
        Color lamp = get<SpriteRenderer>("/Guard/Lamp")->color;
        // The lamp has three states: alpha 0 with nobody near, its authored colour and alpha while
        // a child is merely noticed, and detectColor when the child is in front.
        EXPECT_EQ(lamp, c.throws ? Color(1, 0, 0, 1) : Color(0, 0, 1, 0.5f));
    }
}

TEST_F(PropsYard, AGuardHasOneBallInFlightAtATime) {
    scene(kGuard);
    body("/Man2 Kid")->setPosition({4, 0, 0});
    frames(3);
    Mob* m = get<Mob>("/Guard");
    ASSERT_EQ(m->shots, 1);
    // projectilePool refers to the ball in flight; the test uses it to take hold of the very ball
    // that blocks the next throw.
    Entity* ball = m->projectilePool.get();
    ASSERT_NE(ball, nullptr);
    // Out of the way of everything, the ball flies on: no second throw.
    ball->getComponent<Rigidbody>()->isKinematic = true;
    // One second is about 60 frames. The 30 frames below end while the ball is alive, and the 40
    // after them carry the total past its end.
    ball->getComponent<Bullet>()->destorySec = 1;
    frames(30);
    EXPECT_EQ(m->shots, 1);
    // It is gone: the next frame throws again.
    frames(40);
    // Exactly 2: the replacement ball is only a few frames old and blocks a third throw in its
    // turn.
    EXPECT_EQ(m->shots, 2);
    EXPECT_NE(m->projectilePool.get(), nullptr);
}

TEST_F(PropsYard, AGuardThrowsTowardsTheChildAndALittleUp) {
    scene(kGuard);
    body("/Man2 Kid")->setPosition({4, 0, 0});
    frames(2);
    Entity* ball = get<Mob>("/Guard")->projectilePool.get();
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR(distance(ball->transform().position(), {1, 2, 0}), 0, 1e-4f);  // one ahead, two up
    // The throw's force acts in the next physics step, so the ball is still at its starting point
    // above and has gained exactly one step of speed below.
    steps(1);
    // One step of the force bulletSpeed x (4, 1, 0) on a body of mass 1.
    Vector3 v = ball->getComponent<Rigidbody>()->velocity();
    // Force over mass times step: 4 x 0.02 = 0.08. The 4 is the child's distance from the guard,
    // not from the ball, which starts one unit nearer.
    EXPECT_NEAR(v.x, 4 * 0.02f, 1e-4f);
    EXPECT_NEAR(v.y, 1 * 0.02f, 1e-4f);
}

TEST_F(PropsYard, AGuardTurnsToTheChildAndBack) {
    scene(kGuard);
    // kGuard sets damping to 0, which the angle tests rely on; this test needs a guard that turns.
    get<Mob>("/Guard")->damping = 3;
    body("/Man2 Kid")->setPosition({0, 0, 4});  // 90 degrees to its left
    seconds(3);
    Mob* m = get<Mob>("/Guard");
    // The child was 90 degrees off at first, too far for a throw. The guard has to turn until it
    // is within 45 degrees, which is how the single shot below comes about.
    EXPECT_NEAR(at("/Guard")->transform().forward().z, 1, 1e-3f);
    EXPECT_EQ(m->shots, 1);
    // The child walks off: the guard turns back and its lamp and sparkles go.
    body("/Man2 Kid")->setPosition({30, 0, 0});
    // At x = 30 the child is outside the trigger, so the target is dropped. The guard then returns
    // to the +x facing it had in the scene, not to wherever it last looked.
    seconds(6);
    EXPECT_EQ(m->target.get(), nullptr);
    EXPECT_NEAR(at("/Guard")->transform().forward().x, 1, 1e-3f);
    EXPECT_NEAR(get<SpriteRenderer>("/Guard/Lamp")->color.a, 0, 0);
    EXPECT_FALSE(at("/Guard/Glow")->activeSelf());
}

TEST_F(PropsYard, OnlyNamesStartingWithMan2AreWatched) {
    // The four names cover one that is a character short, one shorter still, a different case, and
    // the right letters in the wrong place. The match is therefore exact, case-sensitive and at
    // the start.
    for (const char* name : {"Man", "Ma", "man2 Kid", "XMan2"}) {
        SCOPED_TRACE(name);
        scene(kGuard);
        // Renamed while still outside the trigger, so that the guard meets the body under its new
        // name. From here on the path uses that name too.
        at("/Man2 Kid")->setName(name);
        // Two units straight ahead, where a watched child would be thrown at; only the name can
        // keep the guard still.
        body(std::string("/") + name)->setPosition({2, 0, 0});
        seconds(1);
        EXPECT_EQ(get<Mob>("/Guard")->target.get(), nullptr);
        EXPECT_EQ(get<Mob>("/Guard")->shots, 0);
    }
}

// ---- Potal ----

const char* const kPortals = R"(
entity A { BoxCollider { isTrigger: true, size: (2, 2, 2) } Potal { linkSpot: @/B, fx: @/A/Fx:ParticleSystem }
           entity Fx { ParticleSystem { bursts: [{ minCount: 0, maxCount: 0 }] } } }
entity B { position: (10, 0, 0) BoxCollider { isTrigger: true, size: (2, 2, 2) } Potal { linkSpot: @/A } }
entity Walker { position: (-3, 0, 0) Rigidbody { useGravity: false } SphereCollider { radius: 0.3 } }
)";

TEST_F(PropsYard, PortalsCarryAnEntityOncePerEntry) {
    scene(kPortals);
    Potal* a = get<Potal>("/A");
    Potal* b = get<Potal>("/B");
    // One step is enough for each portal to find the Potal on the entity its linkSpot names and
    // keep it in pt.
    steps(1);
    EXPECT_EQ(a->pt.get(), b);
    EXPECT_EQ(b->pt.get(), a);
    body("/Walker")->setVelocity({2, 0, 0});
    // The walker's edge meets A's trigger when its centre is at -1.3, so it covers 1.7 units in
    // 0.85 s. The remaining 0.35 s is spent drifting on inside B.
    seconds(1.2f);
    // Into A, out of B, and it stays in B's trigger without going back.
    EXPECT_EQ(a->carried, 1);
    // Arriving in B is also an entry into B's trigger, yet it must not count as one, or the walker
    // would bounce between the two portals.
    EXPECT_EQ(b->carried, 0);
    EXPECT_GT(where("/Walker").x, 9);
    EXPECT_EQ(get<ParticleSystem>("/A/Fx")->bursts[0].maxCount, 0) << "A's burst went back to 0 when it left";
    // Out of B and back in (it turns round): carried to A, once.
    seconds(0.8f);
    // goingOn is set on the portal that receives a walker and is cleared once the walker has left,
    // so that coming back later counts as a fresh entry.
    EXPECT_FALSE(b->goingOn);
    body("/Walker")->setVelocity({-2, 0, 0});
    // Stops at the step in which B carries the walker, so that it is still close to A when its
    // position is read. The limit of 100 steps keeps a failure from looping for ever.
    for (int i = 0; i < 100 && b->carried == 0; ++i) steps(1);
    EXPECT_EQ(b->carried, 1);
    // Gives A a step to meet the arrival in its own trigger; its count must stay at 1.
    steps(1);
    EXPECT_EQ(a->carried, 1);
    EXPECT_LT(where("/Walker").x, 1);
    EXPECT_TRUE(a->goingOn);
    EXPECT_EQ(get<ParticleSystem>("/A/Fx")->bursts[0].minCount, 100) << "a full burst while it stands in A";
}

TEST_F(PropsYard, APortalWithoutItsPartsSaysWhereAndCarriesNothing) {
    scene(R"(
entity Lone { BoxCollider { isTrigger: true, size: (2, 2, 2) } Potal { fx: @/Lone/Fx:ParticleSystem } entity Fx { ParticleSystem { } } }
entity Walker { position: (0, 0, 0.5) Rigidbody { useGravity: false } SphereCollider { radius: 0.3 } }
)");
    // The walker starts inside the trigger, so there is something to carry. Three steps still give
    // only two errors: neither complaint is repeated while it stands there.
    steps(3);
    EXPECT_NEAR(distance(where("/Walker"), {0, 0, 0.5f}), 0, 1e-4f);
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Potal on '/Lone': its effect '/Lone/Fx' has no burst");
    EXPECT_EQ(errors[1], "Potal on '/Lone': no linkSpot");
}

// ---- Shooter ----

const char* const kShooter = R"(
entity Kid {
  Animator { controller: { clips: [{ name: "Idle", length: 1, loop: true }, { name: "Kick", length: 0.4 }],
                           parameters: [{ name: "Kick", type: Trigger }, { name: "Run", type: Bool }],
                           transitions: [{ from: "Idle", to: "Kick", conditions: ["Kick"] }, { from: "Kick", to: "Idle", exitTime: 1 }] } }
  AnimationController { }
  Shooter { projectile: template("Ball"), offfset: 2, power: 3 }
}
)";

TEST_F(PropsYard, AShooterActsOnceAPressByMouseOrFingerHoweverLongItIsHeld) {
    struct Case {
        const char* name;
        // Each case queues a press, holds it for the given number of frames and queues the
        // release. The last case queues both ends of a tap with no frame between, so the press has
        // to be seen although the finger is already up when the frame runs.
        std::function<void()> press, release;
        int frames, presses;
    } cases[] = {
        {"a click", [] { input::queuePointerDown(0, {10, 10}); }, [] { input::queuePointerUp(0, {10, 10}); }, 10, 1},
        {"one finger", [] { input::queueTouches(1); }, [] { input::queueTouches(0); }, 10, 1},
        {"two fingers", [] { input::queueTouches(2); }, [] { input::queueTouches(0); }, 10, 1},
        {"a finger with its mouse press",
         [] {
             input::queuePointerDown(0, {10, 10}, true);
             input::queueFinger(5, TouchPhase::Began, {10, 10});
         },
         [] {
             input::queuePointerUp(0, {10, 10}, true);
             input::queueFinger(5, TouchPhase::Ended, {10, 10});
         },
         10, 1},
        {"a tap within a frame", [] {
             input::queueFinger(5, TouchPhase::Began, {10, 10});
             input::queueFinger(5, TouchPhase::Ended, {10, 10});
         },
         [] {}, 0, 1},
    };
    // Balls without a shape, so that those thrown together stay.
    TemplateRef token = addTemplate("Token", R"(entity Token { Rigidbody { useGravity: false } Bullet { } })");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene(kShooter);
        get<Shooter>("/Kid")->projectile = token;
        frames(1);
        c.press();
        frames(c.frames);
        c.release();
        // Runs on after the release to show that letting go does not count as another press.
        frames(3);
        // A finger held for ten frames is one press, as the held button is.
        EXPECT_EQ(get<Shooter>("/Kid")->presses, c.presses);
        // Counts the balls themselves as well as the presses, so a press that is counted but
        // throws nothing, or throws twice, is caught.
        EXPECT_EQ(static_cast<int>(w().findObjectsOfType<Bullet>().size()), c.presses) << "bullet mode throws";
    }
}

TEST_F(PropsYard, InKickModeAPressKicksAndThrowsNothing) {
    scene(kShooter);
    get<Shooter>("/Kid")->attackType = truckyard::WeaponType::kick;
    frames(1);
    input::queuePointerDown(0, {10, 10});
    // Two frames let the press reach the animator and the Idle to Kick transition be taken. The
    // Kick clip lasts 0.4 s, so the state has not yet fallen back to Idle.
    frames(2);
    EXPECT_EQ(get<Animator>("/Kid")->currentStateName(), "Kick");
    EXPECT_TRUE(w().findObjectsOfType<Bullet>().empty());
}

TEST_F(PropsYard, ShootAndShootBTThrowFromInFront) {
    scene(kShooter);
    at("/Kid")->transform().setLocalEulerAngles({0, 90, 0});  // facing +x
    frames(1);
    Shooter* s = get<Shooter>("/Kid");
    s->Shoot();
    ASSERT_EQ(w().findObjectsOfType<Bullet>().size(), 1u);
    Entity* thrown = &w().findObjectsOfType<Bullet>().front()->entity();
    // Shoot starts the ball one unit forward and one up, so (1, 1, 0) for a child facing +x.
    EXPECT_NEAR(distance(thrown->transform().position(), {1, 1, 0}), 0, 1e-4f);
    steps(1);
    // power x (forward + up) as a force for one step, mass 1
    Vector3 v = thrown->getComponent<Rigidbody>()->velocity();
    EXPECT_NEAR(v.x, 3 * 0.02f, 1e-4f);
    EXPECT_NEAR(v.y, 3 * 0.02f, 1e-4f);
    s->ShootBT();
    auto bullets = w().findObjectsOfType<Bullet>();
    ASSERT_EQ(bullets.size(), 2u);
    Bullet* bt = bullets.back();
    // ShootBT starts the ball at offfset x forward, here 2 units along +x with no lift, and gives
    // the Bullet a direction instead of pushing its body.
    EXPECT_NEAR(distance(bt->transform().position(), {2, 0, 0}), 0, 1e-4f);
    EXPECT_NEAR(bt->shootDir.x, 1, 1e-4f);
}

TEST_F(PropsYard, AClickOnAToyMakesItJumpForHalfASecond) {
    scene(std::string(kShooter) + R"(
entity "Main Camera" { tag: "MainCamera" position: (0, 0, -10) Camera { } }
entity Toy { position: (0, 0, 5) scale: 2 BoxCollider { } }
)");
    frames(1);
    Shooter* s = get<Shooter>("/Kid");
    input::queuePointerMove({400, 300});  // the screen's middle
    // The pointer's move is only queued; a frame has to run before GetNameTag can see what lies
    // under it.
    frames(1);
    EXPECT_EQ(s->GetNameTag(), "Toy");
    input::queuePointerDown(0, {400, 300});
    frames(1);
    s->ClickHitName();
    // The jump scales the toy by 1.2, from 2 to 2.4. Starting from 2 rather than 1 shows below
    // that the toy's own size comes back, not a fixed one.
    EXPECT_NEAR(at("/Toy")->transform().localScale().x, 2.4f, 1e-5f);
    // Taking the log also empties it, which the last check of this test depends on.
    auto lines = log::take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "You selected the Toy");
    // Just past the half second, with a little room for frame rounding.
    seconds(0.52f);
    EXPECT_NEAR(at("/Toy")->transform().localScale().x, 2, 1e-5f);
    // Nothing under the pointer: nothing happens.
    input::queuePointerUp(0, {400, 300});
    input::queuePointerDown(0, {5, 5});
    frames(1);
    EXPECT_EQ(s->GetNameTag(), "");
    s->ClickHitName();
    EXPECT_TRUE(log::take().empty());
}

// ---- AnimationController ----

TEST_F(PropsYard, RunFollowsTheAxes) {
    scene(kShooter);
    frames(1);
    auto* a = get<Animator>("/Kid");
    // The cases begin and end at rest, so the switch is seen going off as well as on. A slight
    // push of 0.3 and a negative value both count as running.
    for (auto [h, v, run] : {std::tuple{0.0f, 0.0f, false}, {0.3f, 0.0f, true}, {0.0f, -1.0f, true}, {0.0f, 0.0f, false}}) {
        input::setVirtualAxis("Horizontal", h);
        input::setVirtualAxis("Vertical", v);
        frames(1);
        EXPECT_EQ(a->getBool("Run"), run) << h << "," << v;
        EXPECT_EQ(get<truckyard::AnimationController>("/Kid")->run, run);
    }
}

}  // namespace
