// The course is made so that holding the screen all the way wins: over
// twenty random courses, a truck held down from the start reaches the finish
// gate in at least nineteen, without falling (the restart panel) and without
// being knocked back to the start by a trap.
// A course that fails names its seed, its tiles and where the truck ended.
#include <string>

#include "course_support.h"
#include "platform/core/random.h"

namespace {

using coursetest::CourseGameTest;
using truckyard::TileGeneratorGame3;
using truckyard::TouchHoldAccelerate;

struct Drive {
    bool won = false;
    bool failed = false;
    bool sentBack = false;  // knocked by a trap and put back at the start
    std::string story;
};

class CourseSeedsTest : public CourseGameTest {
protected:
    Drive holdThrough(uint64_t seed, int truckIndex) {
        Drive run;
        ty::preferences().setInt("CurrentTruck", truckIndex);
        ty::random::seed(seed);
        open("Game3Level");
        ty::Entity* panelLose = nullptr;
        for (ty::Entity* e : ty::world().roots())
            if (e->name() == "Canvas") panelLose = e->findChild("LevelRestart");
        auto* course = ty::world().findObjectOfType<TileGeneratorGame3>();
        if (!course || !panelLose) {
            run.story = "no course or no restart panel";
            return run;
        }
        for (auto& t : course->activeTiles)
            if (t) run.story += t->name() + " ";
        ty::input::queuePointerDown(0, {640, 500});
        // Eleven tiles of at most 44 units at about 13 units a second, with room to spare.
        float lastZ = truck() ? truck()->transform().position().z : 0;
        for (int i = 0; i < 60 * 60 && !run.won; ++i) {
            frames(1);
            if (ty::Entity* t = truck()) {
                float z = t->transform().position().z;
                run.sentBack = run.sentBack || z < lastZ - 5;
                lastZ = z;
            }
            ty::Entity* win = nullptr;
            for (ty::Entity* e : ty::world().roots())
                if (e->name() == "Canvas") win = e->findChild("LevelComplete");
            run.won = win && win->activeSelf();
            run.failed = run.failed || panelLose->activeSelf();
        }
        ty::input::queuePointerUp(0, {640, 500});
        frames(1);
        if (ty::Entity* t = truck()) {
            ty::Vector3 p = t->transform().position();
            run.story += "| truck at z " + std::to_string(p.z) + " y " + std::to_string(p.y);
        }
        return run;
    }
};

TEST_F(CourseSeedsTest, HoldingAllTheWayWinsNearlyEveryCourse) {
    int wins = 0;
    std::string lost;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Drive run = holdThrough(seed, static_cast<int>(seed % 4));
        if (run.won && !run.failed && !run.sentBack) ++wins;
        else
            lost += "seed " + std::to_string(seed) +
                    (run.failed ? " (fell)" : run.sentBack ? " (knocked back)" : " (no finish)") + ": " + run.story + "\n";
    }
    EXPECT_GE(wins, 19) << lost;
    if (!lost.empty()) std::printf("%s", lost.c_str());
}

}  // namespace
