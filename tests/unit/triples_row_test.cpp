// Number triples, the row on the real level scene, for the cases a child
// rarely reaches by tapping: a seventh number that also completes a triple,
// three zeros, a number with no numeral, and the numbers' own log line. The
// row's order, slots and coins in ordinary play are in the driver scripts
// (tests/scripts/triples_*.txt).
#include <string>
#include <vector>

#include "tests/unit/triples_support.h"

namespace {

using truckyard::StatusPositionX;

class TriplesRow : public triplestest::TriplesGame {
protected:
    void SetUp() override {
        TriplesGame::SetUp();
        loadLevel(1);
        StatusPositionX::OnGameRestart.add(&TriplesRow::countRestart);
        StatusPositionX::OnCoin.add(&TriplesRow::countCoin);
        restarts() = coins() = 0;
    }
    void TearDown() override {
        StatusPositionX::OnGameRestart.remove(&TriplesRow::countRestart);
        StatusPositionX::OnCoin.remove(&TriplesRow::countCoin);
        TriplesGame::TearDown();
    }
    static int& restarts() {
        static int n = 0;
        return n;
    }
    static int& coins() {
        static int n = 0;
        return n;
    }
    static void countRestart() { ++restarts(); }
    static void countCoin() { ++coins(); }

    // The row holding `before`, then `added` put in as a tap does it.
    static void fill(const std::vector<int>& before, int added) {
        row().statusPosition = before;
        row().RenderObj();
        frames(1);
        row().statusPosition.push_back(added);
        row().RenderObj();
    }
    static std::vector<float> shownX() {
        std::vector<float> xs;
        for (ty::EntityRef& e : row().objectsNumber)
            if (e) xs.push_back(e->transform().position().x);
        return xs;
    }
    static ty::Entity* effect(const char* name) { return ty::world().find(name); }
    static std::vector<std::string> logLines() {
        std::vector<std::string> out;
        for (auto& l : ty::log::take()) out.push_back(l.text);
        return out;
    }
};

TEST_F(TriplesRow, ASeventhNumberThatMakesATripleLosesAndStillPaysTheTriple) {
    fill({1, 1, 2, 2, 3, 3}, 1);
    EXPECT_EQ(restarts(), 1) << "seven numbers lose, whatever follows";
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(row().statusPosition, (std::vector<int>{2, 2, 3, 3}));
    EXPECT_EQ(shownX(), (std::vector<float>{-1.25f, -0.75f, -0.25f, 0.25f}));
    // nothing was shown when the triple went: its effects rise over its own
    // third slot
    ty::Entity* burst = effect("TriplesCoinBurst");
    ty::Entity* sparkle = effect("TriplesCoinSparkle");
    ASSERT_TRUE(burst && sparkle);
    EXPECT_NEAR(burst->transform().position().x, -0.25f, 1e-4f);
    EXPECT_NEAR(burst->transform().position().y, -0.15f + 1.2f, 1e-4f);
    EXPECT_NEAR(sparkle->transform().position().x, -0.25f, 1e-4f);
}

TEST_F(TriplesRow, ThreeZerosAreATripleThoughNoneIsShown) {
    fill({0, 0, 5}, 0);
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(restarts(), 0);
    EXPECT_EQ(row().statusPosition, (std::vector<int>{5}));
    EXPECT_EQ(shownX(), (std::vector<float>{-1.25f}));
    ASSERT_TRUE(effect("TriplesCoinBurst"));
    EXPECT_NEAR(effect("TriplesCoinBurst")->transform().position().x, -0.25f, 1e-4f);
}

TEST_F(TriplesRow, ATripleIsNamedInTheLogWithItsCount) {
    ty::log::take();
    fill({2, 4, 4}, 4);
    std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "4 повторяется 3 раз"), lines.end());
    EXPECT_EQ(row().statusPosition, (std::vector<int>{2}));
    // over the third numeral shown before the triple went
    ASSERT_TRUE(effect("TriplesCoinBurst"));
    EXPECT_NEAR(effect("TriplesCoinBurst")->transform().position().x, -0.25f, 1e-4f);
}

TEST_F(TriplesRow, ANumberWithoutANumeralKeepsItsSlotAndNamesTheRow) {
    ty::log::take();
    fill({1, 2}, 12);
    EXPECT_EQ(row().statusPosition, (std::vector<int>{1, 2, 12}));
    EXPECT_EQ(shownX(), (std::vector<float>{-1.25f, -0.75f}));
    std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "StatusPositionX on '/Row': no number template for 12"), lines.end());
    // said once, not at every tap
    row().RenderObj();
    EXPECT_TRUE(logLines().empty());
}

TEST_F(TriplesRow, SixDifferentNumbersAreAllShownAndASeventhShowsNone) {
    fill({1, 2, 3, 4, 5}, 6);
    EXPECT_EQ(shownX().size(), 6u);
    EXPECT_EQ(restarts(), 0);
    row().statusPosition.push_back(7);
    row().RenderObj();
    EXPECT_EQ(restarts(), 1);
    EXPECT_TRUE(row().objectsNumber.empty());
    frames(1);
    EXPECT_EQ(ty::world().find("TriplesNumber1"), nullptr) << "the numerals shown before are gone";
}

}  // namespace
