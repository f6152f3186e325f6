/*
 * Steps through the trucks by an index and displays the one it points at. Each step destroys the
 * truck on display, moves _currentLevelMenu and calls CreateCars, which spawns the next one and
 * puts its name on the label. The index goes to the preference store only when the course is
 * started, and CarGeneratorGame3 reads it there. CourseTestDrive works apart from this: it
 * switches a list of entities on or off to match one flag.
 */
#include "games/course/course_menu.h"

#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

// ---- carousel --------------------------------------------------------------------

void ButtonManagerMenu3::onStart() {
    ty::PreferenceStore& p = ty::preferences();
    // A level below 1 is raised to 1 before the label further down reads it. The next two lines
    // write 0 over 0, which leaves the value as it was.
    if (p.getInt(keys::levelTruckGame3) <= 0) p.setInt(keys::levelTruckGame3, 1);
    if (p.getInt(keys::CoinGame3) == 0) p.setInt(keys::CoinGame3, 0);
    if (p.getInt(keys::CurrentTruck) == 0) p.setInt(keys::CurrentTruck, 0);
    _currentLevelMenu = p.getInt(keys::CurrentTruck);
    // A stored truck the carousel does not have (an older or damaged store)
    // shows the first truck.
    if (_currentLevelMenu < 0 || _currentLevelMenu >= static_cast<int>(_levelMenuGame3.size())) _currentLevelMenu = 0;
    if (ty::Text* t = coinText.get()) t->text = std::to_string(p.getInt(keys::CoinGame3));
    if (ty::Text* t = levelCaunt.get()) t->text = std::to_string(p.getInt(keys::levelTruckGame3));
    CreateCars();
}

// Does not remove an earlier truck: the left and right steps destroy it first, because newObjLevel
// is overwritten here. On an early return the name label keeps its previous text.
void ButtonManagerMenu3::CreateCars() {
    const std::string where = "ButtonManagerMenu3 on '" + entity().path() + "': ";
    ty::Transform* point = _buildPoint.get();
    if (!point || _currentLevelMenu < 0 || _currentLevelMenu >= static_cast<int>(_levelMenuGame3.size())) {
        ty::log::error(where + "needs a build point and a truck template " + std::to_string(_currentLevelMenu));
        return;
    }
    const ty::TemplateRef& t = _levelMenuGame3[static_cast<size_t>(_currentLevelMenu)];
    if (!t) {
        ty::log::error(where + "truck template " + std::to_string(_currentLevelMenu) + " is none");
        return;
    }
    // Spawned one unit above the point: a point at height 2 puts the truck at height 3.
    ty::Entity* truck = ty::instantiate(t, point->position() + ty::Vector3{0, 1, 0}, ty::Quaternion::identity(),
                                        &point->entity());
    newObjLevel = truck;
    // Our spawning adds no suffix: the truck keeps its template's root name,
    // which is the truck's name for the child.
    if (ty::Text* label = carName.get(); label && truck) label->text = truck->name();
}

void ButtonManagerMenu3::RightMenuArena() {
    if (ty::Entity* e = newObjLevel.get()) ty::destroy(e);
    // With three trucks, 2 becomes 3 and wraps to 0. With no trucks n is 0, the index stays 0, and
    // CreateCars logs the error.
    const int n = static_cast<int>(_levelMenuGame3.size());
    if (_currentLevelMenu < n) _currentLevelMenu += 1;
    if (_currentLevelMenu == n) _currentLevelMenu = 0;
    ty::log::info(std::to_string(_currentLevelMenu));
    CreateCars();
    SoundManager::play(FxTypes::BUTTONPRESS);
}

void ButtonManagerMenu3::LeftMenuArena() {
    if (ty::Entity* e = newObjLevel.get()) ty::destroy(e);
    const int n = static_cast<int>(_levelMenuGame3.size());
    if (_currentLevelMenu < n) _currentLevelMenu -= 1;
    // From 0 the step gives -1 and is brought back to 0, so the first truck is destroyed and built
    // afresh.
    if (_currentLevelMenu < 0) _currentLevelMenu = 0;
    ty::log::info(std::to_string(_currentLevelMenu));
    CreateCars();
    SoundManager::play(FxTypes::BUTTONPRESS);
}

void ButtonManagerMenu3::StartLevelGame3() {
    SoundManager::play(FxTypes::BUTTONPRESS);
    // Stored before the scene loads, since the course's generator reads CurrentTruck as soon as it
    // is created. Browsing alone stores nothing, so leaving without a start keeps the earlier
    // choice.
    ty::preferences().setInt(keys::CurrentTruck, _currentLevelMenu);
    ty::world().loadScene(scenes::Game3Level);
}

// ---- test drive ----------------------------------------------------------------

void CourseTestDrive::onStart() { show(); }

void CourseTestDrive::Toggle() {
    // Flip first: show() applies whatever the flag holds. onStart calls it too, so the parts match
    // the initial value from the beginning.
    open = !open;
    show();
    SoundManager::play(FxTypes::BUTTONPRESS);
}

void CourseTestDrive::show() {
    // An entry that refers to no entity is skipped, and the others still switch.
    for (auto& p : parts)
        if (ty::Entity* e = p.get()) e->setActive(open);
}

// ---- registration ----------------------------------------------------------------

void registerCourseMenuTypes(ty::Registry& r) {
    r.add<ButtonManagerMenu3>("ButtonManagerMenu3")
        .field("coinText", &ButtonManagerMenu3::coinText)
        .field("levelCaunt", &ButtonManagerMenu3::levelCaunt)
        .field("carName", &ButtonManagerMenu3::carName)
        .field("_buildPoint", &ButtonManagerMenu3::_buildPoint)
        .field("_levelMenuGame3", &ButtonManagerMenu3::_levelMenuGame3)
        .field("newObjLevel", &ButtonManagerMenu3::newObjLevel)
        .field("_currentLevelMenu", &ButtonManagerMenu3::_currentLevelMenu)
        .method("RightMenuArena", &ButtonManagerMenu3::RightMenuArena)
        .method("LeftMenuArena", &ButtonManagerMenu3::LeftMenuArena)
        .method("StartLevelGame3", &ButtonManagerMenu3::StartLevelGame3);
    r.add<CourseTestDrive>("CourseTestDrive")
        .field("parts", &CourseTestDrive::parts)
        .field("open", &CourseTestDrive::open)
        .method("Toggle", &CourseTestDrive::Toggle);
}

}  // namespace truckyard
