// The times tables' quiz: how long its scene (ten tables of questions, the
// shared buttons and panels) takes to load and show its first question, a
// frame while a question waits for the child, and the frame in which an
// answer brings the next question (labels, colours and the counting picture
// laid out again).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/quiz/quiz.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"

namespace {

const char* kQuiz = "Game5_QuizTable";
constexpr float kFrame = 1.0f / 60;

// The game, headless, with the quiz's behaviours; table 7.
void game() {
    static bool ready = [] {
        bench::headlessGame([](ty::Registry& r) { truckyard::registerQuizTypes(r); });
        ty::preferences().setInt("Game5CurrentNumber", 7);
        return true;
    }();
    (void)ready;
}

// Loads the quiz and runs its first frame (the table is switched on and the
// first question shown); false with the benchmark stopped when it is broken.
bool openQuiz(benchmark::State& state) {
    game();
    std::string error;
    if (!ty::world().loadSceneNow(kQuiz, &error)) {
        state.SkipWithError(("the quiz did not load: " + error).c_str());
        return false;
    }
    ty::world().frame(kFrame);
    return true;
}

ty::Component* quizManager() {
    ty::Entity* table = ty::world().find("/Tables/Table7");
    return table ? table->findComponentByClass("QuizManager") : nullptr;
}

int questionsLeft(ty::Component& quiz) {
    ty::Value v;
    std::string error;
    if (!ty::getField(quiz, "QnA", v, error)) return -1;
    return static_cast<int>(v.items.size());
}

void BM_QuizLoadAndFirstQuestion(benchmark::State& state) {
    for (auto _ : state)
        if (!openQuiz(state)) return;
}
BENCHMARK(BM_QuizLoadAndFirstQuestion)->Unit(benchmark::kMillisecond);

// A frame with a question on the screen and nothing tapped.
void BM_QuizIdleFrame(benchmark::State& state) {
    if (!openQuiz(state)) return;
    for (auto _ : state) ty::world().frame(kFrame);
    if (!quizManager() || questionsLeft(*quizManager()) != 10) state.SkipWithError("the quiz changed while idle");
}
BENCHMARK(BM_QuizIdleFrame)->Unit(benchmark::kMicrosecond);

// An answer, the 1 s hold, and the frame that shows the next question: the
// time of that last frame is what is measured.
void BM_QuizNextQuestionFrame(benchmark::State& state) {
    if (!openQuiz(state)) return;
    int answered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ty::Component* quiz = quizManager();
        if (!quiz) {
            state.SkipWithError("the quiz has no table 7");
            return;
        }
        if (questionsLeft(*quiz) <= 1) {
            if (!openQuiz(state)) return;
            quiz = quizManager();
        }
        std::string error;
        if (!ty::invokeMethod(*quiz, "Wrong", error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 59; ++i) ty::world().frame(kFrame);
        const int before = questionsLeft(*quiz);
        state.ResumeTiming();
        ty::world().frame(kFrame);
        ty::world().frame(kFrame);
        state.PauseTiming();
        ty::Value waiting;
        ty::getField(*quiz, "waitingForNext", waiting, error);
        if (waiting.boolean || questionsLeft(*quiz) != before) {
            state.SkipWithError("the next question did not come after the hold");
            return;
        }
        ++answered;
        state.ResumeTiming();
    }
    state.counters["answers"] = answered;
}
BENCHMARK(BM_QuizNextQuestionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench::runWithBudgets(argc, argv,
                                 {{"BM_QuizLoadAndFirstQuestion", "load the quiz scene and show its first question", 10.0},
                                  {"BM_QuizIdleFrame", "a headless frame with a question shown", 1.0},
                                  {"BM_QuizNextQuestionFrame", "the two frames that bring the next question", 2.0}});
    // The scene goes while the engine's object table is still there (the
    // statics of the engine go at exit in no order the game chooses).
    ty::world().clear();
    return status;
}
