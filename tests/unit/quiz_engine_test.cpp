// Times tables: the quiz engine on a small scene of its own. Questions come
// each once in random order; a tap while an answer's colour is held counts
// for nothing; faulty content is reported and never stops the child; the
// score strip's numbers; the counting picture's reading of a question.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "games/quiz/quiz.h"
#include "games/quiz/quiz_engine.h"
#include "games/quiz/quiz_level.h"
#include "games/quiz/quiz_picture.h"
#include "games/quiz/quiz_stars.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "ui_support.h"

namespace {

using truckyard::AnswerScript;
using truckyard::QuizManager;

constexpr float kWait = 1.0f;  // the quiz's hold before the next question

// Two option buttons (blue A, orange B); the manager comes first in scene
// order, as a table's content may.
std::string quizScene(const std::string& qna) {
    // The questions are spliced in as scene text. Each button calls Answer on its own
    // AnswerScript, the panel starts on and the end panel starts off, so a test can follow the
    // change from one to the other.
    return R"(
entity Quiz {
  QuizManager {
    QnA: )" + qna + R"(
    options: [@/Canvas/Panel/A, @/Canvas/Panel/B]
    QuizPanel: @/Canvas/Panel
    GoPanel: @/Canvas/Go
    QuestionTxt: @/Canvas/Panel/Q:Text
    ScoreTxt: @/Canvas/Go:Text
  }
}
entity Canvas {
  Canvas { }
  entity Panel {
    entity Q { Text { } }
    entity A {
      UiRect { anchoredPosition: (-300, 0), sizeDelta: (200, 200) }
      Image { color: "#4D96FF" }
      Button { onClick: [call(@/Canvas/Panel/A:AnswerScript, Answer)] }
      AnswerScript
      entity Label { Text { } }
    }
    entity B {
      UiRect { anchoredPosition: (300, 0), sizeDelta: (200, 200) }
      Image { color: "#FF8E3C" }
      Button { onClick: [call(@/Canvas/Panel/B:AnswerScript, Answer)] }
      AnswerScript
      entity Label { Text { } }
    }
  }
  entity Go { active: false, Text { } }
}
)";
}

// Questions "q1" ... "qN", the right answer on A for odd ones, on B for even.
std::string numberedQuestions(int count) {
    std::string out = "[";
    // For a count of 2 this writes q1 with CorrectAnswer 1 and q2 with CorrectAnswer 2, so the
    // right option is not always the same button. A count of 0 gives an empty list.
    for (int i = 1; i <= count; ++i)
        out += "{ Question: \"q" + std::to_string(i) + "\", Answers: [\"a\", \"b\"], CorrectAnswer: " +
               std::to_string(i % 2 ? 1 : 2) + " } ";
    return out + "]";
}

// Fixture that listens to the manager's two answer events and counts them as a pair, right first
// and wrong second. The tests call Answer on the options directly, as the buttons' onClick would,
// and compare the pair with the score, colours and texts that result.
class QuizEngine : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        truckyard::registerQuizTypes(ty::Registry::instance());
        ty::setPreferences(ty::makeMemoryPreferences());
        // The pair is static and outlives a test, so it is cleared before the handlers are added.
        counted = {0, 0};
        QuizManager::OnCorrect.add(&countRight);
        QuizManager::OnWrong.add(&countWrong);
    }
    // The events are static too. Handlers left in place would be added again by the next SetUp,
    // and one answer would then count twice.
    void TearDown() override {
        QuizManager::OnCorrect.remove(&countRight);
        QuizManager::OnWrong.remove(&countWrong);
        UiTest::TearDown();
    }

    // Static because the handlers are plain functions without a fixture object to write to.
    static inline std::pair<int, int> counted;
    static void countRight() { ++counted.first; }
    static void countWrong() { ++counted.second; }

    QuizManager& quiz() { return *at("/Quiz")->getComponent<QuizManager>(); }
    AnswerScript& option(const char* name) {
        return *at(std::string("/Canvas/Panel/") + name)->getComponent<AnswerScript>();
    }
    ty::Color colour(const char* name) {
        return at(std::string("/Canvas/Panel/") + name)->getComponent<ty::Image>()->color;
    }
    std::string question() { return at("/Canvas/Panel/Q")->getComponent<ty::Text>()->text; }
    // The option that holds the right answer of the question shown.
    AnswerScript& right() { return option("A").isCorrect ? option("A") : option("B"); }
    // The opposite choice to right(), so the two always name different buttons. When neither
    // option is marked correct, right() gives B and this gives A.
    AnswerScript& wrong() { return option("A").isCorrect ? option("B") : option("A"); }
    // At 60 frames a second this is about 62 frames: the hold itself, and two more to cover
    // rounding and the change to the next question.
    void waitForNext() { frames(static_cast<int>(kWait / tytest::kFrame) + 2); }
};

TEST_F(QuizEngine, AsksEveryQuestionOnceInAnOrderThatChangesWithTheSeed) {
    std::set<std::vector<std::string>> orders;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        // Seeded before the scene is built, so that the quiz draws its whole order from this seed.
        ty::random::seed(seed);
        scene(quizScene(numberedQuestions(10)));
        frames(1);
        std::vector<std::string> asked;
        for (int i = 0; i < 10; ++i) {
            asked.push_back(question());
            // right and wrong answers alike remove their question
            (i % 3 ? right() : wrong()).Answer();
            waitForNext();
        }
        // Ten questions were asked, so ten different texts mean that none came twice.
        EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 10u) << "seed " << seed;
        EXPECT_TRUE(quiz().QnA.empty());
        EXPECT_TRUE(at("/Canvas/Go")->activeSelf());
        EXPECT_FALSE(at("/Canvas/Panel")->activeSelf());
        // The loop answers wrongly at i = 0, 3, 6 and 9 and rightly the other six times, which
        // gives 6 out of 10.
        EXPECT_EQ(at("/Canvas/Go")->getComponent<ty::Text>()->text, "6/10");
        orders.insert(asked);
    }
    // Asks only for two different orders among the four seeds, since a shuffle does not promise
    // that any given pair will differ.
    EXPECT_GT(orders.size(), 1u) << "the same order for every seed";
}

TEST_F(QuizEngine, TapsWhileTheAnswerIsHeldCountForNothing) {
    scene(quizScene(numberedQuestions(3)));
    frames(1);
    // Read before any answer, while both buttons still show their own colours.
    const ty::Color blue = colour("A"), orange = colour("B");
    const std::string first = question();
    // Kept as references to the buttons themselves. right() and wrong() look at the question being
    // shown, so calling them again later could give the other button.
    AnswerScript& r = right();
    AnswerScript& w = wrong();
    const char* rightName = &r == &option("A") ? "A" : "B";
    const char* wrongName = &w == &option("A") ? "A" : "B";
    r.Answer();
    ASSERT_EQ(counted, std::make_pair(1, 0));
    // Throws away what the first answer logged, so that the check further down sees only what the
    // ignored taps would have written.
    ty::log::take();
    // the same button again, the other one, and a stray event, all during the hold
    frames(10);
    r.Answer();
    w.Answer();
    // Raises the answer events without any button, so the manager itself has to ignore them during
    // the hold; a guard in AnswerScript alone would not be enough.
    AnswerScript::OnAnswerWrong.raise();
    AnswerScript::OnAnswerCorrect.raise();
    frames(10);
    w.Answer();
    EXPECT_EQ(counted, std::make_pair(1, 0));
    EXPECT_EQ(quiz().score, 1);
    // The answered question leaves the list at once, while its text stays on screen until the hold
    // ends.
    EXPECT_EQ(quiz().QnA.size(), 2u);
    EXPECT_EQ(question(), first);
    EXPECT_EQ(colour(rightName), ty::Color(0, 1, 0, 1));
    EXPECT_EQ(colour(wrongName), std::string(wrongName) == "A" ? blue : orange) << "the other button kept its colour";
    EXPECT_TRUE(ty::log::take().empty()) << "no answer was logged";
    // the next question takes answers again, once
    waitForNext();
    EXPECT_NE(question(), first);
    EXPECT_EQ(colour("A"), blue);
    EXPECT_EQ(colour("B"), orange);
    wrong().Answer();
    // The second call falls within the hold that the first one started, so only one wrong answer
    // is counted.
    wrong().Answer();
    EXPECT_EQ(counted, std::make_pair(1, 1));
    EXPECT_EQ(quiz().QnA.size(), 1u);
    // after the end no tap counts
    waitForNext();
    right().Answer();
    waitForNext();
    // Fatal, because the taps below are meant for a finished quiz; before the end they would be
    // ordinary answers.
    ASSERT_TRUE(quiz().ended);
    option("A").Answer();
    option("B").Answer();
    EXPECT_EQ(counted, std::make_pair(2, 1));
    // Two right and one wrong out of three questions, with none of the ignored taps in the total.
    EXPECT_EQ(at("/Canvas/Go")->getComponent<ty::Text>()->text, "2/3");
}

TEST_F(QuizEngine, ButtonsTakeTheirOwnColourBeforeTheFirstQuestionRestoresIt) {
    scene(quizScene(numberedQuestions(2)));
    frames(1);
    ty::Color blue, orange;
    ASSERT_TRUE(ty::Color::fromHex("#4D96FF", blue));
    ASSERT_TRUE(ty::Color::fromHex("#FF8E3C", orange));
    // The manager comes before the buttons in scene order. If it restored colours before the
    // buttons had stored their own, startColor would hold a default and the buttons would be
    // painted with it.
    EXPECT_EQ(option("A").startColor, blue);
    EXPECT_EQ(option("B").startColor, orange);
    EXPECT_EQ(colour("A"), option("A").startColor);
    EXPECT_EQ(colour("B"), option("B").startColor);
}

struct BadQuestion {
    const char* what;
    const char* qna;
    int rightAnswers;       // of one answer on each option in turn
    const char* logged;     // part of the error line, or "" for none
};

// A CorrectAnswer of 0 or 3 with two options marks neither button as right and logs nothing. A
// missing answer does log an error, and the option without text is left blank.
TEST_F(QuizEngine, FaultyQuestionsAreReportedAndStillPlayable) {
    const BadQuestion cases[] = {
        {"no right option (0)", R"([{ Question: "q", Answers: ["a", "b"], CorrectAnswer: 0 }])", 0, ""},
        {"no right option (above)", R"([{ Question: "q", Answers: ["a", "b"], CorrectAnswer: 3 }])", 0, ""},
        {"too few answers", R"([{ Question: "q", Answers: ["a"], CorrectAnswer: 1 }])", 1,
         "QuizManager on '/Quiz': question \"q\" has 1 answers for 2 options"},
    };
    for (const BadQuestion& c : cases) {
        SCOPED_TRACE(c.what);
        counted = {0, 0};
        // Clears what the case before left in the log, since the number of errors is compared
        // exactly.
        ty::log::take();
        scene(quizScene(c.qna));
        frames(1);
        // Label B shows "b" when the question supplies it and is empty otherwise; looking for the
        // quoted letter in the scene text tells the two apart.
        EXPECT_EQ(at("/Canvas/Panel/B/Label")->getComponent<ty::Text>()->text, std::string(c.qna).find("\"b\"") != std::string::npos ? "b" : "");
        const std::vector<std::string> errors = loggedErrors();
        if (*c.logged) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.logged);
        } else {
            EXPECT_TRUE(errors.empty());
        }
        option("A").Answer();
        EXPECT_EQ(counted.first, c.rightAnswers);
        // Whatever is wrong with the question, one tap gives exactly one event, right or wrong,
        // and so the quiz can move on.
        EXPECT_EQ(counted.first + counted.second, 1);
        waitForNext();
        EXPECT_TRUE(at("/Canvas/Go")->activeSelf()) << "the quiz ends as usual";
    }
}

TEST_F(QuizEngine, AnEmptyListShowsTheEndPanelRatherThanNothing) {
    ty::log::take();
    scene(quizScene("[]"));
    frames(1);
    EXPECT_EQ(loggedErrors(), std::vector<std::string>{"QuizManager on '/Quiz': no questions in QnA"});
    EXPECT_TRUE(at("/Canvas/Go")->activeSelf());
    EXPECT_FALSE(at("/Canvas/Panel")->activeSelf());
    // The score text is made even with a total of zero.
    EXPECT_EQ(at("/Canvas/Go")->getComponent<ty::Text>()->text, "0/0");
    // A few more frames make sure that nothing brings the question panel back once the end panel
    // is up.
    frames(5);
    EXPECT_TRUE(at("/Canvas/Go")->activeSelf()) << "stays up";
}

TEST_F(QuizEngine, AnOptionWithoutItsPartsIsNamed) {
    ty::log::take();
    std::string text = quizScene(numberedQuestions(1));
    // 45 is the length of the text searched for, so the two must be changed together. The second
    // option now points at the question's label, which has no AnswerScript, no Image and no child.
    text.replace(text.find("options: [@/Canvas/Panel/A, @/Canvas/Panel/B]"), 45, "options: [@/Canvas/Panel/A, @/Canvas/Panel/Q]");
    scene(text);
    frames(1);
    // The message counts options from 0, so option 1 is the second in the list.
    EXPECT_EQ(loggedErrors(), std::vector<std::string>{
                                  "QuizManager on '/Quiz': option 1 needs an AnswerScript, an Image and a Text on its first child"});
    // The only question has its right answer on A, the intact option, so the quiz can still be
    // played to its end.
    option("A").Answer();
    waitForNext();
    EXPECT_TRUE(at("/Canvas/Go")->activeSelf());
}

// ---- the score strip --------------------------------------------------------------

class QuizStrip : public QuizEngine {};

TEST_F(QuizStrip, CountsEachAnswerAndShowsTheQuestionNumber) {
    // Stored before the scene is built, because the strip reads the level number when it starts.
    ty::preferences().setInt(truckyard::keys::Game5CurrentNumber, 7);
    scene(R"(
entity Strip {
  LevelProgressUIGame5 {
    uiFillImage: @/Strip/Bar:Image, uiStartText: @/Strip/Start:Text, uiEndText: @/Strip/End:Text
    levelNum: @/Strip/Level:Text, correctText: @/Strip/Right:Text, wrondText: @/Strip/Wrong:Text
  }
  entity Bar { Image { } }
  entity Start { Text { } }
  entity End { Text { } }
  entity Level { Text { } }
  entity Right { Text { } }
  entity Wrong { Text { } }
}
)");
    frames(1);
    auto text = [&](const char* name) { return at(std::string("/Strip/") + name)->getComponent<ty::Text>()->text; };
    auto* strip = at("/Strip")->getComponent<truckyard::LevelProgressUIGame5>();
    ty::Image* bar = at("/Strip/Bar")->getComponent<ty::Image>();
    EXPECT_EQ(text("Level"), "Level 7");
    EXPECT_EQ(text("Start"), "1");
    EXPECT_EQ(text("End"), "10");
    // The bar shows the question number out of ten: 1 gives 0.1, and after five answers 6 gives
    // 0.6.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.1f);
    // There is no QuizManager in this scene. The strip listens to the static events, so raising
    // them here is enough.
    for (int i = 0; i < 3; ++i) QuizManager::OnCorrect.raise();
    for (int i = 0; i < 2; ++i) QuizManager::OnWrong.raise();
    EXPECT_EQ(text("Right"), "3");
    EXPECT_EQ(text("Wrong"), "2");
    EXPECT_EQ(text("Start"), "6");
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.6f);
    // a fraction shows as such; past the tenth question the bar stays full
    strip->startNum = 6.5f;
    // Setting the field alone changes nothing on screen; this call writes the texts again.
    strip->SetLevelTexts();
    EXPECT_EQ(text("Start"), "6.5");
    for (int i = 0; i < 6; ++i) QuizManager::OnCorrect.raise();
    EXPECT_EQ(text("Start"), "12.5");
    // 12.5 out of 10 would be 1.25, and the fill is held at 1.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
    EXPECT_TRUE(loggedErrors().empty());
    // switched off, it counts no more
    at("/Strip")->setActive(false);
    QuizManager::OnCorrect.raise();
    // Three right answers and six more make 9; the event raised after the strip was switched off
    // is not among them.
    EXPECT_EQ(strip->correctNum, 9);
}

TEST_F(QuizStrip, NamesTheLabelsItWasNotGiven) {
    ty::log::take();
    scene("entity Strip { LevelProgressUIGame5 { levelNum: @/Strip/Level:Text } entity Level { Text { } } }");
    frames(1);
    // The missing fields are gathered into one line instead of one error each, and levelNum, which
    // was given, is not named.
    EXPECT_EQ(loggedErrors(), std::vector<std::string>{"LevelProgressUIGame5 on '/Strip': no uiFillImage, uiStartText, "
                                                       "uiEndText, correctText, wrondText"});
    QuizManager::OnCorrect.raise();
    EXPECT_EQ(at("/Strip")->getComponent<truckyard::LevelProgressUIGame5>()->correctNum, 1) << "it counts on";
    // Nothing is stored for the level in this test, so the strip falls back to 1, and it still
    // fills the one label it has.
    EXPECT_EQ(at("/Strip/Level")->getComponent<ty::Text>()->text, "Level 1");
}

// ---- the end panel's stars --------------------------------------------------------

TEST(QuizStarsScore, OneForFinishingTwoFromSevenInTenThreeForAll) {
    struct Case {
        int score, total, stars;
    };
    // Two of three is about 67 per cent, under the seven in ten needed for two stars. An empty
    // quiz gets one star although 0 equals its total, and a score above the total still gets
    // three.
    const Case cases[] = {{0, 10, 1}, {6, 10, 1}, {7, 10, 2}, {9, 10, 2}, {10, 10, 3},
                          {2, 3, 1},  {3, 3, 3},  {0, 0, 1},  {11, 10, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(truckyard::QuizStars::starsFor(c.score, c.total), c.stars) << c.score << "/" << c.total;
}

// ---- the counting picture ---------------------------------------------------------

struct Factors {
    const char* text;
    bool ok;
    int first, second;
};

TEST(QuizPictureText, ReadsTheTwoFactorsOfAQuestion) {
    // Both the multiplication sign and a plain x are read, with or without the "= ?" after them.
    // Factors must lie between 1 and 10, so 0 and 11 are refused, and a number too long for an int
    // must fail quietly instead of throwing.
    const Factors cases[] = {
        {"7 \u00D7 3 = ?", true, 7, 3},   {"10 \u00D7 10 = ?", true, 10, 10}, {"1 x 1", true, 1, 1},
        {"11 \u00D7 2 = ?", false, 0, 0}, {"0 \u00D7 5 = ?", false, 0, 0},    {"7 = ?", false, 0, 0},
        {"", false, 0, 0},                {"99999999999 \u00D7 3", false, 0, 0},
    };
    for (const Factors& c : cases) {
        int a = 0, b = 0;
        EXPECT_EQ(truckyard::QuizPicture::factorsOf(c.text, a, b), c.ok) << c.text;
        // The outputs are compared only on success; what they hold after a refusal is not part of
        // the contract.
        if (c.ok) {
            EXPECT_EQ(a, c.first) << c.text;
            EXPECT_EQ(b, c.second) << c.text;
        }
    }
}

class QuizPictureDots : public QuizEngine {};

TEST_F(QuizPictureDots, ShowsRowsOfDotsInsideItsSquareAndReusesThem) {
    // Added before the scene, whose QuizPicture names this template.
    addTemplate("QuizDot", "entity QuizDot { UiRect { } Image { } }");
    // In a raw string the compiler leaves the escape for the multiplication sign as it is, so the
    // scene reader decodes it. In the ordinary literals further down the compiler does so.
    scene(R"(
entity Canvas {
  Canvas { }
  entity Q { Text { text: "7 \u00D7 3 = ?" } }
  entity Dots {
    UiRect { sizeDelta: (300, 300) }
    QuizPicture { question: @/Canvas/Q:Text, dot: template("QuizDot"), rowColors: ["#FF0000", "#00FF00"] }
  }
}
)");
    frames(1);
    auto* picture = at("/Canvas/Dots")->getComponent<truckyard::QuizPicture>();
    // Counts only the dots that are switched on, because the picture keeps the ones it does not
    // need in the same list.
    auto shown = [&] {
        int n = 0;
        for (auto& d : picture->dots)
            if (d.get() && d->activeSelf()) ++n;
        return n;
    };
    // The second factor is the number of rows and the first the length of a row, so 7 times 3 is
    // three rows of seven.
    EXPECT_EQ(picture->rows, 3);
    EXPECT_EQ(picture->columns, 7);
    ASSERT_EQ(picture->dots.size(), 21u);
    EXPECT_EQ(shown(), 21);
    // The anchors are fractions of the parent square, so staying between 0 and 1 keeps a dot
    // inside it at whatever size the square has.
    for (size_t i = 0; i < picture->dots.size(); ++i) {
        const ty::UiRect* r = picture->dots[i]->getComponent<ty::UiRect>();
        EXPECT_GE(r->anchorMin.x, 0.0f);
        EXPECT_GE(r->anchorMin.y, 0.0f);
        EXPECT_LE(r->anchorMax.x, 1.0f);
        EXPECT_LE(r->anchorMax.y, 1.0f);
        // round: as wide as tall in the square
        EXPECT_NEAR(r->anchorMax.x - r->anchorMin.x, r->anchorMax.y - r->anchorMin.y, 1e-5f);
    }
    // rows take turns with the colours; the second row is below the first
    EXPECT_EQ(picture->dots[0]->getComponent<ty::Image>()->color, ty::Color(1, 0, 0, 1));
    // Dots are listed row by row. With seven to a row, index 7 is the first dot of the second row
    // and takes the second colour.
    EXPECT_EQ(picture->dots[7]->getComponent<ty::Image>()->color, ty::Color(0, 1, 0, 1));
    EXPECT_LT(picture->dots[7]->getComponent<ty::UiRect>()->anchorMin.y,
              picture->dots[0]->getComponent<ty::UiRect>()->anchorMin.y);
    // the sixth dot of a row stands a little further off (fives at a glance)
    auto centreX = [&](size_t i) {
        const ty::UiRect* r = picture->dots[i]->getComponent<ty::UiRect>();
        return (r->anchorMin.x + r->anchorMax.x) / 2;
    };
    // Indexes 4 and 5 are the fifth and sixth dots. Their gap must be more than 1.2 times the gap
    // between the fourth and fifth.
    EXPECT_GT(centreX(5) - centreX(4), (centreX(4) - centreX(3)) * 1.2f);
    // a smaller question reuses the dots; a text without factors shows none
    at("/Canvas/Q")->getComponent<ty::Text>()->text = "2 \u00D7 2 = ?";
    frames(1);
    // Four dots are needed now and the other 17 are hidden, not destroyed, so the list keeps its
    // length.
    EXPECT_EQ(picture->dots.size(), 21u);
    EXPECT_EQ(shown(), 4);
    at("/Canvas/Q")->getComponent<ty::Text>()->text = "Well done";
    frames(1);
    EXPECT_EQ(shown(), 0);
    // Text without factors also resets the counts, so no rows from the question before are left
    // behind.
    EXPECT_EQ(picture->rows, 0);
}

}  // namespace
