// Number triples, every level template on the real scene at four screen
// shapes: each piece's tap ball lies on the screen, clear of the row, of the
// banner's strip, of the labels and buttons at the top, and of every other
// piece; a careful child who taps three of a kind at a time wins, and a
// careless one who spreads its taps loses. Both bots tap through the real
// pointer path: down and up at the piece's place on the screen, one frame
// each, as a finger or the mouse would.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tests/unit/triples_support.h"

namespace {

using truckyard::NumberClick;

struct Shape {
    const char* name;
    float width, height;
    float leastRadius;  // the smallest tap ball, a share of the screen's shorter side
};
// Upright the pieces have the screen's height to spread over, so they must be
// bigger there than the 59 pixels across they had when laid as on a wide screen.
const Shape kShapes[] = {{"4:3", 1024, 768, 0.04f},
                         {"16:9", 1280, 720, 0.04f},
                         {"20:9", 1600, 720, 0.04f},
                         {"portrait", 720, 1280, 0.06f},
                         {"tall portrait", 1080, 2340, 0.06f}};
constexpr int kTemplates = 21;
// A piece's tap ball is the SphereCollider of its template.
constexpr float kBallRadius = 0.65f;

struct Circle {
    ty::Vector2 centre;
    float radius;
};

Circle onScreen(ty::Entity& piece) {
    ty::Camera* cam = ty::Camera::main();
    ty::Vector3 c = piece.transform().position();
    ty::Vector3 s = cam->worldToScreenPoint(c);
    ty::Vector3 edge = cam->worldToScreenPoint(c + cam->transform().up() * kBallRadius);
    return {{s.x, s.y}, std::hypot(edge.x - s.x, edge.y - s.y)};
}

bool overlaps(const Circle& c, const ty::Rect& r) {
    float nx = std::clamp(c.centre.x, r.x, r.x + r.width), ny = std::clamp(c.centre.y, r.y, r.y + r.height);
    return std::hypot(c.centre.x - nx, c.centre.y - ny) < c.radius;
}

// The screen rectangle of a box entity's front face (the row's tray).
ty::Rect boxOnScreen(ty::Entity& box) {
    ty::Camera* cam = ty::Camera::main();
    ty::Transform& t = box.transform();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (float dx : {-0.5f, 0.5f})
        for (float dy : {-0.5f, 0.5f}) {
            ty::Vector3 s = cam->worldToScreenPoint(t.transformPoint({dx, dy, -0.5f}));
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}

class TriplesTemplate : public triplestest::TriplesGame, public ::testing::WithParamInterface<int> {
protected:
    // Taps the piece through the input queue; true when that very piece went.
    bool tap(NumberClick& piece) {
        ty::Handle<ty::Entity> h(&piece.entity());
        Circle c = onScreen(piece.entity());
        ty::input::queuePointerDown(0, c.centre);
        frames(1);
        ty::input::queuePointerUp(0, c.centre);
        frames(1);
        return !h;
    }
    // The level's pieces by number, in scene order.
    static std::map<int, std::vector<NumberClick*>> byNumber() {
        std::map<int, std::vector<NumberClick*>> out;
        for (NumberClick* p : pieces()) out[p->numberClick].push_back(p);
        return out;
    }
    static bool shown(ty::EntityRef& panel) { return panel && panel->activeSelf(); }

    void checkLayout(const Shape& shape) {
        SCOPED_TRACE(shape.name);
        std::vector<Circle> circles;
        for (NumberClick* p : pieces()) circles.push_back(onScreen(p->entity()));
        // the house banner's strip at the bottom
        const float banner = std::max(50.0f, shape.height * 0.08f);
        std::vector<std::pair<const char*, ty::Rect>> keepOut;
        for (const char* path : {"Back", "LevelBadge", "Coins"}) {
            ty::Rect r;
            ty::Entity* e = ty::world().find(std::string("/Canvas/") + path);
            ASSERT_TRUE(e && ty::ui::screenRect(*e, r)) << path;
            keepOut.push_back({path, r});
        }
        ty::Entity* tray = ty::world().find("/Row/Tray");
        ASSERT_TRUE(tray);
        keepOut.push_back({"the row", boxOnScreen(*tray)});
        for (size_t i = 0; i < circles.size(); ++i) {
            const Circle& c = circles[i];
            const std::string who = pieces()[i]->entity().path();
            EXPECT_GE(c.radius, std::min(shape.width, shape.height) * shape.leastRadius) << who << " is too small to tap";
            EXPECT_TRUE(c.centre.x - c.radius >= 0 && c.centre.x + c.radius <= shape.width && c.centre.y - c.radius >= 0 &&
                        c.centre.y + c.radius <= shape.height - banner)
                << who << " is not wholly on the screen at (" << c.centre.x << ", " << c.centre.y << ")";
            for (auto& [name, r] : keepOut) EXPECT_FALSE(overlaps(c, r)) << who << " is under " << name;
            for (size_t j = i + 1; j < circles.size(); ++j)
                EXPECT_GE(std::hypot(c.centre.x - circles[j].centre.x, c.centre.y - circles[j].centre.y),
                          c.radius + circles[j].radius)
                    << who << " and " << pieces()[j]->entity().path() << " overlap";
        }
    }
};

TEST_P(TriplesTemplate, IsInReachAndWonByTriplesAndLostBySpreading) {
    const int level = GetParam();
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        ty::screen::setSize({shape.width, shape.height});

        // the careful child: three of a kind at a time
        loadLevel(level);
        ASSERT_NO_FATAL_FAILURE(checkLayout(shape));
        auto numbers = byNumber();
        const int total = static_cast<int>(pieces().size());
        int coins = manager()._numberCoin;  // the earlier rounds' coins are kept
        for (auto& [n, group] : numbers) {
            ASSERT_EQ(group.size() % 3, 0u) << "the count of " << n << " is no multiple of 3";
            for (NumberClick* p : group) {
                ASSERT_TRUE(tap(*p)) << "a tap on a " << n << " did not take it";
                ASSERT_LE(row().statusPosition.size(), 2u);
            }
            coins += static_cast<int>(group.size()) / 3;
        }
        EXPECT_EQ(manager()._finishcountNumber, total);
        EXPECT_EQ(manager()._numberCoin, coins);
        frames(61);
        EXPECT_TRUE(shown(manager()._levelComplete));
        EXPECT_FALSE(shown(manager()._levelRestart));

        // the careless child: one of each of four numbers, then three again
        loadLevel(level);
        numbers = byNumber();
        ASSERT_GE(numbers.size(), 4u) << "fewer than four numbers: a level no child can lose";
        std::vector<int> spread;
        for (auto& [n, group] : numbers)
            if (spread.size() < 4) spread.push_back(n);
        std::vector<NumberClick*> order;
        for (int round = 0; round < 2; ++round)
            for (int n : spread)
                if (order.size() < 7) order.push_back(numbers[n][static_cast<size_t>(round)]);
        for (NumberClick* p : order) ASSERT_TRUE(tap(*p));
        EXPECT_EQ(row().statusPosition.size(), 7u);
        EXPECT_TRUE(row().objectsNumber.empty());
        frames(61);
        EXPECT_TRUE(shown(manager()._levelRestart));
        EXPECT_FALSE(shown(manager()._levelComplete));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, TriplesTemplate, ::testing::Range(0, kTemplates));

// Across the templates the levels grow: more pieces and more different
// numbers, never fewer, from twelve pieces of four numbers to thirty of nine.
class TriplesLevels : public triplestest::TriplesGame {};

TEST_F(TriplesLevels, GrowInPiecesAndNumbers) {
    size_t lastPieces = 0, lastNumbers = 0;
    for (int level = 0; level < kTemplates; ++level) {
        loadLevel(level);
        std::set<int> numbers;
        for (NumberClick* p : pieces()) numbers.insert(p->numberClick);
        EXPECT_GE(pieces().size(), lastPieces) << "template " << level;
        EXPECT_GE(numbers.size(), lastNumbers) << "template " << level;
        EXPECT_FALSE(numbers.count(0)) << "template " << level << " has a piece of 0, which shows nothing";
        lastPieces = pieces().size();
        lastNumbers = numbers.size();
        if (level == 0) {
            EXPECT_EQ(lastPieces, 12u);
        }
    }
    EXPECT_EQ(lastPieces, 30u);
    EXPECT_EQ(lastNumbers, 9u);
}

}  // namespace
