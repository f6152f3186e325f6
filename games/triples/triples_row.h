#pragma once
// The row at the bottom of the view: the numbers of the tapped pieces, kept
// in ascending order and shown as numerals in slots from the left; three
// equal numbers vanish for a coin, and a seventh number loses the level.
// NumberClick adds to it; GameManagerMTGame4 listens to its events.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace truckyard {

// The scene holds exactly one, wired up with:
//   positionX            x of each slot, slot 0 first (six at least)
//   numberTemplates      the numeral of each number, indexed by the number
//                        (entry 0 may be none: 0 is never shown)
//   _destroyCoinEffect,  the two effects of a removed triple
//   _destroyCoinEffect2
class StatusPositionX : public ty::Behaviour {
public:
    // ---- scene values ----
    std::vector<float> positionX;
    std::vector<ty::TemplateRef> numberTemplates;
    // ---- run-time state (scripts read it) ----
    std::vector<int> statusPosition;          // the row's numbers, ascending
    std::vector<ty::EntityRef> objectsNumber;  // the numerals shown, in slot order
    // ---- scene values ----
    ty::TemplateRef _destroyCoinEffect;
    ty::TemplateRef _destroyCoinEffect2;
    // ---- run-time state ----
    ty::EntityRef newNumber;  // the numeral shown last
    // ---- scene values ----
    float startPositionY = -0.15f;  // y of every numeral in the row, in the row's space
    float startPositionZ = -1.8f;   // z of every numeral: just in front of the tray

    // A triple was removed (its coin is the manager's to count).
    static ty::StaticEvent OnCoin;
    // The row was to be shown with seven numbers or more: the level is lost.
    static ty::StaticEvent OnGameRestart;

    // How many numbers the row shows at most; one more loses.
    static constexpr size_t kSlots = 6;

    // ---- run-time state ----
    float numeralScale = 1;  // the numerals' size over the scene's (the camera's upright fit sets it)

    void onStart() override;
    // Shows the row's numerals again at this size, for a row whose own scale
    // changed (the numerals keep their shape whatever the row's scale).
    void setNumeralScale(float scale);

    // Sorts, shows and checks the row; NumberClick calls it after adding.
    void RenderObj();
    void SpaunNumber();
    void CountNumber();

private:
    void destroyShown();
    // Where a removed triple's effects appear: over the third numeral shown,
    // or over the triple's own slot when fewer are shown.
    ty::Vector3 effectPosition(size_t lastOfTriple) const;
    void reportOnce(const std::string& what);
    std::vector<std::string> reported_;
};

void registerTriplesRowTypes(ty::Registry& r);

}  // namespace truckyard
