// Triggers and collisions: one enter and one exit per pass, on both sides;
// which pairs may touch; bodies that leave a trigger by going away; callbacks
// that destroy or deactivate what they hear about.
#include "physics_support.h"

namespace {

using namespace ty;
using phystest::Hearing;

// Builds small scenes from text, steps the physics and reads back what the Hearing behaviours on
// both sides of a contact were told. Hearing counts enters, exits and collisions and keeps the
// order of names in others and the collision data in hits, so one scene can check how often a
// callback came and what it carried. The tests cover trigger passes, which pairs may touch,
// layers, contacts that end because something went away, callbacks that change the world, and
// sleeping bodies. A scene is loaded before entities are looked up, and each change is followed by
// steps, since contacts are found while stepping.
class PhysicsContact : public phystest::PhysicsTest {};

// A gate (a static trigger) and a ball that rolls through it without gravity.
const char* const kGate = R"(
entity Gate {
  BoxCollider { isTrigger: true, size: (1, 4, 4) }
  Hearing { label: "gate" }
}
entity Ball {
  position: (-3, 0, 0)
  Rigidbody { useGravity: false, drag: 0 }
  SphereCollider { radius: 0.25 }
  Hearing { label: "ball" }
}
)";

TEST_F(PhysicsContact, TriggerReportsOneEnterAndOneExitPerPass) {
    scene(kGate);
    Rigidbody* ball = body("/Ball");
    Hearing* gate = hearing("/Gate");
    Hearing* b = hearing("/Ball");
    ball->setVelocity({5, 0, 0});
    // The gate reaches from x -0.5 to 0.5 and the ball's radius is 0.25, so they overlap while the
    // ball's centre is between -0.75 and 0.75. At 5 units a second the ball covers 2.5 units here
    // and ends well inside that range.
    seconds(0.5f);  // x -3 to -0.5: inside
    EXPECT_EQ(gate->enters, 1);
    EXPECT_EQ(gate->exits, 0);
    // Another 3 units bring the ball to x 2.5, past the 0.75 where the overlap ends.
    seconds(0.6f);  // out the far side
    EXPECT_EQ(gate->enters, 1);
    EXPECT_EQ(gate->exits, 1);
    EXPECT_EQ((std::vector<std::string>{"enter Ball", "exit Ball"}), gate->others);
    EXPECT_EQ((std::vector<std::string>{"enter Gate", "exit Gate"}), b->others);
    EXPECT_EQ(gate->collisions + b->collisions, 0);  // a trigger never collides
    // Back through: one more of each.
    ball->setVelocity({-5, 0, 0});
    // Six units back from x 2.5 end at -3.5, so the ball crosses the whole gate again.
    seconds(1.2f);
    EXPECT_EQ(gate->enters, 2);
    EXPECT_EQ(gate->exits, 2);
    // With drag and gravity off, a change of speed could only come from the gate pushing back,
    // which a trigger must not do.
    EXPECT_NEAR(ball->velocity().x, -5, 1e-4f);
}

TEST_F(PhysicsContact, AKinematicBodyMovedIntoATriggerEntersIt) {
    enum How { MovePosition, Transform, SetPosition };
    // Each way of moving the body gets its own fresh scene, so the counts start from zero and none
    // can borrow an enter from the one before. The trace prints the enum's number, 0 for
    // MovePosition.
    for (How how : {MovePosition, Transform, SetPosition}) {
        SCOPED_TRACE(static_cast<int>(how));
        scene(R"(
entity Zone { BoxCollider { isTrigger: true, size: (2, 2, 2) } Hearing { label: "zone" } }
entity Lift { position: (0, 5, 0) Rigidbody { isKinematic: true } BoxCollider { } Hearing { label: "lift" } }
)");
        steps(2);
        Rigidbody* lift = body("/Lift");
        for (int i = 1; i <= 10; ++i) {
            // The lift comes down from y 5 in steps of 0.5. The zone's top is at 1 and the lift's
            // half height is 0.5, so they meet around y 1.5, at i = 7, and overlap clearly from i
            // = 8. The remaining moves stay inside and must not add another enter.
            Vector3 p{0, 5 - 0.5f * static_cast<float>(i), 0};
            if (how == MovePosition) lift->movePosition(p);
            else if (how == Transform) at("/Lift")->transform().setPosition(p);
            else lift->setPosition(p);
            steps(1);
        }
        EXPECT_EQ(hearing("/Zone")->enters, 1);
        EXPECT_EQ(hearing("/Lift")->enters, 1);
        EXPECT_EQ(hearing("/Zone")->collisions, 0);
    }
}

TEST_F(PhysicsContact, WhichPairsTouch) {
    // One expected number serves both entities, because each side of a pair must hear the same
    // count. The rows show the rule: an enter needs a trigger and at least one Rigidbody, which
    // may be kinematic, while a collision needs two solid colliders and a body that is not
    // kinematic.
    struct Case {
        const char* what;
        const char* a;  // components of entity A, at the origin
        const char* b;  // of entity B, overlapping A
        int triggerEnters;
        int collisions;
    } cases[] = {
        {"two static colliders", "BoxCollider { isTrigger: true }", "BoxCollider { }", 0, 0},
        {"a static trigger and a static collider", "BoxCollider { isTrigger: true }", "SphereCollider { }", 0, 0},
        {"a body in a trigger", "BoxCollider { isTrigger: true }", "Rigidbody { useGravity: false } BoxCollider { }", 1, 0},
        {"a trigger body over a static collider", "BoxCollider { }",
         "Rigidbody { isKinematic: true } SphereCollider { isTrigger: true }", 1, 0},
        {"a kinematic body in a static collider", "BoxCollider { }", "Rigidbody { isKinematic: true } BoxCollider { }", 0, 0},
        {"two kinematic bodies", "Rigidbody { isKinematic: true } BoxCollider { }",
         "Rigidbody { isKinematic: true } BoxCollider { }", 0, 0},
        {"a body on a static collider", "BoxCollider { size: (4, 1, 4) }",
         "Rigidbody { useGravity: false } BoxCollider { }", 0, 1},
        {"a body with collisions off", "BoxCollider { isTrigger: true }",
         "Rigidbody { detectCollisions: false } BoxCollider { }", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // B sits 0.4 above A. Two unit boxes then span -0.5 to 0.5 and -0.1 to 0.9, a clear
        // overlap of 0.6, so a count of zero comes from the pairing rule and not from a gap.
        scene(std::string("entity A { ") + k.a + " Hearing { } }\nentity B { position: (0, 0.4, 0) " + k.b + " Hearing { } }");
        // The pair may stay in touch over several steps, yet the table expects at most one call:
        // staying in contact is not a new contact.
        steps(3);
        EXPECT_EQ(hearing("/A")->enters, k.triggerEnters);
        EXPECT_EQ(hearing("/B")->enters, k.triggerEnters);
        EXPECT_EQ(hearing("/A")->collisions, k.collisions);
        EXPECT_EQ(hearing("/B")->collisions, k.collisions);
    }
}

TEST_F(PhysicsContact, IgnoredLayersNeverTouch) {
    std::string err;
    // The layer names must be known before the scene is loaded, because the scene text refers to
    // Truck and Gates by name.
    ASSERT_TRUE(physics::loadProjectSettingsText("layer 8 Truck\nlayer 9 Gates\nignore Truck Gates\n", "physics.txt", err)) << err;
    scene(R"(
entity Gate { layer: Gates BoxCollider { isTrigger: true, size: (4, 4, 4) } Hearing { } }
entity Truck { layer: Truck Rigidbody { useGravity: false } BoxCollider { } Hearing { } }
entity Cart { Rigidbody { useGravity: false } BoxCollider { } Hearing { } }
)");
    steps(3);
    // Truck and Cart both start inside the gate, so only the ignored layer pair can explain why
    // the gate hears the Cart alone.
    EXPECT_EQ(hearing("/Gate")->others, std::vector<std::string>{"enter Cart"});
    EXPECT_EQ(hearing("/Truck")->enters, 0);
    // The truck moved to a layer that does touch the gate comes in.
    at("/Truck")->setLayer(0);
    steps(2);
    EXPECT_EQ(hearing("/Truck")->others, std::vector<std::string>{"enter Gate"});
    // And a change of the matrix while inside is an exit.
    physics::ignoreLayerCollision(0, 9);
    steps(2);
    EXPECT_EQ(hearing("/Truck")->others, (std::vector<std::string>{"enter Gate", "exit Gate"}));
    EXPECT_FALSE(physics::layersCollide(0, 9));
    // Bit 0 in the mask of layer 9 stands for layer 0. The pair was ignored as (0, 9) and is read
    // here from the side of 9, so the matrix has to be kept symmetric.
    EXPECT_EQ(physics::collisionMask(9) & 1, 0);
}

TEST_F(PhysicsContact, ABodyThatGoesAwayLeavesItsTriggerWithoutAnExit) {
    enum Way { Destroy, Deactivate, DisableCollider, DestroyCollider, CollisionsOff, DeactivateTrigger };
    for (Way way : {Destroy, Deactivate, DisableCollider, DestroyCollider, CollisionsOff, DeactivateTrigger}) {
        SCOPED_TRACE(static_cast<int>(way));
        scene(R"(
entity Pit { BoxCollider { isTrigger: true, size: (4, 4, 4) } Hearing { label: "pit" } }
entity Rock { Rigidbody { useGravity: false } SphereCollider { } Hearing { label: "rock" } }
)");
        steps(2);
        // Without this first enter, the missing exits below would prove nothing.
        ASSERT_EQ(hearing("/Pit")->enters, 1);
        // After the Destroy case this pointer must not be used again. The code below touches it
        // only when the rock was merely deactivated.
        Entity* rock = at("/Rock");
        switch (way) {
            case Destroy: world().destroy(rock); break;
            case Deactivate: rock->setActive(false); break;
            case DisableCollider: rock->getComponent<Collider>()->setEnabled(false); break;
            case DestroyCollider: world().destroy(rock->getComponent<Collider>()); break;
            case CollisionsOff: body("/Rock")->detectCollisions = false; break;
            case DeactivateTrigger: at("/Pit")->setActive(false); break;
        }
        steps(5);
        EXPECT_EQ(hearing("/Pit")->exits, 0);
        // The lookup gives null once the rock is destroyed. In the other cases its Hearing is
        // still there and must not have heard an exit either.
        if (Hearing* h = hearing("/Rock")) {
            EXPECT_EQ(h->exits, 0);
        }
        // No exit was reported, but the pair must still be dropped from the physics' own records
        // and not linger there as touching.
        EXPECT_EQ(physics::stats().touchingPairs, 0);
        // Coming back is a fresh enter.
        if (way == Deactivate) {
            rock->setActive(true);
            steps(2);
            EXPECT_EQ(hearing("/Pit")->enters, 2);
        }
    }
}

TEST_F(PhysicsContact, CallbacksMayDestroyAndDeactivateWhatTheyHear) {
    scene(R"(
entity Coin { BoxCollider { isTrigger: true } Hearing { label: "coin" } }
entity Coin2 { position: (0, 0.2, 0) BoxCollider { isTrigger: true } Hearing { label: "coin2" } }
entity Truck { Rigidbody { useGravity: false } BoxCollider { } Hearing { label: "truck" } }
)");
    // The truck takes the first coin it meets and switches the other off: the
    // second contact of the same step is then never heard.
    hearing("/Truck")->onEnter = [](Hearing&, Collider& other) {
        // Which coin is met first is left open, so the handler destroys whichever one it was
        // given.
        world().destroy(&other.entity());
        // Both names are tried because the other coin could be either one. The test inside the
        // loop copes with a destroyed coin that is already gone from the lookup as well as with
        // one that can still be found.
        for (const char* name : {"/Coin", "/Coin2"})
            if (Entity* c = at(name); c && c != &other.entity()) c->setActive(false);
    };
    steps(1);
    EXPECT_EQ(hearing("/Truck")->enters, 1);
    // Picks whichever coin survived. The lookup also finds inactive entities, which the survivor
    // now is.
    Entity* left = at("/Coin") ? at("/Coin") : at("/Coin2");
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(at("/Coin") == nullptr || at("/Coin2") == nullptr);
    EXPECT_FALSE(left->activeSelf());
    // The survivor overlapped the truck in the same step, but it was switched off before its turn,
    // so its own side must be silent too.
    EXPECT_EQ(left->getComponent<Hearing>()->enters, 0);
    steps(3);
    EXPECT_EQ(hearing("/Truck")->enters, 1);
    EXPECT_EQ(hearing("/Truck")->exits, 0);
}

TEST_F(PhysicsContact, ContactsReachTheBodysEntityAndEveryBehaviour) {
    scene(R"(
entity Floor { position: (0, -0.5, 0) BoxCollider { size: (10, 1, 10) } Hearing { label: "floor" } }
entity Truck {
  position: (0, 1, 0)
  tag: Player
  Rigidbody { }
  Hearing { label: "truck" }
  Hearing { label: "truck2" }
  entity Body { BoxCollider { } Hearing { label: "body" } }
  entity Sensor { BoxCollider { isTrigger: true, size: (0.5, 0.5, 0.5) } Hearing { label: "sensor" } }
}
entity Coin { position: (0, 0.5, 0) SphereCollider { isTrigger: true, radius: 0.2 } Hearing { label: "coin" } }
)");
    // This relies on getComponents returning the behaviours in scene order, which makes index 1
    // the one labelled truck2.
    at("/Truck")->getComponents<Hearing>()[1]->setEnabled(false);
    seconds(1);
    // The floor sees the truck, the truck and the body see the floor.
    ASSERT_EQ(hearing("/Floor")->collisions, 1);
    // The collision names the entity that owns the Rigidbody, while collider() on the next line
    // names the child's collider that really touched.
    EXPECT_EQ(hearing("/Floor")->hits[0].entity(), at("/Truck"));
    EXPECT_EQ(hearing("/Floor")->hits[0].collider(), at("/Truck/Body")->getComponent<Collider>());
    EXPECT_EQ(hearing("/Truck")->collisions, 1);
    EXPECT_EQ(hearing("/Truck/Body")->collisions, 1);
    EXPECT_EQ(hearing("/Truck/Sensor")->collisions, 0);
    // A disabled behaviour still hears, so that a contact may switch it on.
    EXPECT_EQ(at("/Truck")->getComponents<Hearing>()[1]->collisions, 1);
    // The coin is entered by the body's solid collider and by its sensor.
    EXPECT_EQ(hearing("/Coin")->enters, 2);
    // A child hears only the contacts of its own collider, one here. The Truck, which holds the
    // Rigidbody, hears those of both children and so counts two.
    EXPECT_EQ(hearing("/Truck/Sensor")->others, std::vector<std::string>{"enter Coin"});
    EXPECT_EQ(hearing("/Truck")->enters, 2);
    EXPECT_EQ(at("/Truck/Body")->getComponent<Collider>()->attachedRigidbody(), body("/Truck"));
}

TEST_F(PhysicsContact, BodiesCollideWithEachOtherOnce) {
    scene(R"(
entity Left { position: (-2, 0, 0) Rigidbody { useGravity: false } SphereCollider { } Hearing { } }
entity Right { position: (2, 0, 0) Rigidbody { useGravity: false } SphereCollider { } Hearing { } }
)");
    body("/Left")->setVelocity({3, 0, 0});
    body("/Right")->setVelocity({-3, 0, 0});
    // The centres would meet at x 0 after two thirds of a second, so one second is enough for the
    // hit. Without gravity nothing brings the spheres together a second time.
    seconds(1);
    ASSERT_EQ(hearing("/Left")->collisions, 1);
    ASSERT_EQ(hearing("/Right")->collisions, 1);
    const Collision& l = hearing("/Left")->hits[0];
    EXPECT_EQ(l.rigidbody(), body("/Right"));
    // The normal points from the other collider towards the one that hears: Right lies at +x, so
    // Left gets -1 and Right gets +1.
    EXPECT_NEAR(l.contact(0).normal.x, -1, 1e-3f);
    // This is the hearer's velocity minus the other's, as it was on approach: 3 - (-3) = 6 for
    // Left and -3 - 3 = -6 for Right.
    EXPECT_NEAR(l.relativeVelocity.x, 6, 0.1f);
    EXPECT_NEAR(l.contact(0).point.x, 0, 0.05f);
    EXPECT_EQ(l.contact(0).thisCollider.get(), at("/Left")->getComponent<Collider>());
    const Collision& r = hearing("/Right")->hits[0];
    EXPECT_NEAR(r.contact(0).normal.x, 1, 1e-3f);
    EXPECT_NEAR(r.relativeVelocity.x, -6, 0.1f);
    EXPECT_EQ(r.contact(0).otherCollider.get(), at("/Left")->getComponent<Collider>());
    // They bounced apart or stopped; they do not pass through.
    EXPECT_LT(body("/Left")->position().x, body("/Right")->position().x);
}

TEST_F(PhysicsContact, AStaticTriggerMovedOntoASleepingBodyWakesAndFindsIt) {
    scene(R"(
entity Floor { position: (0, -0.5, 0) BoxCollider { size: (10, 1, 10) } }
entity Crate { position: (0, 0.5, 0) Rigidbody { } BoxCollider { } }
entity Ring { position: (5, 0.5, 0) BoxCollider { isTrigger: true, size: (2, 2, 2) } Hearing { } }
)");
    seconds(4);
    // The crate must really be asleep, or the test would pass without showing that the trigger's
    // move reaches a sleeping body.
    ASSERT_TRUE(body("/Crate")->isSleeping());
    // At x 5 the ring spans 4 to 6 and is clear of the crate. The move puts the crate inside it
    // although the crate itself never moves.
    at("/Ring")->transform().setPosition({0, 0.5f, 0});
    steps(2);
    EXPECT_EQ(hearing("/Ring")->enters, 1);
}

}  // namespace
