// The course's level pieces: the manager's labels and panels as the truck's
// and the controller's events come in, and the truck builder, which falls
// back to the first truck for a stored index it has no template for.
#include "course_support.h"

namespace {

using coursetest::CourseTest;
using truckyard::CarController;
using truckyard::GameManagerGame3;
using truckyard::TouchHoldAccelerate;

// Both panels start active and both labels start as "?", so a hidden panel or a changed label in
// the tests can only be the manager's doing.
const char* const kManager = R"(
entity Manager {
  GameManagerGame3 { _levelComplete: @/Win, _levelRestart: @/Lose, coinText: @/Coins:Text, speedCaunt: @/Speed:Text }
}
entity Win { }
entity Lose { }
entity Coins { Text { text: "?" } }
entity Speed { Text { text: "?" } }
)";

class CourseLevelTest : public CourseTest {
protected:
    // The path must name an entity that has a Text, as the result is dereferenced unchecked.
    static std::string label(const char* path) { return component<ty::Text>(path)->text; }
    static bool shown(const char* path) { return at(path)->activeSelf(); }
};

TEST_F(CourseLevelTest, FirstFrameHidesThePanelsAndShowsTheTotalsUnrounded) {
    ty::preferences().setInt("CoinGame3", 5);
    // The top speed is static and outlives a scene, so it is set before the scene is built, to be
    // there when the first frame fills the label.
    CarController::m_Topspeed = 27.5f;  // left by the last course
    scene(kManager);
    frames(1);
    EXPECT_FALSE(shown("/Win"));
    EXPECT_FALSE(shown("/Lose"));
    EXPECT_EQ(label("/Coins"), "5");
    EXPECT_EQ(label("/Speed"), "27.5");
    // no controller in the scene: no speed event, the label keeps it
    frames(10);
    EXPECT_EQ(label("/Speed"), "27.5");
}

TEST_F(CourseLevelTest, CoinsCountUpOnTheEarlierTotalAndAreStored) {
    ty::preferences().setInt("CoinGame3", 40);
    scene(kManager);
    frames(1);
    // Each raise adds one to the stored total: 40 becomes 41, 42, then 43. The label, the
    // preference and the field must agree without the scene being closed first.
    for (int i = 0; i < 3; ++i) TouchHoldAccelerate::OnCoin.raise();
    EXPECT_EQ(label("/Coins"), "43");
    EXPECT_EQ(ty::preferences().getInt("CoinGame3"), 43);
    EXPECT_EQ(component<GameManagerGame3>("/Manager")->_numberCoin, 43);
}

TEST_F(CourseLevelTest, PanelsShowAtOnceAndStayShown) {
    scene(kManager);
    frames(1);
    TouchHoldAccelerate::OnGameRestart.raise();
    // A second raise must leave the panel shown, which a handler that toggled it would fail.
    TouchHoldAccelerate::OnGameRestart.raise();
    EXPECT_TRUE(shown("/Lose"));
    EXPECT_FALSE(shown("/Win"));
    TouchHoldAccelerate::OnGameOver.raise();
    EXPECT_TRUE(shown("/Win"));
    EXPECT_TRUE(shown("/Lose")) << "a finish after a fall shows both";
}

TEST_F(CourseLevelTest, SpeedLabelRoundsHalvesToEvenAndNeverShowsBelowZero) {
    scene(kManager);
    frames(1);
    struct Case {
        float top;
        const char* shown;
    };
    // Ties go to the even neighbour: 27.5 gives 28, but 28.5 also gives 28 and 30.5 gives 30. The
    // small negatives, which a decaying top speed can reach, must read "0" and not "-0".
    for (Case c : {Case{30.4f, "30"}, Case{27.5f, "28"}, Case{28.5f, "28"}, Case{30.5f, "30"}, Case{0.4f, "0"},
                   Case{-0.1f, "0"}, Case{-0.0001f, "0"}}) {
        SCOPED_TRACE(c.top);
        // The event carries no value, so the shared speed has to be set before it is raised.
        CarController::m_Topspeed = c.top;
        CarController::OnSpeed.raise();
        EXPECT_EQ(label("/Speed"), c.shown);
    }
}

TEST_F(CourseLevelTest, AHiddenManagerHearsNothing) {
    scene(kManager);
    frames(1);
    at("/Manager")->setActive(false);
    TouchHoldAccelerate::OnCoin.raise();
    TouchHoldAccelerate::OnGameOver.raise();
    // Switching the manager back on must not replay what was raised while it was off.
    at("/Manager")->setActive(true);
    EXPECT_EQ(label("/Coins"), "0");
    EXPECT_FALSE(shown("/Win"));
}

// ---- the truck builder --------------------------------------------------------------

TEST_F(CourseLevelTest, BuildsTheStoredTruckAtItsPointAndTruckZeroForAnUnknownIndex) {
    // Red's own position differs from the build point, so the position check below proves that it
    // is replaced.
    addTemplate("Red", "entity Red { tag: \"Player\" position: (9, 9, 9) }");
    addTemplate("Blue", "entity Blue { tag: \"Player\" }");
    struct Case {
        int stored;
        const char* built;
        bool warned;
    };
    // With two templates only 0 and 1 are valid; 2 is one past the end and -3 lies below the
    // start.
    for (Case c : {Case{1, "Blue", false}, Case{0, "Red", false}, Case{2, "Red", true}, Case{-3, "Red", true}}) {
        SCOPED_TRACE(c.stored);
        ty::preferences().setInt("CurrentTruck", c.stored);
        // Empties the log, so that a warning from the previous case is not counted in this one.
        ty::log::take();
        scene("entity Start { position: (0, 1, -12) rotation: (0, 20, 0) "
              "CarGeneratorGame3 { _buildPoint: @/Start, _levelCar: [template(\"Red\"), template(\"Blue\")] } }");
        // built as the scene is made, before any first frame
        ty::Entity* truck = component<truckyard::CarGeneratorGame3>("/Start")->newlevelCar.get();
        ASSERT_TRUE(truck);
        EXPECT_EQ(truck->name(), c.built);
        EXPECT_EQ(truck->parent(), at("/Start"));
        EXPECT_EQ(truck->transform().position(), (ty::Vector3{0, 1, -12}));
        // The start is turned by 20 degrees, yet its child must end with no world rotation.
        EXPECT_EQ(truck->transform().rotation(), ty::Quaternion::identity());
        bool warned = false;
        for (auto& l : ty::log::take())
            warned = warned || (l.level == ty::LogLevel::Warning &&
                                tytest::hasAll(l.text, {"CarGeneratorGame3 on '/Start'", "building truck 0"}));
        EXPECT_EQ(warned, c.warned);
    }
}

}  // namespace
