// Ray casts and overlaps: the first hit with its point and face normal, for
// every shape, bounded or not; layers, masks and triggers; one collider alone;
// colliders moved, added or switched off between casts, also through their
// parents after steps in which nothing moved.
#include <cmath>
#include <functional>

#include "physics_support.h"

namespace {

using namespace ty;

// Casts rays and overlap spheres into small scenes and compares the hits with positions worked out
// by hand. Some casts go through the physics functions, which search the whole scene and filter by
// layer mask and trigger flag; others ask a single collider directly. Much of the code is about
// freshness: after a transform or a size is written, a scene query is made only after
// syncTransforms or a step, while a collider asked directly must answer for its present transform
// without either. Each table row loads its own scene, so rows do not affect each other.
class PhysicsRaycast : public phystest::PhysicsTest {};

TEST_F(PhysicsRaycast, FirstHitOnEveryShape) {
    // The expected points follow from the shapes. In the slant row the ray runs at y 0.6 against a
    // unit sphere, so it meets it at x = -sqrt(1 - 0.36) = -0.8, and the normal equals that point.
    // A capsule's height includes its caps: height 3 puts the top at 1.5. The 2D box is hit at z
    // -0.01, so it has a small thickness.
    struct Case {
        const char* what;
        const char* collider;
        Vector3 origin, dir;
        Vector3 point, normal;
    } cases[] = {
        {"box face", "BoxCollider { size: (2, 2, 2) }", {0, 0, -10}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}},
        {"box from above", "BoxCollider { size: (2, 4, 2) }", {0.5f, 10, 0}, {0, -1, 0}, {0.5f, 2, 0}, {0, 1, 0}},
        {"box centre offset", "BoxCollider { center: (3, 0, 0) }", {10, 0, 0}, {-1, 0, 0}, {3.5f, 0, 0}, {1, 0, 0}},
        {"sphere", "SphereCollider { radius: 2 }", {-10, 0, 0}, {1, 0, 0}, {-2, 0, 0}, {-1, 0, 0}},
        {"sphere slant", "SphereCollider { radius: 1 }", {-5, 0.6f, 0}, {1, 0, 0}, {-0.8f, 0.6f, 0}, {-0.8f, 0.6f, 0}},
        {"capsule side", "CapsuleCollider { radius: 0.5, height: 3 }", {-5, 1, 0}, {1, 0, 0}, {-0.5f, 1, 0}, {-1, 0, 0}},
        {"capsule cap", "CapsuleCollider { radius: 0.5, height: 3 }", {0, 10, 0}, {0, -1, 0}, {0, 1.5f, 0}, {0, 1, 0}},
        {"capsule along x", "CapsuleCollider { radius: 0.5, height: 4, direction: 0 }", {10, 0, 0}, {-1, 0, 0}, {2, 0, 0}, {1, 0, 0}},
        {"flat box", "BoxCollider2D { size: (2, 1) }", {0.5f, 0.25f, -10}, {0, 0, 1}, {0.5f, 0.25f, -0.01f}, {0, 0, -1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene(std::string("entity Thing { ") + k.collider + " }");
        RaycastHit hit;
        ASSERT_TRUE(physics::raycast(k.origin, k.dir, hit));
        EXPECT_NEAR(distance(hit.point, k.point), 0, 1e-4f);
        EXPECT_NEAR(distance(hit.normal, k.normal), 0, 1e-4f);
        EXPECT_NEAR(hit.distance, distance(k.origin, k.point), 1e-4f);
        EXPECT_EQ(hit.entity(), at("/Thing"));
        EXPECT_EQ(hit.collider(), at("/Thing")->getComponent<Collider>());
        // Pointing away, or starting inside, misses.
        EXPECT_FALSE(physics::raycast(k.origin, -k.dir, hit));
        // The start is moved 0.05 behind the hit face, along the inside. A ray that begins in a
        // shape must not report the far wall either. For the flat box that start, z 0.04, is
        // already behind the thin shape.
        EXPECT_FALSE(physics::raycast(k.point - k.normal * 0.05f, k.dir, hit));
    }
}

TEST_F(PhysicsRaycast, TheNearestOfSeveralAndTheDistanceBound) {
    scene(R"(
entity Far { position: (0, 0, 20) BoxCollider { } }
entity Near { position: (0, 0, 5) BoxCollider { } }
)");
    RaycastHit hit;
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity(), at("/Near"));
    // Near is centred at z 5 with a half size of 0.5, so its face is at 4.5. The bounds 4.4 and
    // 4.6 below fall just short of it and just past it.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 4.4f));
    EXPECT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 4.6f));
    // Unnormalised directions are fine; a zero direction hits nothing.
    EXPECT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 7}, hit));
    // The distance is in world units and not in multiples of the direction given. With a direction
    // of length 7 the latter would give about 0.64.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 0}, hit));
    // Every hit, nearest first.
    auto all = physics::raycastAll({{0, 0, 0}, {0, 0, 1}});
    // An assertion that stops the test, because the entries are indexed below.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].entity(), at("/Near"));
    EXPECT_EQ(all[1].entity(), at("/Far"));
    EXPECT_NEAR(all[1].distance, 19.5f, 1e-4f);
}

TEST_F(PhysicsRaycast, LayersMasksAndTriggers) {
    std::string err;
    ASSERT_TRUE(physics::loadProjectSettingsText("layer 8 Ground\n", "physics.txt", err)) << err;
    scene(R"(
entity Hidden { position: (0, 0, 2) layer: "Ignore Raycast" BoxCollider { } }
entity Sensor { position: (0, 0, 4) BoxCollider { isTrigger: true } }
entity Wall { position: (0, 0, 6) BoxCollider { } }
entity Ground { position: (0, 0, 8) layer: Ground BoxCollider { } }
)");
    // The four boxes stand in one line at z 2, 4, 6 and 8, so the first one hit tells which were
    // filtered out. The default mask skips Hidden on its Ignore Raycast layer but keeps triggers.
    // A mask holds bits and not layer numbers: Ground is layer 8, so its mask is 1 << 8. The last
    // row selects a layer on which nothing stands.
    struct Case {
        int mask;
        bool triggers;
        const char* first;
    } cases[] = {
        {physics::kDefaultRaycastLayers, true, "/Sensor"},
        {physics::kDefaultRaycastLayers, false, "/Wall"},
        {physics::kAllLayers, true, "/Hidden"},
        {1 << layers::index("Ground"), true, "/Ground"},
        {layers::mask({"Ground", "Ignore Raycast"}), true, "/Hidden"},
        {1 << 20, true, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.first ? k.first : "none");
        RaycastHit hit;
        // The unbounded distance is spelled out only to reach the mask and trigger arguments
        // behind it.
        bool got = physics::raycast({0, 0, 0}, {0, 0, 1}, hit, kInfinity, k.mask, k.triggers);
        EXPECT_EQ(got, k.first != nullptr);
        // The hit is read only when there was one and one was expected; the line above has already
        // reported any mismatch.
        if (got && k.first) {
            EXPECT_EQ(hit.entity(), at(k.first));
        }
    }
}

TEST_F(PhysicsRaycast, OneColliderAlone) {
    scene(R"(
entity Blocker { position: (0, 0, 2) BoxCollider { } }
entity Truck { position: (0, 0, 6) layer: "Ignore Raycast" BoxCollider { isTrigger: true } }
)");
    Collider* truck = at("/Truck")->getComponent<Collider>();
    RaycastHit hit;
    // The truck is a trigger on the Ignore Raycast layer and stands behind Blocker, yet it is hit:
    // a collider's own raycast considers neither layers, nor triggers, nor what is in the way. The
    // very large bound must work like any other.
    ASSERT_TRUE(truck->raycast({{0, 0, 0}, {0, 0, 1}}, hit, 2147483648.0f));
    EXPECT_EQ(hit.collider(), truck);
    EXPECT_NEAR(hit.point.z, 5.5f, 1e-5f);
    // The near face is at 6 - 0.5 = 5.5, beyond the bound of 5.
    EXPECT_FALSE(truck->raycast({{0, 0, 0}, {0, 0, 1}}, hit, 5));
    EXPECT_FALSE(truck->raycast({{0, 3, 0}, {0, 0, 1}}, hit));
    // It answers for where the transform is now.
    at("/Truck")->transform().setPosition({0, 3, 6});
    // There is no step and no syncTransforms between the move and this cast, unlike in the scene
    // queries further down.
    EXPECT_TRUE(truck->raycast({{0, 3, 0}, {0, 0, 1}}, hit));
    truck->setEnabled(false);
    EXPECT_FALSE(truck->raycast({{0, 3, 0}, {0, 0, 1}}, hit));
}

TEST_F(PhysicsRaycast, RotatedAndScaledColliders) {
    scene(R"(
entity Board {
  rotation: (0, 45, 0)
  scale: 2
  entity Plank { scale: (3, 1, 1) BoxCollider { } }
}
)");
    RaycastHit hit;
    // A plank 6 long and 2 thick, turned 45 degrees about y.
    ASSERT_TRUE(physics::raycast({0, 10, 0}, {0, -1, 0}, hit));
    // The scales multiply down the hierarchy: 2 * (3, 1, 1) makes the unit box 6 by 2 by 2, with
    // its top at y 1.
    EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    // This point and the next are both about 2.83 from the centre. Along the length that is within
    // the half length of 3; across it, it is far beyond the half width of 1.
    ASSERT_TRUE(physics::raycast({2, 10, -2}, {0, -1, 0}, hit));  // along the plank's length
    EXPECT_FALSE(physics::raycast({2, 10, 2}, {0, -1, 0}, hit));   // across it, too far out
    // This ray runs along the plank's length and meets its end face, so the normal must have been
    // turned together with the collider.
    ASSERT_TRUE(physics::raycast({-10, 0, 10}, Vector3{1, 0, -1}.normalized(), hit));
    EXPECT_NEAR(distance(hit.normal, Vector3{-1, 0, 1}.normalized()), 0, 1e-4f);
}

// A collider's world box: a turned box's grows to hold its corners; a
// sphere's stays its radius however it turns (a spinning ball would
// otherwise look bigger than it is to whatever frames it).
TEST_F(PhysicsRaycast, WorldBoundsOfTurnedShapes) {
    // A square of half size 1 turned by 45 degrees reaches sqrt(2) along x and z. Treating the
    // sphere of radius 0.65 in the same way would give about 0.92 in y and z, where the table
    // expects 0.65.
    struct Case {
        const char* what;
        const char* entity;
        Vector3 min, max;
    } cases[] = {
        {"box", "position: (1, 2, 3) BoxCollider { size: (2, 4, 6) }", {0, 0, 0}, {2, 4, 6}},
        {"box turned 45 about y", "rotation: (0, 45, 0) BoxCollider { size: (2, 2, 2) }",
         {-std::sqrt(2.0f), -1, -std::sqrt(2.0f)}, {std::sqrt(2.0f), 1, std::sqrt(2.0f)}},
        {"sphere turned 45 about x", "position: (0, 1, 0) rotation: (45, 0, 0) SphereCollider { radius: 0.65 }",
         {-0.65f, 0.35f, -0.65f}, {0.65f, 1.65f, 0.65f}},
        {"sphere scaled and turned", "rotation: (30, 60, 10) scale: 2 SphereCollider { radius: 0.5 }", {-1, -1, -1}, {1, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene(std::string("entity Thing { ") + k.entity + " }");
        Vector3 mn, mx;
        at("/Thing")->getComponent<Collider>()->worldBounds(mn, mx);
        EXPECT_NEAR(distance(mn, k.min), 0, 1e-4f);
        EXPECT_NEAR(distance(mx, k.max), 0, 1e-4f);
    }
}

TEST_F(PhysicsRaycast, QueriesSeeMovedNewAndSwitchedOffColliders) {
    scene("entity Box { BoxCollider { } }");
    RaycastHit hit;
    ASSERT_TRUE(physics::raycast({0, 0, -5}, {0, 0, 1}, hit));
    // Moved in code, then cast in the same phase after syncTransforms.
    at("/Box")->transform().setPosition({0, 3, 0});
    // Needed because a scene query may still use the old place after a transform is written. The
    // two casts check both ends: the old place is empty and the new one is filled.
    physics::syncTransforms();
    EXPECT_FALSE(physics::raycast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_TRUE(physics::raycast({0, 3, -5}, {0, 0, 1}, hit));
    // Moved, then a new frame: seen without asking.
    at("/Box")->transform().setPosition({0, 6, 0});
    steps(1);
    EXPECT_TRUE(physics::raycast({0, 6, -5}, {0, 0, 1}, hit));
    // Made or switched off: at once.
    Entity* e = world().createEntity("Late");
    e->transform().setPosition({5, 0, 0});
    // The collider is added once the entity is in place, so it starts out at its final position
    // and the cast needs no sync.
    e->addComponent<SphereCollider>();
    EXPECT_TRUE(physics::raycast({5, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.entity(), e);
    e->setActive(false);
    EXPECT_FALSE(physics::raycast({5, 0, -5}, {0, 0, 1}, hit));
    // A size changed in code counts too.
    at("/Box")->getComponent<BoxCollider>()->size = {1, 1, 20};
    physics::syncTransforms();
    // The box is still at y 6 from the earlier move. Its new depth of 20 puts the near face at z
    // -10, so the ray has to start further back than in the casts above.
    ASSERT_TRUE(physics::raycast({0, 6, -20}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.point.z, -10, 1e-4f);
}

// Steps skip colliders whose way to the root was not written since the last
// step; whatever moves one, and a shape changed while nothing moved, must
// still be seen.
TEST_F(PhysicsRaycast, StillCollidersAreSeenAgainOnceAnythingAboveThemMoves) {
    struct Case {
        const char* what;
        // The change is stored as a function because its entities do not exist until the row's
        // scene is loaded. The lookups run when it is called.
        std::function<void()> change;
        Vector3 origin;  // a ray along +z from here hits the box's near face
        // The box is 1 by 1 by 4, so its face starts at z -2. A quarter turn shows the narrow
        // side, -0.5; a scale of 3 gives -6; a depth of 8 gives -4. Under Away with the local pose
        // kept, the box moves to x 10 and takes on that parent's quarter turn, again -0.5.
        float nearZ;
    } cases[] = {
        {"the grandparent moves", [] { at("/Top")->transform().setPosition({0, 4, 0}); }, {0, 4, -20}, -2},
        {"the parent turns", [] { at("/Top/Mid")->transform().setLocalEulerAngles({0, 90, 0}); }, {0, 0, -20}, -0.5f},
        {"the parent grows", [] { at("/Top/Mid")->transform().setLocalScale({1, 1, 3}); }, {0, 0, -20}, -6},
        {"the box's size", [] { at("/Top/Mid/Box")->getComponent<BoxCollider>()->size = {1, 1, 8}; }, {0, 0, -20}, -4},
        {"a new parent, world pose kept", [] { at("/Top/Mid/Box")->setParent(at("/Away"), true); }, {0, 0, -20}, -2},
        {"a new parent, local pose kept", [] { at("/Top/Mid/Box")->setParent(at("/Away"), false); }, {10, 0, -20}, -0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        scene("entity Top { entity Mid { entity Box { BoxCollider { size: (1, 1, 4) } } } }\n"
              "entity Away { position: (10, 0, 0), rotation: (0, 90, 0) }");
        steps(3);  // still: the next steps look at nothing but the counts
        RaycastHit hit;
        ASSERT_TRUE(physics::raycast({0, 0, -20}, {0, 0, 1}, hit));
        k.change();
        // A single step, without syncTransforms, has to be enough to notice the change.
        steps(1);
        ASSERT_TRUE(physics::raycast(k.origin, {0, 0, 1}, hit));
        // Two rows move the box under Away, so its path differs afterwards.
        EXPECT_EQ(hit.entity(), at("/Top/Mid/Box") ? at("/Top/Mid/Box") : at("/Away/Box"));
        EXPECT_NEAR(hit.point.z, k.nearZ, 1e-4f);
    }
}

TEST_F(PhysicsRaycast, BodiesAreHitWhereTheyAreAfterTheStep) {
    scene(R"(
entity Floor { position: (0, -0.5, 0) BoxCollider { size: (10, 1, 10) } }
entity Ball { position: (0, 3, 0) Rigidbody { } SphereCollider { } }
)");
    seconds(2);
    RaycastHit hit;
    ASSERT_TRUE(physics::raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.entity(), at("/Ball"));
    EXPECT_EQ(hit.rigidbody(), body("/Ball"));
    // The ball comes to rest on the floor's top at y 0, which puts its own top at 1. The tolerance
    // leaves room for a slightly uneven rest.
    EXPECT_NEAR(hit.point.y, 1, 0.02f);
}

TEST_F(PhysicsRaycast, OverlapSphereFindsShapesItReaches) {
    scene(R"(
entity A { position: (1.4, 0, 0) BoxCollider { } }
entity B { position: (0, 2, 0) SphereCollider { radius: 0.5 } }
entity C { position: (0, 0, 3) CapsuleCollider { radius: 0.5, height: 2, direction: 2 } }
entity D { position: (-1.2, 0, 0) SphereCollider { isTrigger: true } }
)");
    auto names = [](const std::vector<Collider*>& v) {
        std::vector<std::string> n;
        for (Collider* c : v) n.push_back(c->entity().name());
        // Sorting keeps the test independent of the order in which the overlap returns colliders.
        std::sort(n.begin(), n.end());
        return n;
    };
    // What counts is the distance to the surface and not to the centre: A is 1.4 - 0.5 = 0.9 away
    // and D 0.7, while B is 1.5 and C 2 away. The growing radii below take in B and then C, and
    // passing false leaves out D, the trigger.
    EXPECT_EQ(names(physics::overlapSphere({0, 0, 0}, 1)), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(names(physics::overlapSphere({0, 0, 0}, 1, physics::kAllLayers, false)), std::vector<std::string>{"A"});
    EXPECT_EQ(names(physics::overlapSphere({0, 0, 0}, 1.6f)), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(names(physics::overlapSphere({0, 0, 0}, 2.05f)), (std::vector<std::string>{"A", "B", "C", "D"}));
}

}  // namespace
