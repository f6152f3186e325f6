// Parking, every level on the real scene: each truck and the frame the level
// gives it carry the same symbol (the sprites under their "Symbol" child,
// piece by piece), in the frame's colour, so that a child who tells red from
// green badly matches them by shape. One colour is always one symbol, and no
// two colours share one. The truck's symbol lies on top of its body, where
// the camera sees it: no part of the truck under it reaches above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "game_fixture.h"
#include "games/parking/parking.h"
#include "games/parking/parking_level.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/catalogue.h"
#include "shell/shell.h"

namespace {

constexpr int kLevels = 25;  // ParkingLevel00 .. ParkingLevel24

class ParkingLevels : public gametest::RealAssetsGame<truckyard::registerParkingTypes> {
protected:
    // The stored level `level` (template `level`; 0 is a fresh store's) and
    // its first frame.
    static void loadLevel(int level) {
        ty::preferences().setInt(truckyard::keys::Game11Routelay, level);
        open(truckyard::scenes::Game11_Routelay);
    }
};

std::string text(ty::Vector3 v) {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed << "(" << v.x << " " << v.y << " " << v.z << ")";
    return s.str();
}
std::string text(ty::Color c) {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed << "#" << c.r << "," << c.g << "," << c.b << "," << c.a;
    return s.str();
}

// The pieces below a symbol's root, one line each: where each lies, how it
// is turned, and the sprite it shows (shape, size, colour, order).
void describe(const ty::Entity& e, const std::string& path, std::vector<std::string>& out) {
    for (const ty::Entity* c : e.children()) {
        const std::string at = path + "/" + c->name();
        std::string line = at + " " + text(c->transform().localPosition()) + " " +
                           text(c->transform().localEulerAngles()) + " " + text(c->transform().localScale());
        if (const auto* s = c->getComponent<ty::SpriteRenderer>())
            line += " sprite " + std::to_string(static_cast<int>(s->sprite)) + " " +
                    text(ty::Vector3{s->size.x, s->size.y, 0}) + " " + text(s->color) + " " +
                    std::to_string(s->sortingOrder);
        out.push_back(line);
        describe(*c, at, out);
    }
}

// Every sprite's colour under `e`.
void shapeColours(const ty::Entity& e, std::vector<ty::Color>& out) {
    if (const auto* s = e.getComponent<ty::SpriteRenderer>()) out.push_back(s->color);
    for (const ty::Entity* c : e.children()) shapeColours(*c, out);
}

TEST_F(ParkingLevels, EachTruckAndItsFrameShowOneSymbolAndEachColourItsOwn) {
    std::map<std::string, std::vector<std::string>> symbolOfColour;  // the frame's colour -> its symbol
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("ParkingLevel" + std::string(level < 10 ? "0" : "") + std::to_string(level));
        loadLevel(level);
        const auto frames = ty::world().findObjectsOfType<truckyard::ParkTruck>();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.size(), ty::world().findAllWithTag(truckyard::tags::Truck).size())
            << "a frame for every truck";
        for (truckyard::ParkTruck* frame : frames) {
            const ty::Entity& f = frame->entity();
            SCOPED_TRACE(f.path());
            const ty::Entity* truck = frame->targetTruck.get();
            ASSERT_NE(truck, nullptr) << "the frame names no truck";
            const ty::Entity* onTruck = truck->findChild("Symbol");
            const ty::Entity* inFrame = f.findChild("Symbol");
            ASSERT_NE(onTruck, nullptr) << truck->path() << " carries no symbol";
            ASSERT_NE(inFrame, nullptr) << "the frame shows no symbol";
            std::vector<std::string> a, b;
            describe(*onTruck, "", a);
            describe(*inFrame, "", b);
            ASSERT_FALSE(a.empty());
            EXPECT_EQ(a, b) << truck->path() << " and its frame show different symbols";

            // In the frame's colour (its painted rails), on a white badge.
            const ty::Entity* rail = f.findChild("Left");
            ASSERT_NE(rail, nullptr);
            const ty::Color colour = rail->getComponent<ty::MeshRenderer>()->material.color;
            const ty::Entity* shape = onTruck->findChild("Shape");
            ASSERT_NE(shape, nullptr);
            std::vector<ty::Color> colours;
            shapeColours(*shape, colours);
            ASSERT_FALSE(colours.empty());
            for (const ty::Color& c : colours)
                EXPECT_EQ(text(c), text(colour)) << "a symbol in another colour than its frame";

            auto [it, first] = symbolOfColour.emplace(text(colour), a);
            if (!first) {
                EXPECT_EQ(it->second, a) << "the colour " << text(colour) << " shows another symbol here";
            }
        }
    }
    EXPECT_EQ(symbolOfColour.size(), 4u) << "red, blue, green and yellow";
    // Two colours never share a symbol: the shapes (not only their colour) differ.
    std::map<std::string, std::string> colourOfShape;
    for (const auto& [colour, symbol] : symbolOfColour) {
        std::string shape;
        for (const std::string& line : symbol) shape += line.substr(0, line.find(" #")) + ";";
        auto [it, first] = colourOfShape.emplace(shape, colour);
        EXPECT_TRUE(first) << colour << " and " << it->second << " show the same shape";
    }
}

// The box a part's mesh fills, in the truck's own space.
struct Box {
    ty::Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};
Box partBox(const ty::Entity& part, const ty::Entity& truck, const ty::Mesh& mesh) {
    Box b;
    const ty::Vector3 c = mesh.boundsCenter(), e = mesh.boundsExtents();
    for (float dx : {-1.0f, 1.0f})
        for (float dy : {-1.0f, 1.0f})
            for (float dz : {-1.0f, 1.0f}) {
                const ty::Vector3 world =
                    part.transform().transformPoint({c.x + dx * e.x, c.y + dy * e.y, c.z + dz * e.z});
                const ty::Vector3 p = truck.transform().inverseTransformPoint(world);
                b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
                b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
            }
    return b;
}

void checkNothingAbove(const ty::Entity& e, const ty::Entity& truck, const ty::Entity& symbol, ty::Vector3 at) {
    if (&e == &symbol) return;
    const auto* filter = e.getComponent<ty::MeshFilter>();
    const ty::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
    if (mesh && e.getComponent<ty::MeshRenderer>()) {
        const Box b = partBox(e, truck, *mesh);
        const bool under = at.x > b.min.x && at.x < b.max.x && at.z > b.min.z && at.z < b.max.z;
        EXPECT_FALSE(under && b.max.y > at.y - 0.005f)
            << e.path() << " reaches to " << b.max.y << " over the symbol at " << text(at) << ": it hides it";
    }
    for (const ty::Entity* c : e.children()) checkNothingAbove(*c, truck, symbol, at);
}

TEST_F(ParkingLevels, EveryTrucksSymbolLiesOnTopOfItsBody) {
    loadLevel(19);  // the level with all four trucks
    const auto trucks = ty::world().findAllWithTag(truckyard::tags::Truck);
    ASSERT_EQ(trucks.size(), 4u);
    for (const ty::Entity* truck : trucks) {
        SCOPED_TRACE(truck->path());
        const ty::Entity* symbol = truck->findChild("Symbol");
        ASSERT_NE(symbol, nullptr);
        const ty::Vector3 at = truck->transform().inverseTransformPoint(symbol->transform().position());
        EXPECT_GT(at.y, 0.5f) << "the symbol is on the roof, not on the ground";
        checkNothingAbove(*truck, *truck, *symbol, at);
    }
}

}  // namespace
