/*
 * Carries the choice of operation and level from the menus, through stored preferences, to the
 * labels of the run. The operation must be stored first, since it decides which key the level is
 * saved under. In the level scene each label reads the preferences for itself, so labels share no
 * state in memory. A right board's label also needs its ordinal, which it takes from its parent's
 * name.
 */
#include "games/runner/runner_menu.h"

#include <cstdlib>
#include <string>

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

namespace {
ty::Color randomColour() {
    float r = ty::random::range(0.0f, 1.0f);
    float g = ty::random::range(0.0f, 1.0f);
    float b = ty::random::range(0.0f, 1.0f);
    return {r, g, b, 1};
}
int storedOperation() { return ty::preferences().getInt(keys::Game1NumberZnak); }
std::string expression(int left, const char* sign, int right) {
    return std::to_string(left) + sign + std::to_string(right);
}
}  // namespace

// ---- menus -------------------------------------------------------------------

void ButtonManagerGame7::onCreate() {
    // A first visit starts the chosen operation at level 1.
    if (const std::string* key = runnerLevelKey(storedOperation()))
        if (ty::preferences().getInt(*key) <= 0) ty::preferences().setInt(*key, 1);
}

void ButtonManagerGame7::LevelStartZnak(int numLevel) {
    ty::preferences().setInt(keys::Game1NumberZnak, numLevel);
    SoundManager::play(FxTypes::BUTTONPRESS);
    callLater("LoadLevelGameZnak", 0.1f);
}

// Saves the level under the key of the operation that LevelStartZnak stored. If that operation has
// no key nothing is saved, yet the level scene still loads.
void ButtonManagerGame7::LevelStartNumber(int levelNumber) {
    if (const std::string* key = runnerLevelKey(storedOperation())) ty::preferences().setInt(*key, levelNumber);
    SoundManager::play(FxTypes::BUTTONPRESS);
    callLater("LoadLevelGame", 0.1f);
}

void ButtonManagerGame7::LoadLevelGameZnak() { ty::world().loadScene(scenes::Game1_Menu_Number); }
void ButtonManagerGame7::LoadLevelGame() { ty::world().loadScene(scenes::Game1_Level_NumberZnak); }

// ---- board labels ------------------------------------------------------------

void GenerationCycleNumber::onStart() {
    // SpawnBoardYes names the board only after spawning it, so the name is read in onStart and not
    // in onCreate.
    ty::Entity* board = entity().parent();
    // Both a missing parent and a name that does not begin with a number give 0.
    int k = board ? std::atoi(board->name().c_str()) : 0;
    int op = readRunnerLevel(_levelNum);
    int L = _levelNum;
    if (ty::TextMesh* label = _generationText.get()) {
        // Minus and Divide build the left operand from the answer, so results are whole. Board 3
        // at level 4 reads 3+4, 7-4, 3*4 or 12/4, worth 7, 3, 12 or 3, just what the truck shows
        // after two right boards.
        switch (static_cast<EnemyType>(op)) {
            case EnemyType::Plus: label->text = expression(k, "+", L); break;
            case EnemyType::Minus: label->text = expression(k + L, "-", L); break;
            case EnemyType::Multiply: label->text = expression(k, "*", L); break;
            case EnemyType::Divide: label->text = expression(k * L, "/", L); break;
        }
        label->color = randomColour();
    }
}

void GenerationRandomNumber::onCreate() {
    // The list is a registered field, so the scene may have filled it; onStart must draw from
    // these candidates alone.
    _randomNumber.clear();
    readRunnerLevel(_levelNum);
    // Entry 0 and the level's entry are left out by position, not by value: of 11 entries at level
    // 4, positions 1 to 3 and 5 to 10 remain.
    for (int j = 1; j < static_cast<int>(_numberLevelCycle.size()); ++j)
        if (j != _levelNum) _randomNumber.push_back(_numberLevelCycle[j]);
}

void GenerationRandomNumber::onStart() {
    int n = static_cast<int>(_randomNumber.size());
    // The draw starts at index 1, so it needs two candidates or more; with fewer the operand is 0.
    auto draw = [&] { return n > 1 ? _randomNumber[ty::random::range(1, n)] : 0; };
    int a = draw();
    int b = draw();
    ty::TextMesh* label = _randomText.get();
    const char* sign = nullptr;
    switch (static_cast<EnemyType>(storedOperation())) {
        case EnemyType::Plus:
            _randomNumL = a, _randomNumR = b, sign = "+";
            break;
        case EnemyType::Minus: {
            // Adding the level to both sides keeps the difference: draws 9 and 3 at level 4 give
            // 13-7, worth 6 like 9-3.
            int level = ty::preferences().getInt(keys::Game1NumberMinus);
            _randomNumL = a + level, _randomNumR = b + level, sign = "-";
            break;
        }
        case EnemyType::Multiply:
            _randomNumL = a, _randomNumR = b, sign = "*";
            break;
        case EnemyType::Divide:
            // Doubling both sides keeps the quotient: draws 6 and 3 give 12/6, worth 2 like 6/3.
            _randomNumL = 2 * a, _randomNumR = 2 * b, sign = "/";
            break;
    }
    if (label) {
        if (sign) label->text = expression(_randomNumL, sign, _randomNumR);
        label->color = randomColour();
    }
}

// ---- level and sign labels, the finish number ---------------------------------

void GenerationLevelNumber::onStart() {
    // Without a key for the operation, _levelNum keeps the scene's value and that is shown.
    readRunnerLevel(_levelNum);
    if (ty::Text* t = _cycleText.get()) {
        t->text = std::to_string(_levelNum);
        t->color = randomColour();
    }
}

void GenerationLevelZnak::onStart() {
    const char* sign = nullptr;
    switch (static_cast<EnemyType>(storedOperation())) {
        case EnemyType::Plus: sign = "+"; break;
        case EnemyType::Minus: sign = "-"; break;
        case EnemyType::Multiply: sign = "*"; break;
        case EnemyType::Divide: sign = "/"; break;
    }
    // An unknown operation leaves both text and colour untouched.
    if (!sign) return;
    if (ty::Text* t = _znakText.get()) {
        t->text = sign;
        t->color = randomColour();
    }
}

void FinishNumber::onStart() {
    readRunnerLevel(_levelNum);
    // The level is the index itself, so entry 4 is the model for level 4. A level outside the list
    // or an unset entry gives no model.
    if (_levelNum < 0 || _levelNum >= static_cast<int>(_finishNumber.size()) || !_finishNumber[_levelNum]) return;
    cloneFinishNumber = ty::instantiate(_finishNumber[_levelNum], transform().position() + ty::Vector3{0, 7, 15},
                                        ty::Quaternion::identity());
}

void registerRunnerMenuTypes(ty::Registry& r) {
    r.add<ButtonManagerGame7>("ButtonManagerGame7")
        .method("LevelStartZnak", &ButtonManagerGame7::LevelStartZnak)
        .method("LevelStartNumber", &ButtonManagerGame7::LevelStartNumber)
        .method("LoadLevelGameZnak", &ButtonManagerGame7::LoadLevelGameZnak)
        .method("LoadLevelGame", &ButtonManagerGame7::LoadLevelGame);
    r.add<GenerationCycleNumber>("GenerationCycleNumber")
        .field("_generationText", &GenerationCycleNumber::_generationText)
        .field("_levelNum", &GenerationCycleNumber::_levelNum);
    r.add<GenerationRandomNumber>("GenerationRandomNumber")
        .field("_numberLevelCycle", &GenerationRandomNumber::_numberLevelCycle)
        .field("_randomText", &GenerationRandomNumber::_randomText)
        .field("_randomNumber", &GenerationRandomNumber::_randomNumber)
        .field("_levelNum", &GenerationRandomNumber::_levelNum)
        .field("_randomNumL", &GenerationRandomNumber::_randomNumL)
        .field("_randomNumR", &GenerationRandomNumber::_randomNumR);
    r.add<GenerationLevelNumber>("GenerationLevelNumber")
        .field("_cycleText", &GenerationLevelNumber::_cycleText)
        .field("_levelNum", &GenerationLevelNumber::_levelNum);
    r.add<GenerationLevelZnak>("GenerationLevelZnak").field("_znakText", &GenerationLevelZnak::_znakText);
    r.add<FinishNumber>("FinishNumber")
        .field("_finishNumber", &FinishNumber::_finishNumber)
        .field("cloneFinishNumber", &FinishNumber::cloneFinishNumber)
        .field("_levelNum", &FinishNumber::_levelNum);
}

}  // namespace truckyard
