/*
 * Runs a truck-assembly level from building to completion and measures whether its parts can be
 * played on the screen. GameManagerGame1 resets its count and display in onStart, then builds the
 * template for the stored level. Snaps reach it through the static event PartBottom::OnPartSum,
 * which advances the bar and, at _endPart, schedules the panel and confetti. Separately,
 * LevelManagerGame1 writes its slot count to a record shared by name, and looseFaults projects
 * grips and slots into pixels to report what blocks play.
 */
#include "games/assembly/assembly_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "games/assembly/assembly_part.h"
#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"

namespace truckyard {

// ---- shared data asset ----------------------------------------------------------

LevelVariableGame1& LevelVariableGame1::named(const std::string& name) {
    // The static map lives for the whole run, and std::map keeps its elements in place, so a
    // returned reference stays valid when other names are added.
    static std::map<std::string, LevelVariableGame1> assets;
    return assets[name];
}

void LevelManagerGame1::onCreate() {
    if (!sumValue) {
        ty::log::error("LevelManagerGame1 on '" + entity().path() + "': sumValue (the data asset) is missing");
        return;
    }
    // The count is the length of the list, so an empty entry in _partTop counts too. A later level
    // with the same asset name overwrites it.
    LevelVariableGame1::named(sumValue.name).partSum = static_cast<int>(_partTop.size());
}

// ---- the loose parts on the screen -------------------------------------------------

namespace {

// A rectangle in screen pixels, from the top left.
struct ScreenBox {
    float x0, y0, x1, y1;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    // Strict comparisons: boxes that only share an edge do not overlap, as when one ends at x 100
    // and the next begins there.
    bool overlaps(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

void partsUnder(ty::Entity& e, std::vector<PartBottom*>& out) {
    for (PartBottom* p : e.getComponents<PartBottom>()) out.push_back(p);
    for (ty::Entity* c : e.children()) partsUnder(*c, out);
}

// The part's grip (its collider's box) at `centre` and `scale`, on the screen.
ScreenBox onScreen(const ty::Camera& cam, const PartBottom& part, ty::Vector2 centre, float scale) {
    const auto* c = part.entity().getComponent<ty::BoxCollider2D>();
    // Without a box collider the half size is zero, so the box has no extent and looseFaults
    // reports it as too small.
    ty::Vector2 half = c ? ty::Vector2{c->size.x * scale / 2, c->size.y * scale / 2} : ty::Vector2{};
    ty::Vector3 a = cam.worldToScreenPoint({centre.x - half.x, centre.y - half.y, 0});
    ty::Vector3 b = cam.worldToScreenPoint({centre.x + half.x, centre.y + half.y, 0});
    // The two corners may swap order in the conversion, as they do on an axis that points the
    // other way on the screen; min and max keep x0 <= x1 and y0 <= y1, which width, height and
    // overlaps rely on.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::string describe(const ScreenBox& b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f, %.0f x %.0f px)", static_cast<double>(b.x0), static_cast<double>(b.y0),
                  static_cast<double>(b.width()), static_cast<double>(b.height()));
    return buf;
}

// The canvas drawn over the box (at its centre, corners or edges' middles), if any.
const ty::Entity* uiOver(const ScreenBox& b, const std::vector<ty::Canvas*>& canvases) {
    for (float u : {0.0f, 0.5f, 1.0f})
        for (float v : {0.0f, 0.5f, 1.0f}) {
            ty::Vector2 p{b.x0 + (b.x1 - b.x0) * u, b.y0 + (b.y1 - b.y0) * v};
            for (const ty::Canvas* c : canvases)
                if (ty::ui::drawnAt(c->entity(), p)) return &c->entity();
        }
    return nullptr;
}

}  // namespace

// Measures each loose part at startPosition and scalePart rather than at its transform.
// PartBottom::onStart fills both, so the result is meaningful only once the parts have started.
std::vector<std::string> LevelManagerGame1::looseFaults() const {
    std::vector<std::string> out;
    const ty::Camera* cam = ty::Camera::main();
    if (!cam) return {"no main camera shows the level"};
    std::vector<PartBottom*> parts;
    partsUnder(entity(), parts);
    const ty::Vector2 screenSize = ty::screen::size();
    // On a screen 1080 pixels wide and 1920 high this is 0.052 * 1080 = 56.16; the message rounds
    // up and asks for 57 px.
    const float least = kMinGripShare * std::min(screenSize.x, screenSize.y);
    const float usable = screenSize.y - ty::screen::bottomInset();
    std::vector<ty::Canvas*> canvases;
    for (ty::Canvas* c : ty::world().findObjectsOfType<ty::Canvas>())
        if (c->enabled()) canvases.push_back(c);
    struct Loose {
        const PartBottom* part;
        ScreenBox box;
    };
    std::vector<Loose> loose;
    // Size is judged apart from place, so one box can give two lines. The UI is tested only for a
    // box that lies wholly in the usable area.
    auto check = [&](const std::string& who, const ScreenBox& b) {
        if (b.width() < least || b.height() < least) {
            char need[48];
            std::snprintf(need, sizeof need, "%.0f px", static_cast<double>(std::ceil(least)));
            out.push_back(who + " at " + describe(b) + " is smaller than a finger, " + need);
        }
        if (b.x0 < 0 || b.y0 < 0 || b.x1 > screenSize.x || b.y1 > usable)
            out.push_back(who + " at " + describe(b) + " is not wholly on the screen above the banner's strip");
        else if (const ty::Entity* ui = uiOver(b, canvases))
            out.push_back(who + " at " + describe(b) + " lies under the UI of '" + ui->path() + "'");
    };
    for (const PartBottom* part : parts) {
        const std::string who = "'" + part->entity().path() + "'";
        if (const ty::Entity* slot = part->partTop.get()) {
            ty::Vector3 s = slot->transform().position();
            // A slot is measured with the part's own collider at the placed scale, and also when
            // the part already sits in it.
            check("the slot of " + who, onScreen(*cam, *part, {s.x, s.y}, part->scaleLevel));
        }
        // Placed and held parts are away from their loose place, so they are neither checked there
        // nor compared with the others.
        if (part->mouseButtonReleased || part->held) continue;
        ScreenBox b = onScreen(*cam, *part, part->startPosition, part->scalePart);
        check(who, b);
        // Only parts already listed are compared, so each overlapping pair is reported once.
        for (const Loose& o : loose)
            if (b.overlaps(o.box)) out.push_back(who + " lies on '" + o.part->entity().path() + "'");
        loose.push_back({part, b});
    }
    return out;
}

// ---- game manager ---------------------------------------------------------------

void GameManagerGame1::onEnable() { PartBottom::OnPartSum.add(this, &GameManagerGame1::OnSizeUpdated); }

void GameManagerGame1::onDisable() { PartBottom::OnPartSum.remove(this, &GameManagerGame1::OnSizeUpdated); }

void GameManagerGame1::onStart() {
    if (_endPart < 1) {
        // A count of 0 would divide the bar by zero and finish nothing.
        ty::log::error("GameManagerGame1 on '" + entity().path() + "': _endPart must be at least 1; 1 is used");
        _endPart = 1;
    }
    int level = ty::preferences().getInt(keys::levelTruckGame1);
    if (ty::Text* t = leveText.get()) t->text = "Level " + std::to_string(level);
    _startPart = 0;
    if (ty::Text* t = startText.get()) t->text = "0";
    if (ty::Text* t = endText.get()) t->text = std::to_string(_endPart);
    showFill();
    if (ty::Entity* p = _levelComplete.get()) p->setActive(false);
    for (auto& c : confettiExplosion)
        if (ty::Entity* e = c.get()) e->setActive(false);
    BildLevel();
}

void GameManagerGame1::showFill() {
    // Three snaps of four fill 1.0 / 4 * 3 = 0.75. The division needs an _endPart other than 0;
    // onStart raises a value below 1 before it calls this.
    if (ty::Image* fill = uiFillImage.get()) fill->setFillAmount(1.0f / static_cast<float>(_endPart) * static_cast<float>(_startPart));
}

void GameManagerGame1::OnSizeUpdated() {
    _startPart += 1;
    showFill();
    // Equality, not >=, schedules the panel once: with _endPart 4 the fourth snap does so and a
    // fifth would not.
    if (_startPart == _endPart) callLater("LevelComplete", kCompleteDelay);
}

void GameManagerGame1::LevelComplete() {
    if (ty::Entity* p = _levelComplete.get()) p->setActive(true);
    for (auto& c : confettiExplosion)
        if (ty::Entity* e = c.get()) e->setActive(true);
}

void GameManagerGame1::BildLevel() {
    int level = ty::preferences().getInt(keys::levelTruckGame1);
    // An index is usable when it lies inside the list and its template is set, so gaps in
    // _levelGame count as missing. The range is tested first, before the entry is read.
    auto usable = [&](int i) { return i >= 0 && i < static_cast<int>(_levelGame.size()) && _levelGame[static_cast<size_t>(i)]; };
    if (!usable(level)) {
        // An older or damaged store: the child plays level 1 rather than nothing.
        ty::log::warning("GameManagerGame1 on '" + entity().path() + "': no level template " + std::to_string(level) +
                         "; level 1 is built");
        // Only the local number changes; the stored level stays as it was.
        level = 1;
        if (!usable(level)) {
            ty::log::error("GameManagerGame1 on '" + entity().path() + "': no level template 1 either");
            return;
        }
    }
    ty::Transform* point = _buildPoint.get();
    if (!point) {
        ty::log::error("GameManagerGame1 on '" + entity().path() + "': _buildPoint is missing");
        return;
    }
    newlevelGame = ty::instantiate(_levelGame[static_cast<size_t>(level)], point->position(), ty::Quaternion::identity(),
                                   &point->entity());
}

// ---- registration ---------------------------------------------------------------

void registerAssemblyLevelTypes(ty::Registry& r) {
    r.addStruct<LevelVariableGame1>("LevelVariableGame1").field("partSum", &LevelVariableGame1::partSum);
    // looseFaults is registered without a setter and runs its measurements anew on each read.
    r.add<LevelManagerGame1>("LevelManagerGame1")
        .field("_partTop", &LevelManagerGame1::_partTop)
        .field("sumValue", &LevelManagerGame1::sumValue)
        .property<std::vector<std::string>>(
            "looseFaults", [](const LevelManagerGame1& m) { return m.looseFaults(); }, nullptr);
    r.add<GameManagerGame1>("GameManagerGame1")
        .field("_buildPoint", &GameManagerGame1::_buildPoint)
        .field("newlevelGame", &GameManagerGame1::newlevelGame)
        .field("_levelGame", &GameManagerGame1::_levelGame)
        .field("leveText", &GameManagerGame1::leveText)
        .field("startText", &GameManagerGame1::startText)
        .field("endText", &GameManagerGame1::endText)
        .field("uiFillImage", &GameManagerGame1::uiFillImage)
        .field("confettiExplosion", &GameManagerGame1::confettiExplosion)
        .field("_endPart", &GameManagerGame1::_endPart)
        .field("_levelComplete", &GameManagerGame1::_levelComplete)
        .field("_startPart", &GameManagerGame1::_startPart)
        .method("OnSizeUpdated", &GameManagerGame1::OnSizeUpdated)
        .method("LevelComplete", &GameManagerGame1::LevelComplete)
        .method("BildLevel", &GameManagerGame1::BildLevel);
}

}  // namespace truckyard
