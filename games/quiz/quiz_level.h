#pragma once
// Around the quiz: the table menu that stores the chosen table and opens the
// quiz scene, the switch that turns on the chosen table's content there, and
// the score strip (table label, right and wrong counts, question number and
// bar) fed by QuizManager's OnCorrect and OnWrong.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

namespace truckyard {

// The table stored for the quiz scene, as it is played: a value outside 1 to
// the table limit (an older or damaged store) plays table 1.
int storedQuizTable();

// The table menu ("Game5_Menu_Multi"). The scene wires each table button's
// onClick to LevelStartNumber with its table number.
class ButtonManagerGame5 : public ty::Behaviour {
public:
    // A fresh store starts at table 1 (only an unwritten 0 is replaced).
    void onCreate() override;

    // Stores the table, sounds the press, opens the quiz 0.1 s later. A
    // second press before then changes the table and opens the quiz once.
    void LevelStartNumber(int levelNumber);
    void LoadLevelGame();
};

// Marks the table the child is on in the table menu, so that a returning
// player sees where to go on. The scene must wire up nowBadges: one badge
// entity per table button, tables 1 to 10 in order, all inactive.
class QuizMenuCurrent : public ty::Behaviour {
public:
    std::vector<ty::EntityRef> nowBadges;

    // Shows the badge of the stored table (table 1 for a store without one).
    void onStart() override;
};

// Switches on the chosen table's content in the quiz scene. The scene must
// wire up levelGame: the content entities by table number (index 0 unused,
// 1 to 10 needed), all inactive in the scene.
class RenderLevelGame5 : public ty::Behaviour {
public:
    std::vector<ty::EntityRef> levelGame;

    // Activates levelGame at the stored table; table 1 when that entry is
    // missing (the fault is logged with this behaviour's path).
    void onStart() override;
};

// The score strip. The scene must wire up the labels and the bar's image.
class LevelProgressUIGame5 : public ty::Behaviour {
public:
    // ---- scene values ----
    ty::Handle<ty::Image> uiFillImage;   // the bar: the question being asked, over 10
    ty::Handle<ty::Text> uiStartText;    // the number of the question being asked
    ty::Handle<ty::Text> uiEndText;      // the number of questions
    ty::Handle<ty::Text> levelNum;       // "Level N"
    ty::Handle<ty::Text> correctText;
    ty::Handle<ty::Text> wrondText;      // [sic] the wrong answers' count

    // ---- run-time state ----
    float startNum = 1;  // the question being asked (one more per answer)
    int finishNum = 10;  // questions in a quiz
    int correctNum = 0;
    int wrondNum = 0;

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    void SetLevelTexts();
    // OnCorrect and OnWrong of QuizManager.
    void CorrectCount();
    void WrondCount();

private:
    void showProgress();
};

void registerQuizLevelTypes(ty::Registry& r);

}  // namespace truckyard
