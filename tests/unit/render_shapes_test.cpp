// The toy shapes (platform/render/shapes.h): every kind is a closed surface
// facing out, fills the size it is given, and is one shared mesh per description;
// descriptions come from scene files with an error at the line for a bad one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "platform/core/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/shapes.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using namespace ty;

class RenderShapesTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        render::registerTypes(Registry::instance());
    }
};

using Key = std::tuple<long, long, long>;
Key keyOf(Vector3 p) {
    // Corners closer than 0.1 mm are one corner (seams repeat vertices).
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// Closed: every edge of every triangle, corners welded by position, is met by
// exactly one triangle running along it the other way. A hole, a flipped
// triangle or a crack between two parts breaks that.
int openEdges(const Mesh& m) {
    std::map<Key, int> ids;
    auto id = [&](int v) { return ids.emplace(keyOf(m.vertices()[v]), static_cast<int>(ids.size())).first->second; };
    std::map<std::pair<int, int>, int> edges;
    const auto& t = m.triangles();
    for (size_t i = 0; i < t.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            int a = id(t[i + k]), b = id(t[i + (k + 1) % 3]);
            if (a != b) ++edges[{a, b}];
        }
    int open = 0;
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (n != 1 || back == edges.end() || back->second != 1) ++open;
    }
    return open;
}

// The enclosed volume; above zero when the front faces look out.
double volume(const Mesh& m) {
    double sum = 0;
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    for (size_t i = 0; i < t.size(); i += 3) sum += dot(v[t[i]], cross(v[t[i + 1]], v[t[i + 2]]));
    return sum / 6;
}

struct Case {
    const char* name;
    ShapeDesc desc;
    bool convex;        // every face looks away from the centre
    int maxTriangles;   // what a scenery copy may cost
};

const Case kCases[] = {
    {"cab", {ShapeKind::RoundedBox, {1.7f, 1.5f, 1.1f}, 0.25f, 0, 0}, true, 400},
    {"square-edged box", {ShapeKind::RoundedBox, {2, 1, 3}, 0, 0, 0}, true, 400},
    {"round all over", {ShapeKind::RoundedBox, {1, 1, 1}, 5, 3, 0}, true, 800},
    {"windscreen", {ShapeKind::Pane, {1.4f, 0.6f, 0.05f}, 0.15f, 0, 0}, true, 120},
    {"square pane", {ShapeKind::Pane, {1, 2, 0.1f}, 0, 0, 0}, true, 120},
    {"tyre", {ShapeKind::Tyre, {0.5f, 0.8f, 0.8f}, 0.12f, 0, 0}, true, 400},
    {"hub", {ShapeKind::Hub, {0.55f, 0.45f, 0.45f}, 0, 5, 0}, false, 300},
    {"headlight", {ShapeKind::Lamp, {0.3f, 0.3f, 0.1f}, 0, 0, 0}, true, 150},
    {"eyes", {ShapeKind::Eyes, {1.0f, 0.5f, 0.08f}, 0, 0, 0}, false, 300},
    {"smile", {ShapeKind::Smile, {0.6f, 0.2f, 0.05f}, 0, 0, 0}, false, 150},
    {"crown", {ShapeKind::Crown, {3.9f, 3.6f, 3.9f}, 0, 0, 4}, false, 700},
    {"bush", {ShapeKind::Bush, {2.4f, 1.2f, 1.4f}, 0, 0, 1}, false, 400},
    {"pine", {ShapeKind::Pine, {2.6f, 4.5f, 2.6f}, 0, 0, 0}, false, 150},
    {"roof", {ShapeKind::Roof, {5.8f, 2.4f, 5.8f}, 0, 0, 0}, true, 10},
    {"fence", {ShapeKind::Fence, {4, 1, 0.2f}, 0, 0, 0}, false, 300},
};

TEST_F(RenderShapesTest, EveryShapeIsClosedFacesOutAndFillsItsSize) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto mesh = shapes::build(c.desc);
        ASSERT_NE(mesh, nullptr);
        const Mesh& m = *mesh;
        ASSERT_TRUE(m.valid());
        ASSERT_FALSE(m.triangles().empty());
        ASSERT_EQ(m.normals().size(), m.vertices().size());
        EXPECT_EQ(m.uv().size(), m.vertices().size());
        EXPECT_LE(static_cast<int>(m.triangles().size() / 3), c.maxTriangles);

        // Centred, and exactly the size asked for.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m.boundsCenter()[k], 0, 1e-4) << "axis " << k;
            EXPECT_NEAR(m.boundsExtents()[k] * 2, c.desc.size[k], 1e-4) << "axis " << k;
        }
        EXPECT_EQ(openEdges(m), 0);
        double box = static_cast<double>(c.desc.size.x) * c.desc.size.y * c.desc.size.z;
        EXPECT_GT(volume(m), 0.05 * box) << "inside out, or flat";
        if (c.convex) {
            EXPECT_LE(volume(m), box * 1.0001);
        }

        const auto& v = m.vertices();
        const auto& n = m.normals();
        const auto& t = m.triangles();
        for (const Vector3& normal : n) ASSERT_NEAR(normal.magnitude(), 1, 1e-4);
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 face = cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // The front faces the way the corners' normals say (lighting and
            // culling agree)...
            ASSERT_GT(dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]), 0) << "triangle " << i / 3;
            // ...and for a convex shape that is away from the middle.
            if (c.convex) {
                Vector3 mid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3;
                ASSERT_GE(dot(face.normalized(), mid), -1e-4f) << "triangle " << i / 3 << " faces in";
            }
        }
    }
}

TEST_F(RenderShapesTest, RoundedBoxesKeepTheirFlatFacesAndLoseTheirCorners) {
    // Half a metre of radius on a 2 x 1 x 3 box: the analytic volume of the
    // rounded box, which the faceted one approaches from below.
    const float w = 2, h = 1, d = 3, r = 0.4f;
    auto m = shapes::build({ShapeKind::RoundedBox, {w, h, d}, r, 4, 0});
    ASSERT_NE(m, nullptr);
    const double a = w - 2 * r, b = h - 2 * r, c = d - 2 * r;
    const double pi = 3.14159265358979;
    const double exact = a * b * c + 2 * r * (a * b + b * c + a * c) + pi * r * r * (a + b + c) + 4.0 / 3 * pi * r * r * r;
    EXPECT_LT(volume(*m), exact);
    EXPECT_GT(volume(*m), exact * 0.98);
    // The middle of each face is flat: the top's corners of the flat part lie
    // at y = h / 2 facing straight up, and no vertex is further out than the corner's
    // sphere allows.
    bool topMiddle = false;
    for (size_t i = 0; i < m->vertices().size(); ++i) {
        Vector3 p = m->vertices()[i];
        if (std::abs(p.x) <= w / 2 - r + 1e-5f && std::abs(p.z) <= d / 2 - r + 1e-5f && p.y > 0) {
            EXPECT_NEAR(p.y, h / 2, 1e-5);
            EXPECT_EQ(m->normals()[i], Vector3::up());
            topMiddle = true;
        }
        Vector3 inner{std::clamp(p.x, -(w / 2 - r), w / 2 - r), std::clamp(p.y, -(h / 2 - r), h / 2 - r),
                      std::clamp(p.z, -(d / 2 - r), d / 2 - r)};
        EXPECT_NEAR((p - inner).magnitude(), r, 1e-4);
    }
    EXPECT_TRUE(topMiddle);
}

TEST_F(RenderShapesTest, ShapesLookAndTurnTheWayTheirUsersExpect) {
    // A face's parts and lamps look along +z: their front is at +z, and the
    // front's middle faces straight out.
    for (ShapeKind k : {ShapeKind::Lamp, ShapeKind::Eyes, ShapeKind::Smile, ShapeKind::Pane}) {
        auto m = shapes::build({k, {0.6f, 0.3f, 0.1f}, 0.05f, 0, 0});
        float frontmost = -1;
        Vector3 normal;
        for (size_t i = 0; i < m->vertices().size(); ++i)
            if (m->vertices()[i].z > frontmost) {
                frontmost = m->vertices()[i].z;
                normal = m->normals()[i];
            }
        EXPECT_NEAR(frontmost, 0.05f, 1e-4) << static_cast<int>(k);
        EXPECT_GT(normal.z, 0.9f) << static_cast<int>(k);
    }
    // A smile's ends are higher than its middle.
    auto smile = shapes::build({ShapeKind::Smile, {0.6f, 0.2f, 0.05f}, 0, 0, 0});
    float lowestAtMiddle = 1, lowestAtEnds = 1;
    for (const Vector3& p : smile->vertices()) {
        if (std::abs(p.x) < 0.03f) lowestAtMiddle = std::min(lowestAtMiddle, p.y);
        if (std::abs(p.x) > 0.27f) lowestAtEnds = std::min(lowestAtEnds, p.y);
    }
    EXPECT_LT(lowestAtMiddle + 0.05f, lowestAtEnds);
    // A tyre turns about x: round across y and z, flat sides at +-x.
    auto tyre = shapes::build({ShapeKind::Tyre, {0.5f, 0.8f, 0.8f}, 0.1f, 0, 0});
    for (const Vector3& p : tyre->vertices()) EXPECT_LE(std::hypot(p.y, p.z), 0.4f + 1e-4f);
    // A roof's ridge runs along x on top.
    auto roof = shapes::build({ShapeKind::Roof, {4, 2, 3}, 0, 0, 0});
    for (const Vector3& p : roof->vertices())
        if (p.y > 0.99f) {
            EXPECT_NEAR(p.z, 0, 1e-5);
        }
    // Crowns differ by seed, and the same seed gives the same crown.
    auto a = shapes::build({ShapeKind::Crown, {3, 3, 3}, 0, 0, 1});
    auto b = shapes::build({ShapeKind::Crown, {3, 3, 3}, 0, 0, 2});
    auto a2 = shapes::build({ShapeKind::Crown, {3, 3, 3}, 0, 0, 1});
    EXPECT_NE(a->vertices()[200], b->vertices()[200]);
    EXPECT_EQ(a->vertices()[200], a2->vertices()[200]);
}

TEST_F(RenderShapesTest, FiltersShareOneMeshPerShapeAndEditCopies) {
    ASSERT_TRUE(load("entity A { MeshFilter { shape: { kind: roundedBox, size: (1.7, 1.5, 1.1), round: 0.25 } } }\n"
                     "entity B { MeshFilter { shape: { kind: roundedBox, size: (1.7, 1.5, 1.1), round: 0.25 } } }\n"
                     "entity C { MeshFilter { shape: { kind: roundedBox, size: (1.7, 1.5, 1.2), round: 0.25 } } }\n"
                     "entity D { MeshFilter { shape: { kind: crown, size: (3, 3, 3) } } }"));
    auto* a = at("/A")->getComponent<MeshFilter>();
    auto* b = at("/B")->getComponent<MeshFilter>();
    auto* c = at("/C")->getComponent<MeshFilter>();
    ASSERT_NE(a->sharedMesh(), nullptr);
    EXPECT_EQ(a->sharedMesh(), b->sharedMesh()) << "one mesh, one instanced draw";
    EXPECT_NE(a->sharedMesh(), c->sharedMesh());
    EXPECT_NEAR(a->sharedMesh()->boundsExtents().z * 2, 1.1f, 1e-4);
    // Fields left out keep their defaults.
    EXPECT_EQ(at("/D")->getComponent<MeshFilter>()->shape.round, ShapeDesc{}.round);

    // Code that edits one filter's mesh gets its own copy; the others keep
    // the shared one.
    const Mesh* shared = b->sharedMesh();
    size_t corners = shared->vertices().size();
    a->editableMesh().setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(b->sharedMesh(), shared);
    EXPECT_EQ(shared->vertices().size(), corners);
    // A primitive chosen from data replaces the shape.
    std::string error;
    RuntimeContext ctx;
    ASSERT_TRUE(setField(*b, "primitive", Value::word("box"), ctx, error)) << error;
    EXPECT_EQ(b->sharedMesh(), Mesh::shared(Primitive::Box).get());
    EXPECT_EQ(b->shape.kind, ShapeKind::None);
}

TEST_F(RenderShapesTest, BadShapesAreErrorsAtTheirLine) {
    struct Bad {
        const char* text;
        const char* says;
    } cases[] = {
        {"entity X {\n  MeshFilter { shape: { kind: pyramid } } }", "pyramid"},
        {"entity X {\n  MeshFilter { shape: { kind: pane, size: (1, 0, 1) } } }", "size must be above 0"},
        {"entity X {\n  MeshFilter { shape: { kind: tyre, size: (1, 1, 1), round: -1 } } }", "round must be 0"},
        {"entity X {\n  MeshFilter { shape: { kind: fence, count: 500 } } }", "count must be 0 to 64"},
        {"entity X {\n  MeshFilter { shape: { kind: crown, colour: 3 } } }", "colour"},
        {"entity X {\n  MeshFilter { shape: crown } }", "record"},
    };
    for (const Bad& c : cases) {
        std::string err;
        EXPECT_FALSE(load(c.text, &err, "Bad")) << c.text;
        EXPECT_TRUE(tytest::hasAll(err, {"Bad.scene:2", "MeshFilter.shape", c.says})) << err;
    }
    EXPECT_EQ(shapes::build({ShapeKind::Pane, {1, -1, 1}, 0, 0, 0}), nullptr);
    EXPECT_EQ(shapes::build({}), nullptr);
}

TEST_F(RenderShapesTest, SmallPartsAreDrawnOnlyNearTheCamera) {
    std::string error;
    ASSERT_TRUE(load("entity Near { position: (0, 0, 10)  DrawDistance { distance: 50 }\n"
                     "  entity Door { MeshFilter { primitive: box }  MeshRenderer { } } }\n"
                     "entity Far { position: (0, 0, 100)  DrawDistance { distance: 50 }  MeshFilter { primitive: box }  MeshRenderer { }\n"
                     "  entity Fence { MeshFilter { primitive: box }  MeshRenderer { } } }",
                     &error))
        << error;
    Entity* cam = w().createEntity("Cam");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    frames(1);
    auto drawn = [](const char* path) { return at(path)->getComponent<MeshRenderer>()->enabled(); };
    EXPECT_TRUE(drawn("/Near/Door"));
    EXPECT_FALSE(drawn("/Far"));
    EXPECT_FALSE(drawn("/Far/Fence")) << "children go with their parent";
    EXPECT_EQ(MeshRenderer::live().size(), 1u);
    // The camera drives on: the near one falls behind, the far one comes up
    // (each looks again within 8 frames).
    at("/Cam")->transform().setPosition({0, 0, 90});
    frames(8);
    EXPECT_FALSE(drawn("/Near/Door"));
    EXPECT_TRUE(drawn("/Far"));
    EXPECT_TRUE(drawn("/Far/Fence"));
    EXPECT_EQ(MeshRenderer::live().size(), 2u);
}

// A look reads the kept positions of the part and the camera unless one of
// them is stale: every way of moving either one, through itself, an entity
// above it, a new parent or another main camera, must show in the next look
// exactly as working the positions out afresh does.
TEST_F(RenderShapesTest, DrawDistanceSeesEveryWayThePartOrCameraMoves) {
    struct Case {
        const char* what;
        std::function<void()> move;
    };
    const std::vector<Case> cases = {
        {"the camera's rig drives off", [] { at("/Rig")->transform().setPosition({0, 0, -100}); }},
        {"the camera itself drives off", [] { at("/Rig/Cam")->transform().setLocalPosition({0, 0, -100}); }},
        {"the street moves away", [] { at("/Street")->transform().setPosition({0, 0, 200}); }},
        {"the street turns the house behind the camera", [] { at("/Street")->transform().setEulerAngles({0, 180, 0}); }},
        {"the street grows", [] { at("/Street")->transform().setLocalScale({2, 2, 2}); }},
        {"the house itself moves", [] { at("/Street/House")->transform().setLocalPosition({0, 0, 90}); }},
        {"the house joins a far street", [] { at("/Street/House")->setParent(at("/Far"), false); }},
        {"another camera takes over, its way as long and as often written",
         [this] {
             auto written = [](Entity* e) {
                 uint64_t n = 0;
                 for (; e; e = e->parent()) n += e->transform().changeCount();
                 return n;
             };
             at("/Rig/Cam")->getComponent<Camera>()->setEnabled(false);
             Entity* rig = w().createEntity("OtherRig");
             Entity* other = w().createEntity("Other");
             other->setParent(rig, false);
             other->setTag("MainCamera");
             other->addComponent<Camera>();
             rig->transform().setPosition({0, 0, 300});
             while (written(other) < written(at("/Rig/Cam"))) rig->transform().setPosition({0, 0, 300});
             ASSERT_EQ(written(other), written(at("/Rig/Cam"))) << "set up as the old camera's";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(load("entity Rig { position: (0, 0, 20) }\n"
                         "entity Street { entity House { position: (0, 0, 40)  DrawDistance { distance: 50 }\n"
                         "  MeshFilter { primitive: box }  MeshRenderer { } } }\n"
                         "entity Far { position: (0, 0, 500) }",
                         &error))
            << error;
        Entity* cam = w().createEntity("Cam");
        cam->setParent(at("/Rig"), false);
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
        frames(9);
        Entity* house = at("/Street/House");
        ASSERT_NE(house, nullptr);
        ASSERT_TRUE(house->getComponent<MeshRenderer>()->enabled());
        c.move();
        frames(8);
        house = at(house->parent() == at("/Far") ? "/Far/House" : "/Street/House");
        Camera* main = Camera::main();
        ASSERT_NE(main, nullptr);
        const float d = (main->transform().position() - house->transform().position()).magnitude();
        ASSERT_GT(d, 50) << "the case must take the house out of reach";
        EXPECT_FALSE(house->getComponent<MeshRenderer>()->enabled());
        EXPECT_FALSE(house->getComponent<DrawDistance>()->drawn);
        // and back within reach: the look after sees that too
        house->setParent(at("/Street"), false);
        house->transform().setLocalPosition({0, 0, 0});
        at("/Street")->transform().setPosition({0, 0, 0});
        at("/Street")->transform().setEulerAngles({0, 0, 0});
        at("/Street")->transform().setLocalScale({1, 1, 1});
        main->transform().setPosition({0, 0, 10});
        frames(8);
        EXPECT_TRUE(house->getComponent<MeshRenderer>()->enabled());
    }
}

}  // namespace
