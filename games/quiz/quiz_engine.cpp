/*
 * Runs a round of questions as a loop driven by events. A tap enters AnswerScript::Answer, which
 * colours the button and raises a static event; QuizManager, subscribed while enabled, takes the
 * question out of QnA, locks the buttons, raises its own event for other listeners and starts a
 * routine that draws the next question after a pause. The loop ends when QnA is empty and the end
 * panel replaces the question panel. currentQuestion indexes the shrinking QnA, so it names the
 * question shown only from a draw until the next answer.
 */
#include "games/quiz/quiz_engine.h"

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "shell/sound.h"

namespace truckyard {

ty::StaticEvent AnswerScript::OnAnswerCorrect;
ty::StaticEvent AnswerScript::OnAnswerWrong;
ty::StaticEvent QuizManager::OnCorrect;
ty::StaticEvent QuizManager::OnWrong;

namespace {
// How long the tapped answer's colour is held before the next question.
constexpr float kNextQuestionDelay = 1.0f;

// Null stands both for an unset reference and for an entity without the component, so callers need
// a single test.
AnswerScript* answerOf(const ty::EntityRef& option) {
    ty::Entity* e = option.get();
    return e ? e->getComponent<AnswerScript>() : nullptr;
}
ty::Image* imageOf(const ty::EntityRef& option) {
    ty::Entity* e = option.get();
    return e ? e->getComponent<ty::Image>() : nullptr;
}
// The option's answer label: the Text on its first child.
ty::Text* labelOf(const ty::EntityRef& option) {
    ty::Entity* e = option.get();
    if (!e || e->children().empty()) return nullptr;
    return e->children().front()->getComponent<ty::Text>();
}
}  // namespace

// ---- answer button --------------------------------------------------------------

void AnswerScript::onStart() {
    // Without an Image, startColor keeps its initial white.
    if (ty::Image* image = entity().getComponent<ty::Image>()) startColor = image->color;
}

void AnswerScript::Answer() {
    if (locked) return;
    ty::Image* image = entity().getComponent<ty::Image>();
    if (isCorrect) {
        // The answer handlers never touch the colour, so it stays until SetAnswers puts startColor
        // back.
        if (image) image->color = ty::Color{0, 1, 0, 1};
        ty::log::info("Correct Answer");
        OnAnswerCorrect.raise();
    } else {
        if (image) image->color = ty::Color{1, 0, 0, 1};
        ty::log::info("Wrond Answer");  // [sic] the game's own log line
        OnAnswerWrong.raise();
    }
}

// ---- quiz manager ---------------------------------------------------------------

void QuizManager::onEnable() {
    // The events are static, shared by all buttons, so an enabled manager hears every one of them.
    // Each add here needs its matching remove in onDisable, or a disabled manager would go on
    // taking answers.
    AnswerScript::OnAnswerCorrect.add(this, &QuizManager::Correct);
    AnswerScript::OnAnswerWrong.add(this, &QuizManager::Wrong);
}

void QuizManager::onDisable() {
    AnswerScript::OnAnswerCorrect.remove(this, &QuizManager::Correct);
    AnswerScript::OnAnswerWrong.remove(this, &QuizManager::Wrong);
}

void QuizManager::onStart() {
    for (size_t i = 0; i < options.size(); ++i)
        if (!answerOf(options[i]) || !imageOf(options[i]) || !labelOf(options[i]))
            reportFault("option " + std::to_string(i) + " needs an AnswerScript, an Image and a Text on its first child");
    // Taken before any answer, because takeAnswer shrinks QnA and the end panel needs the full
    // count. It also comes before the empty case, whose score line reads it.
    totalQuestons = static_cast<int>(QnA.size());
    if (QnA.empty()) {
        // Nothing to ask: the end panel (0/0) with its next button, so the
        // child can always go on, rather than an empty question.
        reportFault("no questions in QnA");
        GenerateQuestion();
        // Going on from here would show the question panel again and hide the end panel that
        // GameOver has just put up.
        return;
    }
    GenerateQuestion();
    if (ty::Entity* p = QuizPanel.get()) p->setActive(true);
    if (ty::Entity* p = GoPanel.get()) p->setActive(false);
}

void QuizManager::GenerateQuestion() {
    waitingForNext = false;
    if (QnA.empty()) {
        ty::log::info("Out of Questions");
        GameOver();
        return;
    }
    // The draw is made from what is left in QnA. Since takeAnswer has erased the answered
    // questions, none can come up twice.
    currentQuestion = ty::random::range(0, static_cast<int>(QnA.size()));
    if (ty::Text* t = QuestionTxt.get()) t->text = QnA[static_cast<size_t>(currentQuestion)].Question;
    // Must follow the draw, as it reads currentQuestion to fill the buttons.
    SetAnswers();
}

void QuizManager::SetAnswers() {
    const QuestionAndAnswers& q = QnA[static_cast<size_t>(currentQuestion)];
    // Too few answers are reported but do not stop the round: the buttons left over get an empty
    // label instead of keeping the previous question's text.
    if (q.Answers.size() < options.size())
        reportFault("question \"" + q.Question + "\" has " + std::to_string(q.Answers.size()) + " answers for " +
                    std::to_string(options.size()) + " options");
    for (size_t i = 0; i < options.size(); ++i) {
        AnswerScript* answer = answerOf(options[i]);
        if (answer) {
            answer->isCorrect = false;
            answer->locked = false;
        }
        if (ty::Text* label = labelOf(options[i])) label->text = i < q.Answers.size() ? q.Answers[i] : "";
        // CorrectAnswer counts from 1 and i from 0, so a CorrectAnswer of 3 marks options[2]. The
        // flag was cleared above for each button, so the last question's right button does not
        // stay right.
        if (answer && static_cast<int>(i) + 1 == q.CorrectAnswer) answer->isCorrect = true;
        // Wipes the green or red of the last answer. The colour to restore is kept on the
        // AnswerScript, so both components are needed.
        if (ty::Image* image = imageOf(options[i]); image && answer) image->color = answer->startColor;
    }
}

bool QuizManager::takeAnswer() {
    // The one gate for both handlers. The index check matters because the erase below can leave
    // currentQuestion at the end of the list, or with no list at all.
    if (waitingForNext || ended || currentQuestion < 0 || currentQuestion >= static_cast<int>(QnA.size()))
        return false;
    // From here currentQuestion no longer names the question shown: erasing index 2 of 5 moves the
    // old index 3 into its place. waitingForNext keeps the stale index from being used until
    // GenerateQuestion draws a new one.
    QnA.erase(QnA.begin() + currentQuestion);
    waitingForNext = true;
    lockOptions(true);
    return true;
}

void QuizManager::Correct() {
    // The score is touched only past this gate, so one question can add at most one point.
    if (!takeAnswer()) return;
    score += 1;
    OnCorrect.raise();
    SoundManager::play(FxTypes::CORRECT);
    startRoutine(WaitForNext());
}

void QuizManager::Wrong() {
    if (!takeAnswer()) return;
    OnWrong.raise();
    SoundManager::play(FxTypes::WROND);
    startRoutine(WaitForNext());
}

ty::Routine QuizManager::WaitForNext() {
    co_await ty::wait(kNextQuestionDelay);
    // Clears waitingForNext, and either unlocks the buttons with a new question or ends the round.
    GenerateQuestion();
}

void QuizManager::GameOver() {
    // GenerateQuestion has already cleared waitingForNext, so ended is what keeps takeAnswer
    // closed from now on.
    ended = true;
    lockOptions(true);
    if (ty::Entity* p = QuizPanel.get()) p->setActive(false);
    if (ty::Entity* p = GoPanel.get()) p->setActive(true);
    if (ty::Text* t = ScoreTxt.get()) t->text = std::to_string(score) + "/" + std::to_string(totalQuestons);
}

void QuizManager::lockOptions(bool on) {
    for (const ty::EntityRef& option : options)
        if (AnswerScript* answer = answerOf(option)) answer->locked = on;
}

void QuizManager::reportFault(const std::string& what) const {
    ty::log::error("QuizManager on '" + entity().path() + "': " + what);
}

// ---- registration ---------------------------------------------------------------

void registerQuizEngineTypes(ty::Registry& r) {
    r.addStruct<QuestionAndAnswers>("QuestionAndAnswers")
        .field("Question", &QuestionAndAnswers::Question)
        .field("Answers", &QuestionAndAnswers::Answers)
        .field("CorrectAnswer", &QuestionAndAnswers::CorrectAnswer);
    // Earlier than the manager, so that each button has taken its own colour
    // before the first question restores it.
    r.add<AnswerScript>("AnswerScript")
        .order(-1)
        .field("isCorrect", &AnswerScript::isCorrect)
        .field("startColor", &AnswerScript::startColor)
        .field("locked", &AnswerScript::locked)
        .method("Answer", &AnswerScript::Answer);
    // onStart does not reset score or ended, so a round relies on their initial 0 and false.
    r.add<QuizManager>("QuizManager")
        .field("QnA", &QuizManager::QnA)
        .field("options", &QuizManager::options)
        .field("currentQuestion", &QuizManager::currentQuestion)
        .field("QuizPanel", &QuizManager::QuizPanel)
        .field("GoPanel", &QuizManager::GoPanel)
        .field("QuestionTxt", &QuizManager::QuestionTxt)
        .field("ScoreTxt", &QuizManager::ScoreTxt)
        .field("totalQuestons", &QuizManager::totalQuestons)
        .field("score", &QuizManager::score)
        .field("waitingForNext", &QuizManager::waitingForNext)
        .field("ended", &QuizManager::ended)
        .method("GenerateQuestion", &QuizManager::GenerateQuestion)
        .method("SetAnswers", &QuizManager::SetAnswers)
        .method("Correct", &QuizManager::Correct)
        .method("Wrong", &QuizManager::Wrong)
        .method("GameOver", &QuizManager::GameOver);
}

}  // namespace truckyard
