// Number triples, the numerals' meshes and the camera's fit: every digit is
// an outward-facing solid of the stated size (a face turned inward is culled
// and shows a hole), the digits differ, a piece's two-faced numeral reads
// upright from either side, and the view widens on a narrow screen but never
// narrows below the scene's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "games/triples/triples_camera.h"
#include "games/triples/triples_numeral.h"
#include "platform/render/mesh.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using truckyard::numeralMesh;

// The mesh's points as the row shows them: stood up by a quarter turn about x.
std::vector<ty::Vector3> upright(const ty::Mesh& m) {
    const ty::Quaternion up = ty::Quaternion::euler({90, 0, 0});
    std::vector<ty::Vector3> out;
    for (ty::Vector3 p : m.vertices()) out.push_back(up * p);
    return out;
}

// Every triangle's front faces the way its corners' normals point.
int inwardTriangles(const ty::Mesh& m) {
    int inward = 0;
    const auto& v = m.vertices();
    const auto& n = m.normals();
    const auto& t = m.triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        ty::Vector3 face = ty::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
        if (ty::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0) ++inward;
    }
    return inward;
}

TEST(TriplesNumeral, EveryDigitIsAnOutwardFacingSolidOfTheStatedSize) {
    for (int d = 0; d <= 9; ++d) {
        SCOPED_TRACE("digit " + std::to_string(d));
        auto mesh = numeralMesh(d);
        ASSERT_TRUE(mesh);
        ASSERT_TRUE(mesh->valid());
        ASSERT_FALSE(mesh->triangles().empty());
        ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
        EXPECT_EQ(inwardTriangles(*mesh), 0);
        ty::Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (ty::Vector3 p : upright(*mesh))
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        ty::Vector3 e = (hi - lo) * 0.5f, c = (hi + lo) * 0.5f;
        EXPECT_NEAR(e.y * 2, truckyard::kNumeralHeight, 0.05f);
        EXPECT_LE(e.x * 2, 2.6f);
        EXPECT_GE(e.x * 2, 1.2f) << "a digit as thin as a stick";
        EXPECT_NEAR(e.z * 2, 0.64f, 0.03f);  // a 14-sided tube, a little less than round
        EXPECT_NEAR(c.y, 0, 0.05f);
        EXPECT_NEAR(c.z, 0, 1e-4f);
    }
    EXPECT_FALSE(numeralMesh(-1));
    EXPECT_FALSE(numeralMesh(10));
    // one mesh per digit, shared
    EXPECT_EQ(numeralMesh(4), numeralMesh(4));
}

TEST(TriplesNumeral, SixAndNineAreEachOtherTurnedHalfRound) {
    auto sorted = [](const std::vector<ty::Vector3>& v, float turn) {
        std::vector<std::array<float, 3>> out;
        for (ty::Vector3 p : v) out.push_back({std::round(p.x * turn * 1e4f), std::round(p.y * turn * 1e4f), std::round(p.z * 1e4f)});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(sorted(upright(*numeralMesh(6)), -1), sorted(upright(*numeralMesh(9)), 1));
    // and the rest differ in shape
    EXPECT_NE(numeralMesh(2)->vertices().size(), numeralMesh(5)->vertices().size());
}

TEST(TriplesNumeral, ATwoFacedNumeralIsUprightFromEitherSideOfItsToken) {
    auto one = numeralMesh(7), two = numeralMesh(7, 0.5f);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->vertices().size(), one->vertices().size() * 2);
    EXPECT_EQ(inwardTriangles(*two), 0);
    std::vector<ty::Vector3> single = upright(*one), both = upright(*two);
    const size_t half = single.size();
    for (size_t i = 0; i < half; ++i) {
        // the near face: the numeral moved 0.5 towards the camera
        EXPECT_NEAR(both[i].x, single[i].x, 1e-4f);
        EXPECT_NEAR(both[i].y, single[i].y, 1e-4f);
        EXPECT_NEAR(both[i].z, single[i].z - 0.5f, 1e-4f);
        // the far face: the near one turned half round about x, so a piece
        // turned half round shows it as the near one
        EXPECT_NEAR(both[half + i].x, both[i].x, 1e-4f);
        EXPECT_NEAR(both[half + i].y, -both[i].y, 1e-4f);
        EXPECT_NEAR(both[half + i].z, -both[i].z, 1e-4f);
    }
    EXPECT_EQ(numeralMesh(7, 0.5f), two) << "shared";
}

TEST(TriplesNumeral, ATokenIsAFlatOutwardFacingDisc) {
    auto token = truckyard::tokenMesh(0.65f, 0.12f);
    ASSERT_TRUE(token && token->valid());
    EXPECT_EQ(inwardTriangles(*token), 0);
    EXPECT_NEAR(token->boundsExtents().x, 0.65f, 1e-4f);
    EXPECT_NEAR(token->boundsExtents().z, 0.06f, 1e-4f);
    EXPECT_EQ(truckyard::tokenMesh(0.65f, 0.12f), token);
}

TEST(TriplesCameraFit, WidensOnlyWhereTheWidthWouldNotFit) {
    struct Case {
        float aspect, expected;
    };
    // 15.8 units across at 12 ahead: a half-angle tangent of 0.658
    const Case cases[] = {
        {16.0f / 9, 50},                                                          // wide: the scene's view
        {4.0f / 3, 2 * std::atan(0.6583f / (4.0f / 3)) * 180 / 3.14159265f},     // just too narrow
        {9.0f / 16, 2 * std::atan(0.6583f / (9.0f / 16)) * 180 / 3.14159265f},   // portrait
        {0, 50},                                                                  // no screen yet
    };
    for (const Case& c : cases)
        EXPECT_NEAR(truckyard::TriplesCameraFit::fieldOfViewFor(c.aspect, 15.8f, 12, 50), c.expected, 0.05f)
            << "aspect " << c.aspect;
    // never past a straight angle, however narrow
    EXPECT_LE(truckyard::TriplesCameraFit::fieldOfViewFor(0.01f, 15.8f, 12, 50), 170.0f);
}

// The meshes are shared while the triples scene is played, kept over its
// reloads (each level is one) and let go when a scene without numerals
// loads, so that the scenes after it do not carry them.
class TriplesSharedMeshes : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ty::render::registerTypes(ty::Registry::instance());
        truckyard::registerTriplesNumeralTypes(ty::Registry::instance());
    }
};

TEST_F(TriplesSharedMeshes, KeptOverReloadsAndLetGoWhenAScenePlaysWithoutThem) {
    const std::string pieces =
        "entity A { MeshFilter  MeshRenderer { }  TriplesToken { }\n"
        "  entity Numeral { MeshFilter  MeshRenderer { }  TriplesNumeral { digit: 4, twoFaced: true, faceGap: 0.357 } } }\n"
        "entity B { MeshFilter  MeshRenderer { }  TriplesToken { }\n"
        "  entity Numeral { MeshFilter  MeshRenderer { }  TriplesNumeral { digit: 4, twoFaced: true, faceGap: 0.357 } } }";
    auto meshOf = [](const char* path) { return at(path)->getComponent<ty::MeshFilter>()->mesh; };
    scene(pieces);
    frames(1);
    std::weak_ptr<ty::Mesh> numeral = meshOf("/A/Numeral"), token = meshOf("/A");
    EXPECT_EQ(meshOf("/B/Numeral"), numeral.lock()) << "one mesh for every piece of a kind";
    EXPECT_EQ(meshOf("/B"), token.lock());
    EXPECT_TRUE(meshOf("/A/Numeral")->valid());

    for (int level = 0; level < 2; ++level) {
        scene(pieces);
        frames(1);
        EXPECT_EQ(meshOf("/A/Numeral"), numeral.lock()) << "built again for a reload";
        EXPECT_EQ(meshOf("/B"), token.lock());
    }

    scene("entity Hub { }");
    frames(1);
    EXPECT_TRUE(numeral.expired()) << "the numeral's mesh outlives its scene";
    EXPECT_TRUE(token.expired()) << "the token's mesh outlives its scene";

    scene(pieces);
    frames(1);
    ASSERT_TRUE(meshOf("/A/Numeral"));
    EXPECT_TRUE(meshOf("/A/Numeral")->valid());
    EXPECT_EQ(meshOf("/B/Numeral"), meshOf("/A/Numeral"));
}

}  // namespace
