// The course generator lays start, middle and finish tiles end to end from
// z = -20 at x = 0 with no turn, 7 to 11 tiles in all, whatever the
// templates' own place and turn; a tile's length is its template's scale on
// z. The obstacle spawner puts one of its variants where it stands.
#include <set>

#include "course_support.h"
#include "games/course/course_track.h"

namespace {

using coursetest::CourseTest;
using truckyard::ObstacleRendering;
using truckyard::TileGeneratorGame3;

// The five templates give each fact the tests check its own mark: the heights 2, 0.5 and -1 tell
// start, middle and finish apart, and the z scales 10 and 30 tell the two middle tiles apart.
class TrackTest : public CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        // Off-centre and turned on purpose: laying puts them at x = 0, unturned.
        addTemplate("TStart", "entity TStart { position: (3, 2, 7) rotation: (0, 45, 0) scale: (1, 1, 10) }");
        addTemplate("TMid10", "entity TMid10 { position: (-4, 0.5, 0) scale: (1, 1, 10) }");
        addTemplate("TMid30", "entity TMid30 { scale: (1, 1, 30) }");
        addTemplate("TFinish", "entity TFinish { position: (0, -1, 0) scale: (1, 1, 10) }");
        addTemplate("Cone", "entity Cone { rotation: (0, 30, 0) }");
        addTemplate("Crate", "entity Crate { }");
    }
    // The random generator is seeded before the scene loads, so a seed fixes the tile count and
    // the choice of middles. The middles text is pasted between the brackets of tileTemplates, so
    // an empty string gives an empty list. The pointer returned belongs to the scene just laid;
    // take a fresh one after another call.
    TileGeneratorGame3* lay(const std::string& middles, uint64_t seed, bool withTruck = true) {
        ty::random::seed(seed);
        scene(std::string(withTruck ? "entity Truck { tag: \"Player\" }\n" : "") +
              "entity Course { TileGeneratorGame3 { tileStart: template(\"TStart\"), tileFinish: template(\"TFinish\"), "
              "tileTemplates: [" + middles + "] } }");
        frames(1);
        return component<TileGeneratorGame3>("/Course");
    }
};

TEST_F(TrackTest, SevenToElevenTilesThatAbutFromMinusTwentyWithTheFinishFarthest) {
    std::set<int> counts;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        TileGeneratorGame3* g = lay("template(\"TMid10\"), template(\"TMid30\")", seed);
        ASSERT_TRUE(g);
        counts.insert(g->startTiles);
        ASSERT_EQ(static_cast<int>(g->activeTiles.size()), g->startTiles);
        // This runs along the course as the near edge of the next tile. A start of 10 has its
        // centre at -20 + 5 = -15 and moves the edge to -10; a middle of 30 then has its centre at
        // 5 and moves it to 20.
        float nearEnd = -20;
        for (size_t i = 0; i < g->activeTiles.size(); ++i) {
            ty::Entity* t = g->activeTiles[i].get();
            ASSERT_TRUE(t);
            float length = t->transform().localScale().z;
            EXPECT_NEAR(t->transform().position().z, nearEnd + length / 2, 1e-4f) << i;
            nearEnd += length;
            const std::string& n = t->name();
            if (i == 0) EXPECT_EQ(n, "TStart");
            else if (i + 1 == g->activeTiles.size()) EXPECT_EQ(n, "TFinish");
            else EXPECT_TRUE(n == "TMid10" || n == "TMid30") << n;
        }
        // After the loop nearEnd is the far edge of the finish tile, so spawnPos must have
        // advanced past the last tile too: seven tiles of ten end at 50.
        EXPECT_NEAR(g->spawnPos, nearEnd, 1e-4f);
        EXPECT_EQ(g->playerTrs.get(), &at("/Truck")->transform());
    }
    // A set compares both ways: a count that sixty seeds do not reach fails, and so does a 6 or a
    // 12.
    EXPECT_EQ(counts, (std::set<int>{7, 8, 9, 10, 11}));
}

TEST_F(TrackTest, TilesStandAtXZeroUnturnedAtTheirTemplatesHeight) {
    TileGeneratorGame3* g = lay("template(\"TMid10\")", 3);
    for (auto& h : g->activeTiles) {
        ty::Transform& t = h->transform();
        EXPECT_EQ(t.position().x, 0) << h->name();
        EXPECT_EQ(t.rotation(), ty::Quaternion::identity()) << h->name();
        float y = h->name() == "TStart" ? 2 : h->name() == "TFinish" ? -1 : 0.5f;
        EXPECT_EQ(t.position().y, y) << h->name();
    }
}

TEST_F(TrackTest, EqualTilesOfTenAndMixedLengths) {
    // seven tiles of ten: centred from -15 in steps of 10
    uint64_t seed = 1;
    TileGeneratorGame3* g = nullptr;
    // The count is random, so the loop looks for a seed that gives seven tiles. If it finds none,
    // the assertion after it stops the test before the centres are read.
    for (; seed < 200; ++seed) {
        g = lay("template(\"TMid10\")", seed);
        if (g->startTiles == 7) break;
    }
    ASSERT_EQ(g->startTiles, 7);
    const float centres[] = {-15, -5, 5, 15, 25, 35, 45};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(g->activeTiles[i]->transform().position().z, centres[i]) << i;
    // a start of ten before a middle tile of thirty: -15, then 5
    g = lay("template(\"TMid30\")", 4);
    // The start's centre is -20 + 10 / 2 = -15 and its far edge -10, so the tile of thirty has its
    // centre at -10 + 30 / 2 = 5.
    EXPECT_EQ(g->activeTiles[0]->transform().position().z, -15);
    EXPECT_EQ(g->activeTiles[1]->transform().position().z, 5);
    for (size_t i = 1; i + 1 < g->activeTiles.size(); ++i) EXPECT_EQ(g->activeTiles[i]->name(), "TMid30");
}

TEST_F(TrackTest, MissingPiecesAreNamedAndNoCourseIsLaid) {
    // An empty middle list is enough to stop the laying, even with the start, the finish and the
    // truck in place.
    TileGeneratorGame3* g = lay("", 1);
    EXPECT_TRUE(g->activeTiles.empty());
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"TileGeneratorGame3 on '/Course'", "middle tile"}));
    // without a truck the course is still laid, and the fault is named
    g = lay("template(\"TMid10\")", 1, false);
    EXPECT_FALSE(g->activeTiles.empty());
    errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"TileGeneratorGame3 on '/Course'", "\"Player\""}));
}

TEST_F(TrackTest, ObstacleSpawnerPutsOneVariantWhereItStandsUnturned) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        ty::random::seed(seed);
        scene("entity Spot { position: (1, 2, 3) rotation: (0, 90, 0) "
              "ObstacleRendering { _obstacle: [template(\"Cone\"), template(\"Crate\")] } }");
        frames(1);
        auto* o = component<ObstacleRendering>("/Spot");
        ty::Entity* spawned = o->_obstacleObject.get();
        ASSERT_TRUE(spawned);
        seen.insert(spawned->name());
        // The spot is turned 90 degrees and the Cone template 30, so the identity check below
        // shows that neither turn reaches the spawned object.
        EXPECT_EQ(spawned->transform().position(), (ty::Vector3{1, 2, 3}));
        EXPECT_EQ(spawned->transform().rotation(), ty::Quaternion::identity());
        EXPECT_EQ(spawned->parent(), nullptr);
    }
    // Both variants must turn up over the twenty seeds; a spawner stuck on one entry of the list
    // would fail here.
    EXPECT_EQ(seen, (std::set<std::string>{"Cone", "Crate"}));
    scene("entity Spot { ObstacleRendering { } }");
    frames(1);
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"ObstacleRendering on '/Spot'", "no obstacle variants"}));
}

}  // namespace
