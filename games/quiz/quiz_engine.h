#pragma once
// The quiz itself: a table's authored questions asked in random order, each
// once, on a row of answer buttons that turn green or red when tapped; the
// score on the end panel. The table's content entity (switched on by
// RenderLevelGame5) holds the QuizManager; the option buttons carry
// AnswerScript.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace truckyard {

// One authored question: its text, one answer text per option button, and
// which button holds the right answer (counted from 1).
struct QuestionAndAnswers {
    std::string Question;
    std::vector<std::string> Answers;
    int CorrectAnswer = 0;  // 0 or above the option count: no option is right
};

// On each option button. The scene wires the button's onClick to Answer();
// the entity carries an Image (coloured on an answer) and, as its first
// child, the Text the answer is written on.
class AnswerScript : public ty::Behaviour {
public:
    // ---- run-time state (set by the quiz manager) ----
    bool isCorrect = false;  // this button holds the right answer of the question shown
    ty::Color startColor = ty::Color::white();  // the image's own colour, taken on the first frame
    // Set by the quiz manager from an answer until the next question: a tap
    // while the tapped colour is held counts for nothing.
    bool locked = false;

    static ty::StaticEvent OnAnswerCorrect;
    static ty::StaticEvent OnAnswerWrong;

    void onStart() override;

    // The button action: green and OnAnswerCorrect when right, red and
    // OnAnswerWrong when wrong; nothing while locked.
    void Answer();
};

// Asks the questions. The scene must wire up:
//   QnA          the table's questions (each with one answer per option)
//   options      the option button entities in display order, each with an
//                AnswerScript, an Image and a Text as its first child
//   QuizPanel    shown while questions are asked (holds the options)
//   GoPanel      the end panel, inactive in the scene (its next-level button
//                sounds the win when it first shows)
//   QuestionTxt  the question's label; ScoreTxt the end panel's score label
class QuizManager : public ty::Behaviour {
public:
    // ---- scene values ----
    std::vector<QuestionAndAnswers> QnA;  // consumed: every answered question is removed
    std::vector<ty::EntityRef> options;
    ty::EntityRef QuizPanel;
    ty::EntityRef GoPanel;
    ty::Handle<ty::Text> QuestionTxt;
    ty::Handle<ty::Text> ScoreTxt;

    // ---- run-time state ----
    int currentQuestion = 0;  // index in QnA of the question shown
    int totalQuestons = 0;    // [sic] the size of QnA on the first frame
    int score = 0;            // right answers so far
    // From an answer until the next question is shown (the 1 s wait).
    bool waitingForNext = false;
    // The end panel is up: no question is left.
    bool ended = false;

    static ty::StaticEvent OnCorrect;
    static ty::StaticEvent OnWrong;

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    void GenerateQuestion();
    void SetAnswers();
    // The answer handlers (OnAnswerCorrect, OnAnswerWrong).
    void Correct();
    void Wrong();
    void GameOver();

private:
    ty::Routine WaitForNext();
    // Removes the question shown and locks the options until the next one;
    // false when there is no question to answer (none shown, or waiting).
    bool takeAnswer();
    void lockOptions(bool on);
    void reportFault(const std::string& what) const;
};

void registerQuizEngineTypes(ty::Registry& r);

}  // namespace truckyard
