/*
 * Carries the chosen table from the menu to the quiz scene through one stored preference. A menu
 * button writes the number and loads the scene after a short delay; there, one behaviour switches
 * on the matching content and the score strip takes its label from the same number. What is shown
 * falls back to table 1 when the stored number is out of range. During play the strip follows
 * QuizManager only through its static OnCorrect and OnWrong events and keeps its own counts.
 */
#include "games/quiz/quiz_level.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "games/quiz/quiz_engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

namespace {
// How long the quiz waits to open so the press sound is heard first.
constexpr float kPressDelay = 0.1f;
// The bar divides by this, whatever the size of the question list.
constexpr float kBarQuestions = 10;

// A real number in its shortest decimal form: 6 for 6.0, 6.5 for 6.5.
std::string shortest(float v) {
    // The fewest digits that read back as the same float (what to_chars
    // gives, which the browser build's C++ library lacks for floats).
    char buf[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}
}  // namespace

int storedQuizTable() {
    int table = ty::preferences().getInt(keys::Game5CurrentNumber);
    // The fallback is returned but not written back: a stored -1 plays as table 1 and stays in the
    // store until a table is chosen.
    return table >= 1 && table <= limits::Game5 ? table : 1;
}

// ---- table menu -----------------------------------------------------------------

void ButtonManagerGame5::onCreate() {
    if (ty::preferences().getInt(keys::Game5CurrentNumber) == 0) ty::preferences().setInt(keys::Game5CurrentNumber, 1);
}

void ButtonManagerGame5::LevelStartNumber(int levelNumber) {
    // Written before the delayed load, because the quiz scene learns its table only from the
    // store. The number is not checked here; the code that reads it checks the range.
    ty::preferences().setInt(keys::Game5CurrentNumber, levelNumber);
    SoundManager::play(FxTypes::BUTTONPRESS);
    // The pending test keeps the first press's timing and prevents a second load. The string
    // matches the name LoadLevelGame is registered under below, so the two must change together.
    if (!isCallPending("LoadLevelGame")) callLater("LoadLevelGame", kPressDelay);
}

void ButtonManagerGame5::LoadLevelGame() { ty::world().loadScene(scenes::Game5_QuizTable); }

void QuizMenuCurrent::onStart() {
    // Tables count from 1 and badges from 0, so table 7 lights nowBadges[6]. storedQuizTable
    // returns at least 1, so the subtraction cannot wrap round in the unsigned index.
    const size_t current = static_cast<size_t>(storedQuizTable() - 1);
    // Every badge is set, not just the current one, so a badge left on in the scene is switched
    // off.
    for (size_t i = 0; i < nowBadges.size(); ++i)
        if (ty::Entity* badge = nowBadges[i].get()) badge->setActive(i == current);
}

// ---- the chosen table's content -------------------------------------------------

void RenderLevelGame5::onStart() {
    // Reads the raw value rather than storedQuizTable, so that the warning below can name what was
    // really stored.
    const int stored = ty::preferences().getInt(keys::Game5CurrentNumber);
    // Uses the table number directly as the index and gives null both past the end of the list and
    // for an unset entry, so the two cases share one fallback.
    auto content = [&](int table) -> ty::Entity* {
        return table >= 0 && table < static_cast<int>(levelGame.size()) ? levelGame[static_cast<size_t>(table)].get()
                                                                        : nullptr;
    };
    // The range is tested before the lookup; otherwise a stored 0 would reach the unused entry at
    // index 0.
    ty::Entity* chosen = stored >= 1 && stored <= limits::Game5 ? content(stored) : nullptr;
    if (!chosen) {
        // An older or damaged store, or a scene without this table: play
        // table 1 rather than show nothing.
        ty::log::warning("RenderLevelGame5 on '" + entity().path() + "': no content for table " +
                         std::to_string(stored) + "; table 1 is played");
        chosen = content(1);
    }
    if (chosen) chosen->setActive(true);
    else ty::log::error("RenderLevelGame5 on '" + entity().path() + "': no content for table 1 in levelGame");
}

// ---- score strip ----------------------------------------------------------------

void LevelProgressUIGame5::onEnable() {
    // QuizManager raises these only for an answer it has accepted, so taps made while it waits for
    // the next question are not counted here.
    QuizManager::OnCorrect.add(this, &LevelProgressUIGame5::CorrectCount);
    QuizManager::OnWrong.add(this, &LevelProgressUIGame5::WrondCount);
}

void LevelProgressUIGame5::onDisable() {
    QuizManager::OnCorrect.remove(this, &LevelProgressUIGame5::CorrectCount);
    QuizManager::OnWrong.remove(this, &LevelProgressUIGame5::WrondCount);
}

void LevelProgressUIGame5::onStart() {
    // Collects the names of all unset references, so that one log line lists them together. The
    // strip still runs, since each use below tests its own handle.
    std::string missing;
    auto need = [&](bool present, const char* name) {
        if (!present) missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    need(static_cast<bool>(uiFillImage), "uiFillImage");
    need(static_cast<bool>(uiStartText), "uiStartText");
    need(static_cast<bool>(uiEndText), "uiEndText");
    need(static_cast<bool>(levelNum), "levelNum");
    need(static_cast<bool>(correctText), "correctText");
    need(static_cast<bool>(wrondText), "wrondText");
    if (!missing.empty()) ty::log::error("LevelProgressUIGame5 on '" + entity().path() + "': no " + missing);
    if (ty::Text* t = levelNum.get()) t->text = "Level " + std::to_string(storedQuizTable());
    correctNum = 0;
    wrondNum = 0;
    if (ty::Text* t = correctText.get()) t->text = "0";
    if (ty::Text* t = wrondText.get()) t->text = "0";
    // Set before showProgress, which builds the two end labels and the bar from these values.
    startNum = 1;
    finishNum = 10;
    showProgress();
}

void LevelProgressUIGame5::SetLevelTexts() {
    if (ty::Text* t = uiStartText.get()) t->text = shortest(startNum);
    if (ty::Text* t = uiEndText.get()) t->text = std::to_string(finishNum);
}

void LevelProgressUIGame5::CorrectCount() {
    correctNum += 1;
    if (ty::Text* t = correctText.get()) t->text = std::to_string(correctNum);
    // The position moves on after a right answer and a wrong one alike: three right and one wrong
    // bring startNum from 1 to 5.
    startNum += 1;
    showProgress();
}

void LevelProgressUIGame5::WrondCount() {
    wrondNum += 1;
    if (ty::Text* t = wrondText.get()) t->text = std::to_string(wrondNum);
    startNum += 1;
    showProgress();
}

void LevelProgressUIGame5::showProgress() {
    SetLevelTexts();
    // The question being asked already counts as filled: startNum 1 gives 0.1 of the bar, and 4
    // gives 0.4.
    if (ty::Image* bar = uiFillImage.get()) bar->setFillAmount(startNum / kBarQuestions);
}

// ---- registration ---------------------------------------------------------------

void registerQuizLevelTypes(ty::Registry& r) {
    r.add<ButtonManagerGame5>("ButtonManagerGame5")
        .method("LevelStartNumber", &ButtonManagerGame5::LevelStartNumber)
        .method("LoadLevelGame", &ButtonManagerGame5::LoadLevelGame);
    r.add<QuizMenuCurrent>("QuizMenuCurrent").field("nowBadges", &QuizMenuCurrent::nowBadges);
    r.add<RenderLevelGame5>("RenderLevelGame5").field("levelGame", &RenderLevelGame5::levelGame);
    // startNum, finishNum and the two counts are registered, but onStart overwrites them, so
    // values set for them earlier do not last.
    r.add<LevelProgressUIGame5>("LevelProgressUIGame5")
        .field("uiFillImage", &LevelProgressUIGame5::uiFillImage)
        .field("uiStartText", &LevelProgressUIGame5::uiStartText)
        .field("uiEndText", &LevelProgressUIGame5::uiEndText)
        .field("levelNum", &LevelProgressUIGame5::levelNum)
        .field("correctText", &LevelProgressUIGame5::correctText)
        .field("wrondText", &LevelProgressUIGame5::wrondText)
        .field("startNum", &LevelProgressUIGame5::startNum)
        .field("finishNum", &LevelProgressUIGame5::finishNum)
        .field("correctNum", &LevelProgressUIGame5::correctNum)
        .field("wrondNum", &LevelProgressUIGame5::wrondNum)
        .method("SetLevelTexts", &LevelProgressUIGame5::SetLevelTexts)
        .method("CorrectCount", &LevelProgressUIGame5::CorrectCount)
        .method("WrondCount", &LevelProgressUIGame5::WrondCount);
}

}  // namespace truckyard
