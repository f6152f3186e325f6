// Times tables: the real quiz scene. Every table's authored questions are its
// own, right and plausible, and the switch holds every table. (Every screen
// shape is checked by tests/scripts/quiz_screens.txt.)
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "games/quiz/quiz.h"
#include "games/quiz/quiz_engine.h"
#include "games/quiz/quiz_level.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/catalogue.h"
#include "shell/shell.h"
#include "test_support.h"

namespace {

using truckyard::QuestionAndAnswers;
using truckyard::QuizManager;

// The path leads from the tests' directory to the game's own assets, so these tests judge the
// content that is played and fail when a scene is edited badly.
const std::string kAssets = std::string(TRUCKYARD_TEST_DIR) + "/../assets";

// The game's real scenes, headless, with the UI in the frame.
class QuizScenes : public tytest::EngineTest {
protected:
    // The world and the template library are given this object's address in SetUp, so it is a
    // member and lives through the whole test body.
    ty::data::SceneCatalogue real{kAssets};

    void SetUp() override {
        EngineTest::SetUp();
        // The registry is shared by the whole process while SetUp runs once per test, so the types
        // and the ads settings are declared the first time only.
        static bool registered = false;
        if (!registered) {
            ty::Registry& r = ty::Registry::instance();
            ty::registerPlatformTypes(r);
            truckyard::registerShellTypes(r);
            truckyard::registerQuizTypes(r);
            ty::ads::declareSettings();
            registered = true;
        }
        std::string error;
        // A fatal failure here also keeps the test body from running, so no test goes on without
        // its scenes.
        ASSERT_TRUE(real.open(error)) << error;
        ty::world().setSceneSource(&real);
        ty::data::useTemplateLibrary(&real.templates());
        // An empty store in memory makes the run independent of earlier ones. The last test needs
        // this: with nothing saved, the quiz opens on table 1.
        ty::setPreferences(ty::makeMemoryPreferences());
        ty::input::reset();
        ty::screen::setSize({1920, 1080});
        w().addSubsystem(&ty::input::subsystem());
        w().addSubsystem(&ty::ui::subsystem());
    }
    // Undoes SetUp in reverse: the UI goes before the input, both before the base is torn down.
    // Input, screen size and preferences are shared, so they are put back for the tests that
    // follow.
    void TearDown() override {
        w().removeSubsystem(&ty::ui::subsystem());
        w().removeSubsystem(&ty::input::subsystem());
        EngineTest::TearDown();
        ty::input::reset();
        ty::screen::setSize({1280, 720});
        ty::setPreferences(ty::makeMemoryPreferences());
    }

    void open(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(ty::world().loadSceneNow(scene, &error)) << error;
        // One frame lets the scene's components start, so that the table switch has already chosen
        // which table is on.
        frames(1);
    }
};

// The wrong answers a child could mistake for n x k: the neighbouring
// products in the table and beside it, and near misses of the product.
std::set<int> plausibleWrong(int n, int k) {
    const int p = n * k;
    std::set<int> out;
    // For 7 x 3 this gives 14, 28, 18, 24, 20, 22, 19, 23, 11 and 31. Small products lose values
    // to the filter: 1 x 1 keeps only 2, 3 and 11, just enough for three wrong answers beside the
    // right one.
    for (int v : {n * (k - 1), n * (k + 1), (n - 1) * k, (n + 1) * k, p - 1, p + 1, p - 2, p + 2, p - 10, p + 10})
        if (v > 0 && v != p) out.insert(v);
    return out;
}

TEST_F(QuizScenes, EveryTableAsksItsOwnTenQuestionsWithTheProductAmongPlausibleAnswers) {
    open("Game5_QuizTable");
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("table " + std::to_string(n));
        // Nine of the ten tables are switched off, yet their authored questions can still be read
        // through the component.
        ty::Entity* content = at("/Tables/Table" + std::to_string(n));
        ASSERT_NE(content, nullptr);
        QuizManager* quiz = content->getComponent<QuizManager>();
        ASSERT_NE(quiz, nullptr);
        // Read before any question is answered (only one table is ever on).
        const std::vector<QuestionAndAnswers>& qna = quiz->QnA;
        ASSERT_EQ(qna.size(), 10u);
        std::set<int> factors;
        std::vector<int> rightPlaces;
        for (const QuestionAndAnswers& q : qna) {
            SCOPED_TRACE(q.Question);
            int k = 0;
            const std::string head = std::to_string(n) + " \u00D7 ";
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. It is fatal because the next line cuts the text at the prefix's length.
            ASSERT_EQ(q.Question.rfind(head, 0), 0u) << "a question of another table";
            k = std::stoi(q.Question.substr(head.size()));
            // stoi stops at the first character that is not a digit, so the text is built again in
            // full to catch a wrong ending or stray spaces.
            EXPECT_EQ(q.Question, head + std::to_string(k) + " = ?");
            factors.insert(k);
            ASSERT_EQ(q.Answers.size(), quiz->options.size());
            // CorrectAnswer counts from 1. Both bounds are fatal checks because the value, less
            // one, is used as an index just below.
            ASSERT_GE(q.CorrectAnswer, 1);
            ASSERT_LE(q.CorrectAnswer, static_cast<int>(q.Answers.size()));
            EXPECT_EQ(q.Answers[static_cast<size_t>(q.CorrectAnswer - 1)], std::to_string(n * k));
            rightPlaces.push_back(q.CorrectAnswer);
            std::set<std::string> seen(q.Answers.begin(), q.Answers.end());
            EXPECT_EQ(seen.size(), q.Answers.size()) << "an answer is repeated";
            const std::set<int> plausible = plausibleWrong(n, k);
            for (size_t i = 0; i < q.Answers.size(); ++i) {
                if (static_cast<int>(i) + 1 == q.CorrectAnswer) continue;
                EXPECT_TRUE(plausible.count(std::stoi(q.Answers[i]))) << q.Answers[i] << " is not a near miss";
            }
        }
        // With exactly ten questions, a set equal to 1 to 10 means that no factor is missing and
        // none is asked twice.
        EXPECT_EQ(factors, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // The right answer moves about: each place is used, none more than thrice.
        for (int place = 1; place <= 4; ++place) {
            // Ten right answers over four places average 2.5 each; a split such as 3, 3, 2, 2
            // passes, while 4, 2, 2, 2 does not.
            const auto uses = std::count(rightPlaces.begin(), rightPlaces.end(), place);
            EXPECT_GE(uses, 1) << "place " << place;
            EXPECT_LE(uses, 3) << "place " << place;
        }
    }
}

TEST_F(QuizScenes, TheSwitchHoldsEveryTableAndStartsThemAllOff) {
    open("Game5_QuizTable");
    auto* levels = at("/Levels")->getComponent<truckyard::RenderLevelGame5>();
    ASSERT_NE(levels, nullptr);
    // Eleven slots for ten tables: table n sits at index n, so the loop below starts at 1 and
    // leaves slot 0 alone.
    ASSERT_EQ(levels->levelGame.size(), 11u);
    for (int n = 1; n <= 10; ++n) {
        ty::Entity* content = levels->levelGame[static_cast<size_t>(n)].get();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->name(), "Table" + std::to_string(n));
        // A fresh store reads 0: table 1 is played and no other.
        EXPECT_EQ(content->activeSelf(), n == 1) << content->name();
    }
}

}  // namespace
