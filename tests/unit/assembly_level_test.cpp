// Build a Truck: the flat shapes' triangles, the layout of every real level
// template as the level scene wires it, beside the truck and (on a narrow
// screen) above and under it (parts a child can tell apart, none lying on
// or near its own slot, on the truck or on another, all in view and clear
// of the buttons), and the level manager's faults: a count of zero and a
// stored level with no template.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "games/assembly/assembly.h"
#include "games/assembly/assembly_level.h"
#include "games/assembly/assembly_part.h"
#include "games/assembly/assembly_picture.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/engine_types.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/catalogue.h"
#include "shell/shell.h"
#include "tests/unit/test_support.h"

namespace {

using truckyard::GameManagerGame1;
using truckyard::PartBottom;

// ---- flat shapes ----------------------------------------------------------------

float polygonArea(const std::vector<ty::Vector2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        ty::Vector2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::fabs(a) / 2;
}

float trianglesArea(const std::vector<ty::Vector2>& p, const std::vector<int>& t) {
    float a = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        a += polygonArea({p[static_cast<size_t>(t[i])], p[static_cast<size_t>(t[i + 1])], p[static_cast<size_t>(t[i + 2])]});
    return a;
}

struct ShapeCase {
    const char* what;
    std::vector<ty::Vector2> points;
};

TEST(AssemblyShape, TrianglesCoverTheOutlineExactly) {
    const std::vector<ShapeCase> cases = {
        {"a square, counter-clockwise", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"the same square, clockwise", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}},
        {"a cab: a slanted front", {{-0.95f, -1.05f}, {0.95f, -1.05f}, {0.95f, 0.15f}, {0.5f, 1.05f}, {-0.95f, 1.05f}}},
        {"an L (a reflex corner)", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"a plough blade (reflex, clockwise)", {{-0.15f, 0.7f}, {0.25f, 0.7f}, {0.5f, 0.2f}, {0.45f, -0.7f}, {-0.2f, -0.7f}, {0.05f, 0}}},
    };
    for (const auto& c : cases) {
        std::vector<int> t = truckyard::triangulatePolygon(c.points);
        ASSERT_EQ(t.size(), (c.points.size() - 2) * 3) << c.what;
        EXPECT_NEAR(trianglesArea(c.points, t), polygonArea(c.points), 1e-4f) << c.what;
    }
    EXPECT_TRUE(truckyard::triangulatePolygon({{0, 0}, {1, 1}}).empty()) << "two points make no shape";
}

// ---- the real level scene and its templates ---------------------------------------

class AssemblyLevelTest : public tytest::EngineTest {
protected:
    ty::data::SceneCatalogue real{TRUCKYARD_TEST_DIR "/../assets"};

    void SetUp() override {
        tytest::EngineTest::SetUp();
        ty::Registry& r = ty::Registry::instance();
        ty::registerPlatformTypes(r);
        truckyard::registerShellTypes(r);
        truckyard::registerAssemblyTypes(r);
        ty::ads::declareSettings();
        ty::setPreferences(ty::makeMemoryPreferences());
        std::string error;
        ASSERT_TRUE(real.open(error)) << error;
        ty::world().setSceneSource(&real);
        ty::data::useTemplateLibrary(&real.templates());
    }
    void TearDown() override {
        ty::world().clear();
        ty::setPreferences(nullptr);
        tytest::EngineTest::TearDown();
    }

    GameManagerGame1* loadLevelScene() {
        std::string error;
        EXPECT_TRUE(ty::world().loadSceneNow(truckyard::scenes::Game1Level, &error)) << error;
        return ty::world().findObjectOfType<GameManagerGame1>();
    }
};

std::vector<PartBottom*> partsUnder(const ty::Entity& e) {
    std::vector<PartBottom*> out = e.getComponents<PartBottom>();
    for (const ty::Entity* c : e.children())
        for (PartBottom* p : partsUnder(*c)) out.push_back(p);
    return out;
}

// The loose box of a part (its collider at its loose scale), world units.
struct Box {
    float x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box looseBox(const PartBottom& part, ty::Vector2 p) {
    ty::Vector3 s = part.transform().lossyScale();
    const auto* c = part.entity().getComponent<ty::BoxCollider2D>();
    float hw = c ? c->size.x * s.x / 2 : 0, hh = c ? c->size.y * s.y / 2 : 0;
    return {p.x - hw, p.y - hh, p.x + hw, p.y + hh};
}

// Where the loose parts lie: beside the truck on a wide screen, above and
// under it on a narrow one, each within the room its play area leaves
// between the buttons and the banner.
struct Layout {
    const char* what;
    bool narrow;
    float left, right, bottom, top;
};

TEST_F(AssemblyLevelTest, EveryTruckCanBeBuiltAndNoPartStartsOnItsWay) {
    GameManagerGame1* manager = loadLevelScene();
    ASSERT_NE(manager, nullptr);
    ASSERT_GE(manager->_endPart, 1);
    ASSERT_GE(manager->_levelGame.size(), 17u) << "entries 0 to 16";
    const std::vector<Layout> layouts = {
        // At 16:9 the play area is x -12.8..12.8, y -7.2..7.2; the back button
        // and the bar take the top 2.8 units, the banner the bottom 1.2.
        {"wide", false, -12.8f, 12.8f, -6.0f, 4.4f},
        // Upright the view is 12.4 units wide and at least 21 tall; the bar,
        // the badge and the back button reach down to y 6.1 (on the squarest
        // narrow screen, 1.2 wide to 1 tall), the banner up to y -8.8.
        {"narrow", true, -6.2f, 6.2f, -8.8f, 6.1f},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        std::set<std::string> trucks;
        for (int level = 1; level <= truckyard::limits::Game1; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            const ty::TemplateRef& t = manager->_levelGame[static_cast<size_t>(level)];
            ASSERT_TRUE(t);
            EXPECT_TRUE(trucks.insert(t.name()).second) << "each level is a truck of its own";
            ty::Entity* root = ty::instantiate(t);
            ASSERT_NE(root, nullptr);
            std::vector<PartBottom*> parts = partsUnder(*root);
            EXPECT_GE(static_cast<int>(parts.size()), manager->_endPart) << "enough parts to finish the level";
            const auto* levelManager = root->getComponent<truckyard::LevelManagerGame1>();
            ASSERT_NE(levelManager, nullptr);
            EXPECT_EQ(levelManager->_partTop.size(), parts.size());
            EXPECT_EQ(truckyard::LevelVariableGame1::named(levelManager->sumValue.name).partSum, static_cast<int>(parts.size()));
            std::set<const ty::Entity*> slots;
            std::vector<Box> boxes, truck;
            for (PartBottom* part : parts)
                if (ty::Entity* slot = part->partTop.get()) {
                    ty::Vector3 s = slot->transform().position();
                    Box b = looseBox(*part, {s.x, s.y});
                    float grow = part->scaleLevel;  // placed parts are bigger
                    float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
                    truck.push_back({cx + (b.x0 - cx) * grow, cy + (b.y0 - cy) * grow, cx + (b.x1 - cx) * grow, cy + (b.y1 - cy) * grow});
                }
            for (PartBottom* part : parts) {
                const std::string& name = part->entity().name();
                ty::Entity* slot = part->partTop.get();
                ASSERT_NE(slot, nullptr) << name;
                EXPECT_TRUE(slots.insert(slot).second) << name << ": a slot of its own";
                ty::Vector3 at = part->transform().position(), s = slot->transform().position();
                EXPECT_FLOAT_EQ(at.z, 0) << name;
                EXPECT_FLOAT_EQ(s.z, 0) << name;
                EXPECT_TRUE(part->hasNarrowPlace) << name << " has a place on a narrow screen";
                ty::Vector2 p = layout.narrow ? part->narrowPlace : ty::Vector2{at.x, at.y};
                bool fitsAlready = std::fabs(p.x - s.x) <= 1.5f && std::fabs(p.y - s.y) <= 1.5f;
                EXPECT_FALSE(fitsAlready) << name << " lies within 1.5 units of its own slot";
                Box b = looseBox(*part, p);
                EXPECT_GE(b.x1 - b.x0, 1.2f) << name << ": a grip a finger finds";
                EXPECT_GE(b.y1 - b.y0, 1.2f) << name << ": a grip a finger finds";
                EXPECT_TRUE(b.x0 >= layout.left && b.x1 <= layout.right && b.y0 >= layout.bottom && b.y1 <= layout.top)
                    << name << " is out of reach";
                if (!layout.narrow) {
                    EXPECT_FALSE(b.x0 < -9.4f && b.y1 > 4.0f) << name << " lies under the back button";
                }
                for (const Box& o : boxes) EXPECT_FALSE(b.overlaps(o)) << name << " lies on another part";
                for (const Box& o : truck) EXPECT_FALSE(b.overlaps(o)) << name << " lies on the truck's slots";
                // The slot shows the part's shape: eight white copies round one shadow.
                ty::Entity* outline = slot->findChild("Outline");
                ASSERT_NE(outline, nullptr) << name;
                EXPECT_EQ(outline->children().size(), 9u) << name;
                EXPECT_NE(part->entity().findChild("DropShadow"), nullptr) << name;
                boxes.push_back(b);
            }
            ty::world().destroy(root);
            frames(1);
        }
    }
}

// ---- the manager's faults ---------------------------------------------------------

TEST_F(AssemblyLevelTest, AStoredLevelWithoutATemplateBuildsLevelOne) {
    ty::preferences().setInt(truckyard::keys::levelTruckGame1, 99);
    GameManagerGame1* manager = loadLevelScene();
    ASSERT_NE(manager, nullptr);
    frames(1);
    ty::Entity* built = manager->newlevelGame.get();
    ASSERT_NE(built, nullptr) << "the child still gets a truck to build";
    EXPECT_EQ(partsUnder(*built).size(), 5u);
    EXPECT_NE(at("/BuildPoint/Level/Parts/Bumper"), nullptr) << "level 1, the dump truck, has a bumper";
    bool warned = false;
    for (auto& l : ty::log::take())
        if (l.text.find("no level template 99; level 1 is built") != std::string::npos) warned = true;
    EXPECT_TRUE(warned);
}

TEST_F(AssemblyLevelTest, ACountOfZeroIsReportedAndTakenAsOne) {
    GameManagerGame1* manager = loadLevelScene();
    ASSERT_NE(manager, nullptr);
    manager->_endPart = 0;  // a scene that sets it so, before the first frame
    frames(1);
    EXPECT_EQ(manager->_endPart, 1);
    std::vector<std::string> errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "GameManagerGame1 on '/GameManager': _endPart must be at least 1; 1 is used");
    // One snap now finishes the level: the bar is full and the panel follows.
    PartBottom::OnPartSum.raise();
    EXPECT_FLOAT_EQ(manager->uiFillImage.get()->fillAmount(), 1.0f);
    frames(31);
    EXPECT_TRUE(manager->_levelComplete.get()->activeSelf());
}

}  // namespace
