// Meshes: the built-in shapes (sizes, outward normals, front faces), meshes
// built in code, and the mesh components from scene files.
#include <gtest/gtest.h>

#include "platform/render/mesh.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using namespace ty;

class RenderMeshTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        render::registerTypes(Registry::instance());
    }
};

// Every triangle's corners run clockwise seen from the side its normals face.
void expectFrontFacesOutward(const Mesh& m, const char* what) {
    const auto& v = m.vertices();
    const auto& n = m.normals();
    const auto& t = m.triangles();
    ASSERT_TRUE(m.valid()) << what;
    ASSERT_EQ(n.size(), v.size()) << what;
    for (size_t i = 0; i < t.size(); i += 3) {
        Vector3 face = cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        Vector3 avg = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
        ASSERT_GT(dot(face, avg), 0) << what << ": triangle " << i / 3 << " faces inward";
    }
}

TEST_F(RenderMeshTest, PrimitivesHaveTheirSizesAndFaceOutward) {
    struct Case {
        Primitive p;
        const char* name;
        Vector3 extents;
    } cases[] = {
        {Primitive::Box, "box", {0.5f, 0.5f, 0.5f}},           {Primitive::Sphere, "sphere", {0.5f, 0.5f, 0.5f}},
        {Primitive::Cylinder, "cylinder", {0.5f, 1, 0.5f}},    {Primitive::Capsule, "capsule", {0.5f, 1, 0.5f}},
        {Primitive::Plane, "plane", {5, 0, 5}},                {Primitive::Quad, "quad", {0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        for (auto mesh : {Mesh::shared(c.p), Mesh::sharedLight(c.p)}) {
            ASSERT_NE(mesh, nullptr) << c.name;
            // The light shapes have fewer sides, so they may fall a little short.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(mesh->boundsExtents()[k], c.extents[k], 0.015) << c.name;
            EXPECT_EQ(mesh->boundsCenter(), Vector3::zero()) << c.name;
            EXPECT_EQ(mesh->uv().size(), mesh->vertices().size()) << c.name;
            for (const Vector3& n : mesh->normals()) EXPECT_NEAR(n.magnitude(), 1, 1e-4) << c.name;
            expectFrontFacesOutward(*mesh, c.name);
        }
    }
    EXPECT_EQ(Mesh::shared(Primitive::None), nullptr);
    EXPECT_LT(Mesh::sharedLight(Primitive::Sphere)->triangles().size(), Mesh::shared(Primitive::Sphere)->triangles().size());
}

TEST_F(RenderMeshTest, FlatShapesFaceWhereAuthorsExpect) {
    // The plane lies on the ground facing up; the quad faces a camera that
    // looks along +z.
    for (const Vector3& n : Mesh::shared(Primitive::Plane)->normals()) EXPECT_EQ(n, Vector3::up());
    for (const Vector3& n : Mesh::shared(Primitive::Quad)->normals()) EXPECT_EQ(n, Vector3::back());
}

TEST_F(RenderMeshTest, RecalculatedNormalsPointOutOfTheFront) {
    // A strip laid from start to end over the ground, as a path is drawn:
    // vertices [start + side, start - side, end + side, end - side] with side
    // = cross(end - start, up), triangles (0, 2, 1) and (2, 3, 1).
    struct Case {
        Vector3 start, end;
    } cases[] = {{{0, 0, 0}, {0, 0, 3}}, {{1, 0, 1}, {4, 0, -2}}, {{0, 0, 0}, {-2, 0, 0}}};
    for (const Case& c : cases) {
        Vector3 side = cross(c.end - c.start, Vector3::up()).normalized() * 0.05f;
        Mesh m;
        m.setVertices({c.start + side, c.start - side, c.end + side, c.end - side});
        m.setTriangles({0, 2, 1, 2, 3, 1});
        m.recalculateNormals();
        for (const Vector3& n : m.normals()) EXPECT_EQ(n, Vector3::up());
    }
    // Shared corners get the mean of their faces; an unused vertex gets none.
    Mesh roof;
    roof.setVertices({{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {9, 9, 9}});
    roof.setTriangles({0, 3, 1, 1, 4, 2});
    roof.recalculateNormals();
    EXPECT_EQ(roof.normals()[1], Vector3::up());
    EXPECT_EQ(roof.normals()[5], Vector3::zero());
    EXPECT_GT(roof.normals()[0].y, 0);
    EXPECT_LT(roof.normals()[0].x, 0);
}

TEST_F(RenderMeshTest, ChangesCountAndBoundsFollowTheVertices) {
    Mesh m;
    uint64_t v0 = m.version();
    m.setVertices({{0, 0, 0}, {2, 0, 0}, {0, 4, -2}});
    EXPECT_GT(m.version(), v0);
    EXPECT_EQ(m.boundsCenter(), Vector3(1, 2, -1));
    EXPECT_EQ(m.boundsExtents(), Vector3(1, 2, 1));
    m.setTriangles({0, 1, 3});
    EXPECT_FALSE(m.valid()) << "index 3 names no vertex";
    m.setTriangles({0, 1});
    EXPECT_FALSE(m.valid()) << "not a whole triangle";
    Mesh copy(m);
    EXPECT_NE(copy.uid(), m.uid());
    EXPECT_EQ(copy.vertices().size(), 3u);
}

TEST_F(RenderMeshTest, FiltersComeFromDataAndMeshesFromCode) {
    ASSERT_TRUE(load("entity Crate { MeshFilter { primitive: box }  MeshRenderer { material: asset(\"Orange\") } }\n"
                     "entity Ball { MeshFilter { primitive: Sphere } }"));
    auto* crate = at("/Crate")->getComponent<MeshFilter>();
    EXPECT_EQ(crate->sharedMesh(), Mesh::shared(Primitive::Box).get());
    auto* renderer = at("/Crate")->getComponent<MeshRenderer>();
    EXPECT_EQ(renderer->filter(), crate);
    EXPECT_EQ(at("/Ball")->getComponent<MeshFilter>()->primitive, Primitive::Sphere);

    // Editing a primitive in code makes an own copy; the shared one stays.
    Mesh& own = crate->editableMesh();
    own.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(crate->sharedMesh(), &own);
    EXPECT_EQ(Mesh::shared(Primitive::Box)->vertices().size(), 24u);
    // Choosing a primitive again from data drops the code's mesh.
    std::string error;
    RuntimeContext ctx;
    ASSERT_TRUE(setField(*crate, "primitive", Value::word("quad"), ctx, error)) << error;
    EXPECT_EQ(crate->sharedMesh(), Mesh::shared(Primitive::Quad).get());

    std::string err;
    EXPECT_FALSE(load("entity X { MeshFilter { primitive: pyramid } }", &err, "Bad"));
    EXPECT_TRUE(tytest::hasAll(err, {"Bad.scene:1", "MeshFilter.primitive", "pyramid"})) << err;
}

TEST_F(RenderMeshTest, LiveRenderersAreTheEnabledOnesOnActiveEntities) {
    ASSERT_TRUE(load("entity A { MeshFilter { primitive: box }  MeshRenderer { } }\n"
                     "entity B { active: false  MeshFilter { primitive: box }  MeshRenderer { } }\n"
                     "entity C { MeshFilter { primitive: box }  MeshRenderer { enabled: false } }"));
    auto live = [] { return MeshRenderer::live().size(); };
    EXPECT_EQ(live(), 1u);
    at("/B")->setActive(true);
    EXPECT_EQ(live(), 2u);
    at("/C")->getComponent<MeshRenderer>()->setEnabled(true);
    EXPECT_EQ(live(), 3u);
    at("/A")->setActive(false);
    EXPECT_EQ(live(), 2u);
    w().destroy(at("/B"));
    frames(1);
    EXPECT_EQ(live(), 1u);
    EXPECT_EQ(MeshRenderer::live().front(), at("/C")->getComponent<MeshRenderer>());
}

TEST_F(RenderMeshTest, WorldMatrixFollowsTheParents) {
    ASSERT_TRUE(load("entity P { position: (1, 2, 3)  rotation: (0, 90, 0)  scale: 2\n"
                     "  entity C { position: (1, 0, 0)  rotation: (30, 0, 10)  scale: (1, 3, 1) } }"));
    Transform& c = at("/P/C")->transform();
    Matrix4 m = worldMatrix(c);
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 2, 3}, Vector3{-0.5f, 0.25f, 4}})
        EXPECT_EQ(m.transformPoint(p), c.transformPoint(p)) << p.x << "," << p.y << "," << p.z;
}

}  // namespace
