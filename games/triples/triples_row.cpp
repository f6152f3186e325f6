#include "games/triples/triples_row.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "shell/sound.h"

namespace truckyard {

ty::StaticEvent StatusPositionX::OnCoin;
ty::StaticEvent StatusPositionX::OnGameRestart;

namespace {
// A numeral in the row is a tenth of its model's size, stood up to face the
// camera, and a triple's effects rise this far above the row.
constexpr float kRowScale = 0.1f;
constexpr float kEffectLift = 1.2f;

// The local scale that makes a child turned by `turn` under a parent scaled
// by `parent` (turned by quarters) `size` along each of its own axes.
ty::Vector3 uniformUnder(ty::Vector3 parent, ty::Quaternion turn, float size) {
    auto stretch = [&](ty::Vector3 axis) {
        const ty::Vector3 d = turn * axis;
        return std::hypot(parent.x * d.x, parent.y * d.y, parent.z * d.z);
    };
    const float sx = stretch({1, 0, 0}), sy = stretch({0, 1, 0}), sz = stretch({0, 0, 1});
    return {sx > 0 ? size / sx : size, sy > 0 ? size / sy : size, sz > 0 ? size / sz : size};
}
}  // namespace

// ---- the row ---------------------------------------------------------------------

void StatusPositionX::onStart() {
    objectsNumber.clear();
    statusPosition.clear();
}

void StatusPositionX::setNumeralScale(float scale) {
    numeralScale = scale;
    destroyShown();
    objectsNumber.clear();
    if (statusPosition.size() <= kSlots) SpaunNumber();
}

void StatusPositionX::RenderObj() {
    // The plain exchange sort the row has always used: small, and stable
    // enough for equal numbers, which are indistinguishable anyway.
    for (size_t i = 0; i + 1 < statusPosition.size(); ++i)
        for (size_t j = i + 1; j < statusPosition.size(); ++j)
            if (statusPosition[i] > statusPosition[j]) std::swap(statusPosition[i], statusPosition[j]);
    destroyShown();
    objectsNumber.clear();
    SpaunNumber();
    CountNumber();
}

void StatusPositionX::SpaunNumber() {
    if (statusPosition.size() > kSlots) {
        OnGameRestart.raise();
        return;
    }
    const ty::Quaternion standUp = ty::Quaternion::euler({90, 0, 0});
    for (size_t i = 0; i < statusPosition.size(); ++i) {
        int n = statusPosition[i];
        if (n == 0) continue;  // 0 keeps its slot and shows nothing
        if (n < 0 || static_cast<size_t>(n) >= numberTemplates.size() || !numberTemplates[static_cast<size_t>(n)]) {
            reportOnce("no number template for " + std::to_string(n));
            continue;
        }
        if (i >= positionX.size()) {
            reportOnce("no positionX for slot " + std::to_string(i));
            continue;
        }
        const ty::TemplateRef& t = numberTemplates[static_cast<size_t>(n)];
        // A child of the row, placed by its slot in the row's own space: the
        // row stands where the scene put it, or nearer upright (the camera's
        // fit moves it), and its numerals go with it.
        ty::Transform& row = transform();
        ty::Entity* e = ty::instantiate(t, row.transformPoint({positionX[i], startPositionY, startPositionZ}),
                                        row.rotation() * standUp, &entity());
        if (!e) continue;
        e->transform().setLocalScale(uniformUnder(row.localScale(), standUp, kRowScale * numeralScale));
        e->setName(t.name());
        objectsNumber.push_back(e);
        newNumber = e;
    }
}

void StatusPositionX::CountNumber() {
    for (size_t i = 0; i < statusPosition.size(); ++i) {
        const int n = statusPosition[i];
        const auto c = std::count(statusPosition.begin(), statusPosition.end(), n);
        if (c < 3) continue;
        ty::log::info(std::to_string(n) + " повторяется " + std::to_string(c) + " раз");
        // The row is sorted: the triple starts at the first entry equal to n.
        size_t first = static_cast<size_t>(std::find(statusPosition.begin(), statusPosition.end(), n) - statusPosition.begin());
        ty::Vector3 at = effectPosition(first + 2);
        if (_destroyCoinEffect) {
            ty::Entity* burst = ty::instantiate(_destroyCoinEffect);
            ty::Quaternion turn = burst ? burst->transform().rotation() : ty::Quaternion::identity();
            if (burst) burst->transform().setPosition(at);
            if (_destroyCoinEffect2) ty::instantiate(_destroyCoinEffect2, at, turn);
        } else {
            reportOnce("no _destroyCoinEffect");
            if (_destroyCoinEffect2) ty::instantiate(_destroyCoinEffect2, at, ty::Quaternion::identity());
        }
        destroyShown();
        SoundManager::play(FxTypes::COIN);
        OnCoin.raise();
        objectsNumber.clear();
        for (size_t k = statusPosition.size(); k-- > 0;)
            if (statusPosition[k] == n) statusPosition.erase(statusPosition.begin() + static_cast<std::ptrdiff_t>(k));
        SpaunNumber();
    }
}

// ---- helpers ---------------------------------------------------------------------

void StatusPositionX::destroyShown() {
    for (ty::EntityRef& h : objectsNumber)
        if (ty::Entity* e = h.get()) ty::destroy(e);
}

ty::Vector3 StatusPositionX::effectPosition(size_t lastOfTriple) const {
    const ty::Vector3 lift{0, kEffectLift, 0};
    if (objectsNumber.size() > 2)
        if (ty::Entity* third = objectsNumber[2].get()) return third->transform().position() + lift;
    // Zeros in the row, or a seventh number that completed the triple: fewer
    // numerals are shown, so the effects go over the triple's own slot.
    size_t slot = std::min(lastOfTriple, kSlots - 1);
    float x = slot < positionX.size() ? positionX[slot] : 0;
    return transform().transformPoint({x, startPositionY, startPositionZ}) + lift;
}

void StatusPositionX::reportOnce(const std::string& what) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.push_back(what);
    ty::log::error("StatusPositionX on '" + entity().path() + "': " + what);
}

// ---- registration ----------------------------------------------------------------

void registerTriplesRowTypes(ty::Registry& r) {
    r.add<StatusPositionX>("StatusPositionX")
        .field("positionX", &StatusPositionX::positionX)
        .field("numberTemplates", &StatusPositionX::numberTemplates)
        .field("statusPosition", &StatusPositionX::statusPosition)
        .field("objectsNumber", &StatusPositionX::objectsNumber)
        .field("_destroyCoinEffect", &StatusPositionX::_destroyCoinEffect)
        .field("_destroyCoinEffect2", &StatusPositionX::_destroyCoinEffect2)
        .field("newNumber", &StatusPositionX::newNumber)
        .field("startPositionY", &StatusPositionX::startPositionY)
        .field("startPositionZ", &StatusPositionX::startPositionZ)
        .field("numeralScale", &StatusPositionX::numeralScale)
        .method("RenderObj", &StatusPositionX::RenderObj)
        .method("SpaunNumber", &StatusPositionX::SpaunNumber)
        .method("CountNumber", &StatusPositionX::CountNumber);
}

}  // namespace truckyard
