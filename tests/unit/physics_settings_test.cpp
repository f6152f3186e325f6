// The project's physics settings file: layer names, the collision matrix and
// gravity, with errors that name the file and line and apply nothing.
#include "physics_support.h"

namespace {

using namespace ty;

// Feeds settings text and scene text to the physics module and checks what reaches the layer
// table, the collision matrix, gravity and the component fields. These settings belong to the
// whole process, so the tests lean on the fixture, which resets them around each test and blanks
// the names of layers 8 and up afterwards. A good text has to take effect as a whole, and a bad
// one has to leave everything as it was. The last test goes through the scene loader and then
// reads and writes a field by name.
class PhysicsSettings : public phystest::PhysicsTest {};

TEST_F(PhysicsSettings, AGoodFileNamesLayersAndSetsTheMatrix) {
    std::string err;
    // Lines take effect in order: `ignore 9 9` followed by `collide 9 9` leaves layer 9 colliding
    // with itself.
    ASSERT_TRUE(physics::loadProjectSettingsText(R"(# the yard's layers
layer 8 Ground
layer 9 "Truck Body"     # names may hold spaces
ignore Ground "Truck Body"
ignore 9 9
collide 9 9
ignore Water UI
gravity 0 -20 0
)",
                                                 "physics.txt", err))
        << err;
    EXPECT_EQ(layers::index("Ground"), 8);
    EXPECT_EQ(layers::index("Truck Body"), 9);
    EXPECT_FALSE(physics::layersCollide(8, 9));
    // One `ignore` line has to clear both halves of the matrix, so the pair is asked in both
    // orders.
    EXPECT_FALSE(physics::layersCollide(9, 8));
    EXPECT_TRUE(physics::layersCollide(9, 9));
    // The text gives Water and UI no index; they are known before the load, as layers 4 and 5.
    EXPECT_FALSE(physics::layersCollide(4, 5));
    EXPECT_TRUE(physics::layersCollide(0, 8));
    EXPECT_EQ(physics::gravity(), Vector3(0, -20, 0));
    physics::resetSettings();
    EXPECT_TRUE(physics::layersCollide(8, 9));
    EXPECT_EQ(physics::gravity(), Vector3(0, -9.81f, 0));
}

TEST_F(PhysicsSettings, BadLinesAreErrorsWithTheirPlace) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"layer 8 Ground\nlayers 9 Truck\n", "physics.txt:2: unknown setting 'layers'"},
        {"layer 40 Far\n", "physics.txt:1: layer index '40'"},
        {"layer 8\n", "physics.txt:1: usage: layer INDEX NAME"},
        {"\n\nignore Ground Truck\n", "physics.txt:3: unknown layer 'Ground'"},
        {"layer 8 Ground\nlayer 9 Ground\n", "physics.txt:2: layer name 'Ground' is already layer 8"},
        {"layer 8 \"Open\n", "physics.txt:1: a quoted name is not closed"},
        {"gravity 0 -9.81\n", "physics.txt:1: usage: gravity X Y Z"},
        {"ignore 3 32\n", "physics.txt:1: layer 32 is out of range"},
    };
    // Nothing is reset between cases, so they also rely on a failed load leaving no names behind.
    // Had the first case kept Ground, the fourth would complain about Truck instead.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::string err;
        EXPECT_FALSE(physics::loadProjectSettingsText(k.text, "physics.txt", err));
        EXPECT_TRUE(tytest::hasAll(err, {k.message}));
    }
    // Nothing of a bad file is applied, not even its good lines.
    std::string err;
    // The bad line comes last, after three valid ones whose values all differ from the defaults,
    // so applying lines while parsing would show below.
    EXPECT_FALSE(physics::loadProjectSettingsText("layer 8 Ground\ngravity 0 0 0\nignore 0 0\nbad\n", "p.txt", err));
    EXPECT_EQ(layers::index("Ground"), -1);
    EXPECT_EQ(physics::gravity(), Vector3(0, -9.81f, 0));
    EXPECT_TRUE(physics::layersCollide(0, 0));
    EXPECT_FALSE(physics::loadProjectSettings("/nonexistent/physics.txt", err));
    EXPECT_TRUE(tytest::hasAll(err, {"/nonexistent/physics.txt"}));
}

TEST_F(PhysicsSettings, ComponentsAreRegisteredWithTheirFields) {
    scene(R"(
entity Yard {
  Rigidbody { mass: 4, drag: 0.5, angularDrag: 1, useGravity: false, isKinematic: true, detectCollisions: false }
  BoxCollider { isTrigger: true, center: (0, 1, 0), size: (2, 3, 4) }
  entity S { SphereCollider { radius: 2 } }
  entity C { CapsuleCollider { radius: 0.3, height: 1.5, direction: 2 } }
  entity P { BoxCollider2D { size: (3, 2), offset: (0.5, 0.25) } }
  entity W { WheelCollider { radius: 0.35, suspensionDistance: 0.2, suspensionSpring: { spring: 20000, damper: 2000 },
                             forwardFriction: { stiffness: 2 }, motorTorque: 10, brakeTorque: 5, steerAngle: 12 } }
}
)");
    Entity* y = at("/Yard");
    auto* rb = y->getComponent<Rigidbody>();
    EXPECT_EQ(rb->mass, 4);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_EQ(rb->angularDrag, 1);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_FALSE(rb->detectCollisions);
    auto* box = y->getComponent<BoxCollider>();
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size, Vector3(2, 3, 4));
    EXPECT_EQ(box->center, Vector3(0, 1, 0));
    EXPECT_EQ(at("/Yard/S")->getComponent<SphereCollider>()->radius, 2);
    EXPECT_EQ(at("/Yard/C")->getComponent<CapsuleCollider>()->direction, 2);
    auto* flat = at("/Yard/P")->getComponent<BoxCollider2D>();
    EXPECT_EQ(flat->size, Vector2(3, 2));
    // The scene's 2D `offset` lands in `center`, with z left at 0.
    EXPECT_EQ(flat->center, Vector3(0.5f, 0.25f, 0));
    auto* w = at("/Yard/W")->getComponent<WheelCollider>();
    EXPECT_EQ(w->suspensionSpring.spring, 20000);
    EXPECT_EQ(w->suspensionSpring.targetPosition, 0.5f);  // untouched fields keep their defaults
    EXPECT_EQ(w->forwardFriction.stiffness, 2);
    EXPECT_EQ(w->forwardFriction.extremumSlip, 0.4f);
    EXPECT_EQ(w->steerAngle, 12);
    // The wheel's entity has no Rigidbody of its own; the wheel finds the one on its parent.
    EXPECT_EQ(w->attachedRigidbody(), rb);
    // The driver reads and writes them by name.
    Value v;
    std::string err;
    // The scene made the body kinematic with drag 0.5. With both cleared, and gravity already off,
    // a step leaves the velocity exactly as written.
    rb->isKinematic = false;
    rb->drag = 0;
    ASSERT_TRUE(setField(*rb, "velocity", Value::list({Value::fromNumber(1), Value::fromNumber(2), Value::fromNumber(3)}),
                         *std::make_unique<RuntimeContext>(), err))
        << err;
    steps(1);
    ASSERT_TRUE(getField(*rb, "velocity", v, err)) << err;
    EXPECT_EQ(v.toJson(), "[1,2,3]");
    // Unknown fields are errors, never defaults.
    EXPECT_FALSE(load("entity X { SphereCollider { radius: 1, size: 2 } }", &err));
    EXPECT_TRUE(tytest::hasAll(err, {"SphereCollider", "size"}));
    // A scene has to name a concrete collider; the plain Collider type is refused even with no
    // fields.
    EXPECT_FALSE(load("entity X { Collider { } }", &err));
}

}  // namespace
