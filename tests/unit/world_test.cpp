// Tests for the world: the lifecycle of behaviours on scene load, the phases
// of a frame and their order, time inside physics steps, activation,
// destruction and handles, template instantiation, finding entities, the
// random source and scene loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "tests/unit/test_support.h"

namespace {

using tytest::EngineTest;
using tytest::hasAll;
using tytest::kFrame;
using tytest::Probe;
using tytest::Trace;
using Lines = std::vector<std::string>;

// Drives a world through scenes written as short text, and reads the results from two places: the
// counters and hooks on each Probe, and the shared Trace log. Trace takes per-frame lines such as
// update only while Trace::frames() is on, so tests clear the log and turn the switch on just
// before the frames they compare. Each call of frames(n) plays n frames of kFrame, 1/60 s, against
// physics steps of 0.02 s, and many expected counts follow from that ratio. Hooks such as
// whenUpdate act from inside a callback, where the timing of a change matters.
class WorldTest : public EngineTest {};

// ---- lifecycle on scene load ------------------------------------------------

constexpr const char* kTree = R"(
entity A {
  Probe { label: "A" }
  Probe { label: "A#2" }
  entity A1 {
    Probe { label: "A1" }
    entity A1a { Probe { label: "A1a" } }
  }
  entity A2 { Probe { label: "A2" } }
}
entity B { Probe { label: "B" } }
)";

// Create and enable come as a pair for each component before the next component gets either, so
// the log alternates rather than showing two passes. The lines are there as soon as load returns,
// with no frame run.
TEST_F(WorldTest, SceneLoadCreatesAndEnablesEverythingInSceneOrderBeforeAnyStart) {
    ASSERT_TRUE(load(kTree));
    // Depth first as the file lists entities, then components in order.
    EXPECT_EQ(Trace::lines(), (Lines{"A:create", "A:enable", "A#2:create", "A#2:enable", "A1:create", "A1:enable",
                                     "A1a:create", "A1a:enable", "A2:create", "A2:enable", "B:create", "B:enable"}));
    // Dropping the load's twelve lines leaves only the first frame in the second comparison. The
    // switch is turned on here because update and after lines would otherwise be missing from the
    // log.
    Trace::clear();
    Trace::frames() = true;
    frames(1);
    // The first frame: every start, then the first updates (no physics step
    // fits in the first 1/60 s).
    EXPECT_EQ(Trace::lines(), (Lines{"A:start", "A#2:start", "A1:start", "A1a:start", "A2:start", "B:start",
                                     "A:update", "A#2:update", "A1:update", "A1a:update", "A2:update", "B:update",
                                     "A:after", "A#2:after", "A1:after", "A1a:after", "A2:after", "B:after"}));
}

// The hooks can still be set after loading because onStart waits for the next frame. Each probe's
// start then inspects all the probes, so the first to start is checked against the last one
// listed.
TEST_F(WorldTest, EveryBehaviourSeesTheWholeSceneAlreadyCreatedWhenItStarts) {
    // A behaviour that looks at its neighbours in onStart finds them created
    // and enabled, whichever comes first in the file.
    ASSERT_TRUE(load(kTree));
    int checked = 0;
    for (Probe* p : w().findObjectsOfType<Probe>()) {
        p->whenStart = [&checked](Probe&) {
            for (Probe* q : ty::world().findObjectsOfType<Probe>()) {
                EXPECT_EQ(q->creates, 1) << q->label;
                EXPECT_EQ(q->enables, 1) << q->label;
            }
            // Counts the hooks that really ran. Without the check for 6 below, a world that never
            // called onStart would skip the expectations inside the hook and not fail on them.
            ++checked;
        };
    }
    frames(1);
    EXPECT_EQ(checked, 6);
    for (Probe* p : w().findObjectsOfType<Probe>()) {
        EXPECT_EQ(p->starts, 1);
        EXPECT_EQ(p->updates, 1);
    }
    // Five more frames with the same probes active show that start is not repeated, while the
    // check above had only one frame to go by.
    frames(5);
    for (Probe* p : w().findObjectsOfType<Probe>()) EXPECT_EQ(p->starts, 1) << "onStart runs once";
}

// A routine for the phase-order test: notes when it goes on after a frame.
ty::Routine noteNextFrame(std::string label) {
    // Suspends before writing anything, so the note marks the moment of resuming and not of
    // starting. The label is a by-value parameter, which the coroutine keeps for itself across the
    // wait after the caller's string has gone.
    co_await ty::nextFrame();
    Trace::note(label, "routine");
}

// The hook in onStart lines up three things for the second frame: a delayed call, a resumed
// routine and a physics step. The first frame ends at 1/60 = 0.0167 s, short of the 0.02 s step;
// the second ends at 0.033 s, which holds one. The exact list then fixes the order between the
// phases.
TEST_F(WorldTest, AFrameRunsPhysicsThenUpdateThenDelayedCallsAndRoutinesThenAfterUpdate) {
    ASSERT_TRUE(load(R"(
entity A { Probe { label: "A" } }
entity B { Probe { label: "B" } }
)"));
    probe("/A")->whenStart = [](Probe& p) {
        p.callLater("Fire", kFrame);  // due in the second frame
        p.startRoutine(noteNextFrame(p.label));
    };
    frames(1);
    // What the first frame logged is not wanted here; the exact comparison covers the second frame
    // alone.
    Trace::clear();
    Trace::frames() = true;
    frames(1);  // t = 2/60: one physics step
    EXPECT_EQ(Trace::lines(), (Lines{"A:physics", "B:physics", "A:update", "B:update", "A:Fire", "A:routine",
                                     "A:after", "B:after"}));
}

// The scene lists the late class first and the early one third, so plain scene order would give
// Late, Plain, Early, Plain2 and fail. Plain and Plain2 share a class and must keep their listed
// order between them.
TEST_F(WorldTest, ExecutionOrderPutsAClassEarlierOrLaterInEveryPhase) {
    ASSERT_TRUE(load(R"(
entity Late { LateProbe { label: "Late" } }
entity Plain { Probe { label: "Plain" } }
entity Early { EarlyProbe { label: "Early" } }
entity Plain2 { Probe { label: "Plain2" } }
)"));
    Trace::frames() = true;
    // One frame would not do: no physics step fits in the first 1/60 s, and the physics list would
    // come out empty.
    frames(2);
    const Lines order{"Early", "Plain", "Plain2", "Late"};
    for (const char* phase : {"start", "update", "physics", "after"}) {
        Lines got;
        for (const auto& l : Trace::of(phase)) {
            std::string label = l.substr(0, l.find(':'));
            // Two frames log each label's update twice, so only its first appearance is kept.
            // Update lines for Early, Plain, Plain2, Late, Early and so on reduce to the four
            // labels in the order of the first round.
            if (std::find(got.begin(), got.end(), label) == got.end()) got.push_back(label);
        }
        EXPECT_EQ(got, order) << phase;
    }
}

// ---- physics steps and time ---------------------------------------------------

struct StepCase {
    // Seconds per frame. Together with frameCount it must make one second, as 0.05 x 20 does, or
    // totalSteps no longer fits.
    float dt;
    int frameCount;
    // One second divided by the 0.02 s step, so 50 in each row whatever the frame time.
    int totalSteps;
    // This and the next field bound the steps inside a single frame: dt / 0.02 rounded down and up
    // when it is not whole. At 0.05 s that is 2.5, so frames hold 2 or 3 steps.
    int fewestInAFrame;
    int mostInAFrame;
};

// Carries one StepCase per run, so each frame time gets a world of its own and no leftover time
// passes from one row to the next.
class PhysicsStepTest : public EngineTest, public ::testing::WithParamInterface<StepCase> {};

// Measures the steps of each frame as the difference of the probe's counter around that frame. The
// total alone would not notice steps bunched into a few frames, so the smallest and largest counts
// are checked as well.
TEST_P(PhysicsStepTest, OneSecondHoldsFiftyFixedStepsWhateverTheFrameTime) {
    const StepCase c = GetParam();
    ASSERT_TRUE(load("entity A { Probe }"));
    Probe* p = probe("/A");
    // The starting values lie outside what a frame can give in these cases, so the first frame
    // replaces the 1000, and a frame with no steps is still recorded as 0.
    int fewest = 1000, most = 0;
    for (int i = 0; i < c.frameCount; ++i) {
        int before = p->physicsSteps;
        w().frame(c.dt);
        int n = p->physicsSteps - before;
        fewest = std::min(fewest, n);
        most = std::max(most, n);
    }
    EXPECT_EQ(p->physicsSteps, c.totalSteps);
    EXPECT_EQ(fewest, c.fewestInAFrame);
    EXPECT_EQ(most, c.mostInAFrame);
}

// The 0.02 s row is the exact fit, one step in each frame, where a rounding slip in the
// accumulated time would show as a frame with 0 or 2 steps.
INSTANTIATE_TEST_SUITE_P(FrameTimes, PhysicsStepTest,
                         ::testing::Values(StepCase{1.0f / 60, 60, 50, 0, 1},  // some frames hold none
                                           StepCase{1.0f / 30, 30, 50, 1, 2},  // some frames hold two
                                           StepCase{0.02f, 50, 50, 1, 1},
                                           StepCase{0.05f, 20, 50, 2, 3},
                                           StepCase{1.0f / 120, 120, 50, 0, 1}));

// A frame of 1.0 s has room for 50 steps but runs 8, and the other 42 are dropped. The following
// 0.02 s frame adds exactly one, giving 9; had the remainder been kept, that frame would have run
// more than one step.
TEST_F(WorldTest, ALongStallRunsAtMostEightStepsAndDoesNotCatchUpLater) {
    ASSERT_TRUE(load("entity A { Probe }"));
    Probe* p = probe("/A");
    w().frame(1.0f);
    EXPECT_EQ(p->physicsSteps, 8);
    w().frame(0.02f);
    EXPECT_EQ(p->physicsSteps, 9);
}

// Step i must read the time 0.02 x (i + 1), not the time of the frame it runs in. The first step
// runs in the frame that ends at 0.033 s and yet reads 0.02. Update, outside the steps, reads the
// frame's own 1/60 s.
TEST_F(WorldTest, InsideAPhysicsStepTimeReadsAsTheStep) {
    ASSERT_TRUE(load("entity A { Probe }"));
    Probe* p = probe("/A");
    std::vector<double> stepTimes;
    std::vector<float> stepDeltas;
    bool flagged = true;
    p->whenPhysics = [&](Probe&) {
        stepTimes.push_back(ty::time::sinceStart());
        stepDeltas.push_back(ty::time::deltaTime());
        // Folds all the steps into one flag, so a single step that reads false leaves it false to
        // the end.
        flagged = flagged && ty::time::inPhysicsStep();
    };
    float updateDelta = 0;
    p->whenUpdate = [&](Probe&) { updateDelta = ty::time::deltaTime(); };
    frames(60);
    // Stops the test if the count is off, since the loop below would pass without checking
    // anything on an empty list.
    ASSERT_EQ(stepTimes.size(), 50u);
    EXPECT_TRUE(flagged);
    for (size_t i = 0; i < stepTimes.size(); ++i) {
        ASSERT_NEAR(stepTimes[i], 0.02 * static_cast<double>(i + 1), 1e-5) << "step " << i;
        ASSERT_FLOAT_EQ(stepDeltas[i], ty::time::fixedDeltaTime()) << "step " << i;
    }
    EXPECT_FLOAT_EQ(updateDelta, kFrame);
    EXPECT_FALSE(ty::time::inPhysicsStep());
}

// The clock is compared after 30 frames in the first scene, 1 in which the load takes effect at
// the end, and 2 in the new scene: 33 / 60 = 0.55 s. A clock restarted by the load would read
// about 0.03 s.
TEST_F(WorldTest, TimeSinceStartCountsFromTheGameNotTheScene) {
    cat.addScene("Other", "entity O { Probe { label: \"O\" } }");
    ASSERT_TRUE(load("entity A { Probe }"));
    frames(30);
    ASSERT_TRUE(w().loadScene("Other"));
    frames(1);
    ASSERT_EQ(w().sceneName(), "Other");
    Probe* o = probe("/O");
    ASSERT_NE(o, nullptr);
    double inUpdate = -1, inStep = -1;
    o->whenUpdate = [&](Probe&) { inUpdate = ty::time::sinceStart(); };
    o->whenPhysics = [&](Probe&) { inStep = ty::time::sinceStart(); };
    frames(2);
    EXPECT_NEAR(inUpdate, 33 * kFrame, 1e-5);
    // The last step that fits before 0.55 s is the 27th, at 0.54 s, so the step clock also goes on
    // from the first scene and does not run ahead of the frame's time.
    EXPECT_GT(inStep, 0.5);
    EXPECT_LE(inStep, inUpdate + 1e-9);
}

// ---- activation ---------------------------------------------------------------

ty::Routine countForever(int* counter) {
    // Has no end of its own, so it goes on until the world drops it. It writes through the pointer
    // after each wait, so the counter must outlive the routine.
    while (true) {
        // Waiting comes before counting: starting the routine adds nothing, and n frames
        // afterwards give exactly n.
        co_await ty::nextFrame();
        ++*counter;
    }
}

// The routine belongs to the child while only the parent is switched off, which shows that
// stopping reaches down the subtree. The parent's updates go 1, then 3 after two more frames, stay
// at 3 through three inactive ones, and reach 5 at the end.
TEST_F(WorldTest, DeactivationDisablesAndStopsRoutinesReactivationEnablesWithoutASecondCreateOrStart) {
    ASSERT_TRUE(load("entity A { Probe { label: \"A\" } entity Child { Probe { label: \"C\" } } }"));
    frames(1);
    Probe* a = probe("/A");
    Probe* c = probe("/A/Child");
    int ticks = 0;
    c->startRoutine(countForever(&ticks));
    frames(2);
    EXPECT_EQ(ticks, 2);
    Trace::clear();

    at("/A")->setActive(false);
    // No frame runs between the switch and this check, so the disables happen inside setActive
    // itself, parent before child.
    EXPECT_EQ(Trace::lines(), (Lines{"A:disable", "C:disable"}));
    EXPECT_FALSE(at("/A/Child")->activeInHierarchy());
    // The child's own flag is untouched by its parent. That is what lets it come back when the
    // parent does, without a call of its own.
    EXPECT_TRUE(at("/A/Child")->activeSelf());
    frames(3);
    EXPECT_EQ(ticks, 2) << "the routine stopped";
    EXPECT_EQ(a->updates, 3);
    EXPECT_EQ(w().routineCount(), 0u);

    Trace::clear();
    at("/A")->setActive(true);
    EXPECT_EQ(Trace::lines(), (Lines{"A:enable", "C:enable"}));
    frames(2);
    EXPECT_EQ(ticks, 2) << "a stopped routine stays stopped";
    EXPECT_EQ(a->creates, 1);
    EXPECT_EQ(a->starts, 1);
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(a->updates, 5);
}

// The child is switched off by its own flag before the parent goes. Reactivating the parent
// therefore enables only the parent's probe, and the log must not show the child.
TEST_F(WorldTest, AnInactiveChildStaysInactiveWhenItsParentComesBack) {
    ASSERT_TRUE(load("entity A { Probe { label: \"A\" } entity Child { Probe { label: \"C\" } } }"));
    frames(1);
    at("/A/Child")->setActive(false);
    at("/A")->setActive(false);
    Trace::clear();
    at("/A")->setActive(true);
    EXPECT_EQ(Trace::lines(), (Lines{"A:enable"}));
    EXPECT_FALSE(at("/A/Child")->activeInHierarchy());
}

// Inner has no inactive flag of its own but sits under Hidden, so it too is left uncreated at
// load. Showing Hidden runs create and enable for both at once, inside setActive.
TEST_F(WorldTest, BehavioursOnAnInitiallyInactiveEntityAreCreatedWhenFirstShown) {
    ASSERT_TRUE(load(R"(
entity Hidden {
  active: false
  Probe { label: "H" }
  entity Inner { Probe { label: "I" } }
}
entity Shown { Probe { label: "S" } }
)"));
    EXPECT_EQ(Trace::lines(), (Lines{"S:create", "S:enable"}));
    frames(3);
    EXPECT_EQ(probe("/Hidden")->creates, 0);
    EXPECT_EQ(probe("/Hidden")->updates, 0);
    Trace::clear();
    at("/Hidden")->setActive(true);
    EXPECT_EQ(Trace::lines(), (Lines{"H:create", "H:enable", "I:create", "I:enable"}));
    Trace::clear();
    Trace::frames() = true;
    // This is the fourth frame, ending at 4/60 = 0.067 s and passing the step at 0.06 s, so it
    // holds one physics step. Shown has no start line because it started three frames earlier.
    frames(1);
    // Hidden comes first in the file, so it runs first in every phase.
    EXPECT_EQ(Trace::lines(), (Lines{"H:start", "I:start", "H:physics", "I:physics", "S:physics", "H:update",
                                     "I:update", "S:update", "H:after", "I:after", "S:after"}));
}

// Two probes on one entity separate a component's switch from the entity's. The first frame gives
// both one update; two more reach only Q, so P stays at 1 and Q has 3.
TEST_F(WorldTest, ADisabledComponentOnAnActiveEntityGetsNoFrameCallbacks) {
    ASSERT_TRUE(load("entity A { Probe { label: \"P\" } Probe { label: \"Q\" } }"));
    frames(1);
    auto probes = at("/A")->getComponents<Probe>();
    ASSERT_EQ(probes.size(), 2u);
    Probe* p = probes[0];
    Probe* q = probes[1];
    Trace::clear();
    p->setEnabled(false);
    EXPECT_EQ(Trace::lines(), (Lines{"P:disable"}));
    EXPECT_FALSE(p->isActiveAndEnabled());
    EXPECT_TRUE(at("/A")->activeInHierarchy());
    frames(2);
    EXPECT_EQ(p->updates, 1);
    EXPECT_EQ(q->updates, 3);
    // Deactivating and reactivating the entity leaves the disabled one alone.
    Trace::clear();
    // Switched off and on with no frame between. P must appear in neither direction, since its own
    // switch is still off when the entity returns.
    at("/A")->setActive(false);
    at("/A")->setActive(true);
    EXPECT_EQ(Trace::lines(), (Lines{"Q:disable", "Q:enable"}));
    Trace::clear();
    p->setEnabled(true);
    EXPECT_EQ(Trace::lines(), (Lines{"P:enable"}));
    frames(1);
    EXPECT_EQ(p->updates, 2);
    EXPECT_EQ(p->starts, 1);
}

// Loading has already created and enabled the probe, but onStart is still owed. Disabling it now
// holds that start back through two frames, and it is made good in the first frame after enabling,
// before that frame's update.
TEST_F(WorldTest, AComponentDisabledFromTheStartStartsOnlyOnceEnabled) {
    ASSERT_TRUE(load("entity A { Probe { label: \"P\" } }"));
    Probe* p = probe("/A");
    p->setEnabled(false);
    frames(2);
    EXPECT_EQ(p->starts, 0);
    EXPECT_EQ(p->updates, 0);
    p->setEnabled(true);
    frames(1);
    EXPECT_EQ(p->starts, 1);
    EXPECT_EQ(p->updates, 1);
}

// ---- destruction and handles -----------------------------------------------------

TEST_F(WorldTest, DestroyTakesEffectAtTheEndOfTheFrameWithDisableAndDestroyOverTheSubtree) {
    ASSERT_TRUE(load(R"(
entity A {
  Probe { label: "A" }
  entity Child { Probe { label: "C" } entity Grand { Probe { label: "G" } } }
}
entity B { Probe { label: "B" } }
)"));
    frames(1);
    // The handles are taken while the tree is alive and read after it has gone. Raw pointers could
    // not be tested then, as the objects behind them no longer exist.
    ty::EntityRef a = at("/A");
    ty::EntityRef child = at("/A/Child");
    ty::EntityRef grand = at("/A/Child/Grand");
    ty::ComponentRef<Probe> gp = probe("/A/Child/Grand");
    bool stillThereInUpdate = false;
    // B comes after A in scene order, so its update runs after A has marked itself in the same
    // phase. This is the point where the mark can be seen while the object is still readable.
    probe("/B")->whenUpdate = [&](Probe&) {
        if (a && a->destroyMarked()) stillThereInUpdate = true;
    };
    probe("/A")->whenUpdate = [](Probe& p) { ty::destroy(&p.entity()); };
    Trace::clear();
    frames(1);
    EXPECT_TRUE(stillThereInUpdate) << "marked, but readable until the end of the frame";
    EXPECT_FALSE(a);
    EXPECT_FALSE(child);
    EXPECT_FALSE(grand);
    EXPECT_FALSE(gp);
    EXPECT_TRUE(gp == nullptr);
    // Every onDisable of the tree before any onDestroy.
    Lines disables = Trace::of("disable"), destroys = Trace::of("destroy");
    // Compared as sets, so the order among the three disables is left open here. Only the rule
    // that they all come before the first destroy is checked below.
    EXPECT_EQ(std::set<std::string>(disables.begin(), disables.end()),
              (std::set<std::string>{"A:disable", "C:disable", "G:disable"}));
    EXPECT_EQ(std::set<std::string>(destroys.begin(), destroys.end()),
              (std::set<std::string>{"A:destroy", "C:destroy", "G:destroy"}));
    // The two marks start at opposite ends, 0 and the length of the log, so each matching line
    // moves them inward. The last disable must then lie at a smaller index than the first destroy.
    size_t lastDisable = 0, firstDestroy = Trace::lines().size();
    for (size_t i = 0; i < Trace::lines().size(); ++i) {
        const auto& l = Trace::lines()[i];
        if (l.ends_with(":disable")) lastDisable = std::max(lastDisable, i);
        if (l.ends_with(":destroy")) firstDestroy = std::min(firstDestroy, i);
    }
    EXPECT_LT(lastDisable, firstDestroy);
    EXPECT_EQ(w().roots().size(), 1u);
    EXPECT_NE(at("/B"), nullptr);
}

// With no frame running, the mark has no end of frame to act on, so the handle stays live until
// one has been played. Finding by name already passes the entity over.
TEST_F(WorldTest, HandlesStayLiveWhenDestroyIsCalledOutsideAFrameUntilTheNextFrameEnds) {
    ty::Entity* e = w().createEntity("Loose");
    ty::EntityRef h = e;
    ty::destroy(e);
    EXPECT_TRUE(h);
    EXPECT_TRUE(h->destroyMarked());
    EXPECT_EQ(w().find("Loose"), nullptr) << "finding skips what is marked";
    frames(1);
    EXPECT_FALSE(h);
    EXPECT_EQ(h.get(), nullptr);
}

struct DelayCase {
    // Seconds from the call to destroy. Zero means the end of the very next frame.
    float delay;
    int framesAlive;  // whole frames at 1/60 s after which it is still there
};

// One world per delay, so the time always counts from a destroy called before the first frame.
class DestroyDelayTest : public EngineTest, public ::testing::WithParamInterface<DelayCase> {};

// Checks both sides of the limit. A delay of 0.1 s is six frames: after 5 the entity must still be
// there with no onDestroy run, and the sixth takes it away. In the same way 0.5 s ends in frame 30
// and 1.0 s in frame 60.
TEST_P(DestroyDelayTest, DestroyWithADelayWaitsThatLong) {
    const DelayCase c = GetParam();
    ASSERT_TRUE(load("entity A { Probe { label: \"A\" } }"));
    ty::EntityRef a = at("/A");
    ty::ComponentRef<Probe> p = probe("/A");
    ty::destroy(a.get(), c.delay);
    frames(c.framesAlive);
    // Must be an assert, since the next line reads the probe through its handle.
    ASSERT_TRUE(a) << "after " << c.framesAlive << " frames";
    EXPECT_EQ(p->destroys, 0);
    frames(1);
    EXPECT_FALSE(a);
}

INSTANTIATE_TEST_SUITE_P(Delays, DestroyDelayTest,
                         ::testing::Values(DelayCase{0, 0}, DelayCase{0.1f, 5}, DelayCase{0.5f, 29},
                                           DelayCase{1.0f, 59}));

// Marking P makes getComponent pass on to Q at once, although P is removed only at the end of the
// frame. Q goes on updating, which gives it 2.
TEST_F(WorldTest, DestroyingAComponentLeavesItsEntity) {
    ASSERT_TRUE(load("entity A { Probe { label: \"P\" } Probe { label: \"Q\" } }"));
    frames(1);
    ty::ComponentRef<Probe> p = at("/A")->getComponents<Probe>()[0];
    ty::ComponentRef<Probe> q = at("/A")->getComponents<Probe>()[1];
    ty::destroy(p.get());
    EXPECT_EQ(at("/A")->getComponent<Probe>(), q.get()) << "a marked component is not found";
    Trace::clear();
    frames(1);
    EXPECT_FALSE(p);
    EXPECT_TRUE(q);
    EXPECT_EQ(Trace::lines(), (Lines{"P:disable", "P:destroy"}));
    EXPECT_EQ(q->updates, 2);
    // The transform cannot go.
    ty::destroy(&at("/A")->transform());
    // The request for the transform is refused with an error in the log, and the entity must
    // survive the end of the frame.
    frames(1);
    EXPECT_FALSE(loggedErrors().empty());
    EXPECT_NE(at("/A"), nullptr);
}

// Only A is destroyed by the test; B and C are added from inside onDestroy while the removal is
// under way. The single frame must work through the whole chain, and B's request to destroy itself
// again must not give a second B line.
TEST_F(WorldTest, DestroyingMoreFromOnDestroyIsDoneInTheSameEndOfFrame) {
    ASSERT_TRUE(load(R"(
entity A { Probe { label: "A" } }
entity B { Probe { label: "B" } }
entity C { Probe { label: "C" } }
)"));
    frames(1);
    ty::EntityRef b = at("/B"), c = at("/C");
    // A takes B with it; B tries to destroy itself again and takes C.
    probe("/A")->whenDestroy = [b](Probe&) { ty::destroy(b.get()); };
    probe("/B")->whenDestroy = [b, c](Probe&) {
        ty::destroy(b.get());
        ty::destroy(c.get());
    };
    ty::destroy(at("/A"));
    frames(1);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    EXPECT_TRUE(w().roots().empty());
    EXPECT_EQ(Trace::of("destroy"), (Lines{"A:destroy", "B:destroy", "C:destroy"}));
}

// Whichever is marked first, the child is reached both by itself and as part of its parent's
// subtree. Exactly two destroy lines mean that each probe got its onDestroy once.
TEST_F(WorldTest, DestroyingAChildAndItsParentInOneFrameIsSafeInEitherOrder) {
    for (bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst ? "child first" : "parent first");
        ASSERT_TRUE(load("entity P { Probe { label: \"P\" } entity K { Probe { label: \"K\" } } }"));
        frames(1);
        ty::Entity* p = at("/P");
        ty::Entity* k = at("/P/K");
        Trace::clear();
        if (childFirst) {
            ty::destroy(k);
            ty::destroy(p);
        } else {
            ty::destroy(p);
            ty::destroy(k);
        }
        frames(1);
        EXPECT_TRUE(w().roots().empty());
        EXPECT_EQ(Trace::of("destroy").size(), 2u);
    }
}

// An id is a slot index together with a generation. Once the slot is taken again the index matches
// the old id, so only the changed generation keeps the old handle from reaching the new entity.
TEST_F(WorldTest, ANewObjectInAFreedSlotDoesNotAnswerAnOldHandle) {
    ty::Entity* e = w().createEntity("Old");
    ty::EntityRef old = e;
    const ty::ObjectId oldId = e->id();
    ty::destroy(e);
    frames(1);
    ASSERT_FALSE(old);
    bool reused = false;
    // Which slot a new entity gets is not fixed, so up to 64 are created until one lands on the
    // old index. The check on reused below fails the test if none did, since nothing would have
    // been compared.
    for (int i = 0; i < 64 && !reused; ++i) {
        ty::Entity* n = w().createEntity("New" + std::to_string(i));
        if (n->id().index == oldId.index) {
            reused = true;
            EXPECT_NE(n->id().generation, oldId.generation);
        }
    }
    EXPECT_TRUE(reused) << "the slot table never reused the slot";
    EXPECT_FALSE(old);
    EXPECT_EQ(ty::findObject(oldId), nullptr);
}

// Create and enable run inside addComponent, between frames. The start is left to the next frame,
// where it still comes before the first update.
TEST_F(WorldTest, AddComponentOnALiveEntityCreatesAndEnablesAtOnceAndStartsNextFrame) {
    ty::Entity* e = w().createEntity("Made");
    frames(1);
    auto* p = e->addComponent<Probe>();
    EXPECT_EQ(p->creates, 1);
    EXPECT_EQ(p->enables, 1);
    EXPECT_EQ(p->starts, 0);
    frames(1);
    EXPECT_EQ(p->starts, 1);
    EXPECT_EQ(p->updates, 1);
}

// ---- templates ------------------------------------------------------------------

constexpr const char* kCrate = R"(
entity Crate {
  position: (5, 5, 5)
  scale: 2
  tag: "Box"
  Probe { label: "Crate", value: 7 }
  entity Lid {
    position: (0, 1, 0)
    Probe { label: "Lid" }
  }
}
)";

// With no pose given, the template's own position, scale and tag are kept, the position as a local
// one under the spawner. Create and enable run inside the call, parent before child, as in a scene
// load.
TEST_F(WorldTest, InstantiateUnderAParentCreatesAndEnablesAtOnceAndStartsBeforeTheFirstUpdate) {
    ty::TemplateRef crate = addTemplate("Crate", kCrate);
    ASSERT_TRUE(load("entity Spawner { Probe { label: \"S\" } }"));
    frames(1);
    Trace::clear();
    ty::Entity* made = ty::instantiate(crate, at("/Spawner"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Trace::lines(), (Lines{"Crate:create", "Crate:enable", "Lid:create", "Lid:enable"}));
    EXPECT_EQ(made->parent(), at("/Spawner"));
    EXPECT_EQ(made->path(), "/Spawner/Crate");
    EXPECT_EQ(made->tag(), "Box");
    EXPECT_EQ(made->getComponent<Probe>()->value, 7);
    EXPECT_EQ(made->transform().localScale(), ty::Vector3(2, 2, 2));
    EXPECT_EQ(made->transform().localPosition(), ty::Vector3(5, 5, 5));
    Trace::clear();
    Trace::frames() = true;
    frames(1);
    // Compares places in the log instead of the whole list, because the spawner and the frame's
    // physics step write lines of their own in between.
    EXPECT_LT(Trace::indexOf("Crate:start"), Trace::indexOf("Crate:update"));
    EXPECT_LT(Trace::indexOf("Lid:start"), Trace::indexOf("Lid:update"));
    EXPECT_EQ(Trace::of("start"), (Lines{"Crate:start", "Lid:start"}));
}

// The pose is given in world space. Under Base, moved by 10 and turned by 90 degrees, the local
// values must be worked out so that the world position still reads (1, 2, 3). The scale and the
// lid's local position stay as the template has them.
TEST_F(WorldTest, InstantiateAtAPoseSetsWorldPositionAndRotationAndKeepsTheRest) {
    ty::TemplateRef crate = addTemplate("Crate", kCrate);
    ASSERT_TRUE(load("entity Base { position: (10, 0, 0) rotation: (0, 90, 0) }"));
    const ty::Vector3 pos(1, 2, 3);
    const ty::Quaternion rot = ty::Quaternion::euler(0, 45, 0);
    for (ty::Entity* parent : {static_cast<ty::Entity*>(nullptr), at("/Base")}) {
        SCOPED_TRACE(parent ? "under a turned parent" : "as a root");
        ty::Entity* made = ty::instantiate(crate, pos, rot, parent);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->parent(), parent);
        EXPECT_EQ(made->transform().position(), pos);
        // The rotation is compared by angle, with some room, because it is combined with the
        // parent's rotation and rounding creeps in.
        EXPECT_LT(ty::angle(made->transform().rotation(), rot), 0.01f);
        EXPECT_EQ(made->transform().localScale(), ty::Vector3(2, 2, 2));
        EXPECT_EQ(made->findChild("Lid")->transform().localPosition(), ty::Vector3(0, 1, 0));
        EXPECT_EQ(made->getComponent<Probe>()->creates, 1);
    }
}

// The spawner's first update makes the crate after the update phase has begun. The crate is
// created and enabled at once but waits for the second frame, in which it gets its start and then
// its first update.
TEST_F(WorldTest, InstantiatingDuringUpdateStartsTheNewBehaviourBeforeItsFirstUpdate) {
    ty::TemplateRef crate = addTemplate("Crate", kCrate);
    ASSERT_TRUE(load("entity Spawner { Probe { label: \"S\" } }"));
    ty::EntityRef made;
    probe("/Spawner")->whenUpdate = [&](Probe& p) {
        // The update counter already includes the current call, so 1 means the first update and
        // just one crate is made.
        if (p.updates == 1) made = ty::instantiate(crate, &p.entity());
    };
    Trace::frames() = true;
    frames(1);
    ASSERT_TRUE(made);
    Probe* c = made->getComponent<Probe>();
    EXPECT_EQ(c->creates, 1);
    EXPECT_EQ(c->enables, 1);
    EXPECT_EQ(c->updates, 0) << "no update in the frame it appeared after the update phase began";
    frames(1);
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(c->updates, 1);
    EXPECT_LT(Trace::indexOf("Crate:start"), Trace::indexOf("Crate:update"));
}

// The first frame has no physics step, so the crate appears in the second frame's only step. It
// takes no part in that step, yet it starts in time for the same frame's update, unlike one made
// during the update phase.
TEST_F(WorldTest, InstantiatingDuringAPhysicsStepStartsItBeforeThatFramesUpdate) {
    ty::TemplateRef crate = addTemplate("Crate", kCrate);
    ASSERT_TRUE(load("entity Spawner { Probe { label: \"S\" } }"));
    ty::EntityRef made;
    probe("/Spawner")->whenPhysics = [&](Probe& p) {
        if (!made) made = ty::instantiate(crate, &p.entity());
    };
    frames(2);
    ASSERT_TRUE(made);
    Probe* c = made->getComponent<Probe>();
    EXPECT_EQ(c->starts, 1);
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(c->physicsSteps, 0);
}

TEST_F(WorldTest, InstantiatingANoneTemplateLogsAndReturnsNull) {
    EXPECT_EQ(ty::instantiate(ty::TemplateRef{}), nullptr);
    EXPECT_FALSE(loggedErrors().empty());
}

// ---- finding ----------------------------------------------------------------------

constexpr const char* kFindScene = R"(
entity Yard {
  tag: "Place"
  entity Truck { tag: "Vehicle" Probe { label: "T1" } }
  entity Parked { active: false tag: "Vehicle" Probe { label: "T2" } }
  entity Shed {
    entity Truck { tag: "Vehicle" EarlyProbe { label: "T3" } }
  }
}
entity Road {
  entity Truck { tag: "Vehicle" Probe { label: "T4" } }
}
)";

// Switching Yard off also hides the truck under Shed, whose own flag is still on, so the search
// goes by the state of the whole chain of parents. Parked is never found here because it is
// inactive itself.
TEST_F(WorldTest, FindByTagSeesActiveEntitiesOnlyInSceneOrder) {
    ASSERT_TRUE(load(kFindScene));
    EXPECT_EQ(w().findWithTag("Vehicle"), at("/Yard/Truck"));
    auto all = w().findAllWithTag("Vehicle");
    EXPECT_EQ(all, (std::vector<ty::Entity*>{at("/Yard/Truck"), at("/Yard/Shed/Truck"), at("/Road/Truck")}));
    EXPECT_EQ(w().findWithTag("Place"), at("/Yard"));
    EXPECT_EQ(w().findWithTag("Nothing"), nullptr);
    EXPECT_TRUE(w().findAllWithTag("Nothing").empty());
    at("/Yard/Truck")->setActive(false);
    EXPECT_EQ(w().findWithTag("Vehicle"), at("/Yard/Shed/Truck"));
    at("/Yard")->setActive(false);
    EXPECT_EQ(w().findAllWithTag("Vehicle"), (std::vector<ty::Entity*>{at("/Road/Truck")}));
}

TEST_F(WorldTest, FindByNameAndByPath) {
    ASSERT_TRUE(load(kFindScene));
    struct Case {
        const char* query;
        const char* expected;  // path, or null for none
    };
    const Case cases[] = {
        {"Truck", "/Yard/Truck"},         // by name: the first in scene order
        {"/Yard/Shed/Truck", "/Yard/Shed/Truck"},
        {"/Road/Truck", "/Road/Truck"},
        {"Shed/Truck", "/Yard/Shed/Truck"},  // a relative path from any entity
        {"/Shed/Truck", nullptr},            // absolute: from a root only
        {"/Yard", "/Yard"},
        {"Parked", nullptr},                 // inactive
        {"/Yard/Parked", nullptr},
        {"/Yard/Nothing", nullptr},
        {"Nothing", nullptr},
    };
    for (const Case& c : cases) {
        ty::Entity* got = w().find(c.query);
        if (c.expected) {
            // An assert, because the next line asks the result for its path. Comparing paths tells
            // the three entities named Truck apart.
            ASSERT_NE(got, nullptr) << c.query;
            EXPECT_EQ(got->path(), c.expected) << c.query;
        } else {
            EXPECT_EQ(got, nullptr) << c.query;
        }
    }
}

// A search for Probe also returns T3, which is an EarlyProbe, so derived classes count. Passing
// true adds inactive ones in their scene place: T2 comes between T1 and T3, not at the end.
TEST_F(WorldTest, FindObjectsOfTypeInSceneOrderActiveOnlyUnlessAsked) {
    ASSERT_TRUE(load(kFindScene));
    auto labels = [](const auto& ps) {
        Lines out;
        for (Probe* p : ps) out.push_back(p->label);
        return out;
    };
    EXPECT_EQ(labels(w().findObjectsOfType<Probe>()), (Lines{"T1", "T3", "T4"}));
    EXPECT_EQ(labels(w().findObjectsOfType<Probe>(true)), (Lines{"T1", "T2", "T3", "T4"}));
    EXPECT_EQ(labels(w().findObjectsOfType<tytest::EarlyProbe>()), (Lines{"T3"}));
    EXPECT_EQ(w().findObjectOfType<Probe>()->label, "T1");
    EXPECT_EQ(w().findObjectOfType<tytest::LateProbe>(), nullptr);
    at("/Yard")->setActive(false);
    EXPECT_EQ(w().findObjectOfType<Probe>()->label, "T4");
    EXPECT_EQ(w().findObjectOfType<Probe>(true)->label, "T1");
    // Marked for destruction: no longer found.
    ty::destroy(at("/Road"));
    // Yard is inactive and Road is marked, though not yet removed as no frame has run, so no probe
    // is left for the search.
    EXPECT_EQ(w().findObjectOfType<Probe>(), nullptr);
}

// ---- random -------------------------------------------------------------------------

TEST(RandomTest, TheSameSeedGivesTheSameStream) {
    // Draws from the integer, float and unit forms in turn, so the streams match only if each form
    // uses up the source in the same way every time.
    auto draw = [] {
        std::vector<double> v;
        for (int i = 0; i < 50; ++i) {
            v.push_back(ty::random::range(0, 1000));
            v.push_back(ty::random::range(-5.0f, 5.0f));
            v.push_back(ty::random::value());
        }
        return v;
    };
    ty::random::seed(42);
    auto a = draw();
    ty::random::seed(42);
    auto b = draw();
    ty::random::seed(43);
    auto c = draw();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The 150 draws since seeding have not changed this value: it is the seed that was set, not
    // the current state of the source.
    EXPECT_EQ(ty::random::currentSeed(), 43u);
}

// The number of distinct values must equal b - a: for (-3, 3) that is six, -3 to 2. The widest
// range here has 10 values, so 4000 draws leave practically no chance of missing one.
TEST(RandomTest, IntegerRangeExcludesTheTopAndReachesEveryOtherValue) {
    ty::random::seed(7);
    struct Case {
        int a, b;
    };
    for (Case c : {Case{0, 2}, Case{0, 10}, Case{-3, 3}, Case{5, 6}, Case{-10, -7}}) {
        std::set<int> seen;
        for (int i = 0; i < 4000; ++i) {
            int v = ty::random::range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b) << "range(" << c.a << ", " << c.b << ") gave the top";
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.b - c.a)) << c.a << ".." << c.b;
    }
    // An empty or reversed range gives the low end.
    for (Case c : {Case{3, 3}, Case{4, 1}, Case{-2, -9}}) EXPECT_EQ(ty::random::range(c.a, c.b), c.a);
    // Extreme ends do not overflow.
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 4294967295, which does not fit in a 32-bit int, so the
        // arithmetic behind it must be done in something wider or unsigned.
        int v = ty::random::range(INT32_MIN, INT32_MAX);
        ASSERT_LT(v, INT32_MAX);
    }
}

// Unlike the integer form, both ends may come up, and a reversed pair such as (3, -3) covers the
// same interval instead of giving one end. For (4, 4) the width is zero, so every draw must be
// exactly 4.
TEST(RandomTest, FloatRangeStaysWithinBothEnds) {
    ty::random::seed(9);
    struct Case {
        float a, b;
    };
    for (Case c : {Case{0, 1}, Case{-2.5f, 2.5f}, Case{10, 10.001f}, Case{3, -3}, Case{4, 4}}) {
        float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        // Each starts at the opposite end, so draws that never spread would leave a wide gap and
        // fail below.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 20000; ++i) {
            float v = ty::random::range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // Spread over the whole interval.
        EXPECT_LE(seenLo - lo, (hi - lo) * 0.01f);
        // The highest draw must come within a hundredth of the width from the top: 0.05 for the
        // interval from -2.5 to 2.5.
        EXPECT_LE(hi - seenHi, (hi - lo) * 0.01f);
    }
    for (int i = 0; i < 20000; ++i) {
        float v = ty::random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

// ---- scene loading -------------------------------------------------------------------

class SceneLoadTest : public EngineTest {
protected:
    // The order of these calls sets the build indices the tests use: First is 0, Second 1 and
    // Broken 2, which makes 3 the lowest index out of range. Broken names a component type that
    // does not exist, so it can be asked for but not built.
    void SetUp() override {
        EngineTest::SetUp();
        cat.addScene("First", R"(
entity Keep { Probe { label: "F" } entity Child { Probe { label: "FC" } } }
)");
        cat.addScene("Second", "entity Other { Probe { label: \"S\" } }");
        cat.addScene("Broken", "entity X { NoSuchComponent }");
    }
};

// The load is requested in the middle of an update. The rest of that frame still runs in the old
// scene, and the swap follows at its end. An entity made in code goes too, although no scene text
// lists it.
TEST_F(SceneLoadTest, LoadSceneHappensAtTheEndOfTheFrameAndDestroysEveryOldEntity) {
    ASSERT_TRUE(w().loadSceneNow("First"));
    EXPECT_EQ(w().sceneName(), "First");
    EXPECT_EQ(w().sceneBuildIndex(), 0);
    frames(1);
    ty::EntityRef keep = at("/Keep"), child = at("/Keep/Child");
    ty::Entity* loose = w().createEntity("MadeInCode");
    ty::EntityRef looseRef = loose;
    bool requested = false;
    probe("/Keep")->whenUpdate = [&](Probe&) {
        if (!requested) requested = ty::world().loadScene("Second");
    };
    int laterUpdates = 0;
    probe("/Keep/Child")->whenAfter = [&](Probe&) { ++laterUpdates; };
    Trace::clear();
    frames(1);
    EXPECT_TRUE(requested);
    EXPECT_EQ(laterUpdates, 1) << "the rest of the frame ran in the old scene";
    EXPECT_FALSE(keep);
    EXPECT_FALSE(child);
    EXPECT_FALSE(looseRef);
    EXPECT_EQ(w().sceneName(), "Second");
    EXPECT_EQ(w().sceneBuildIndex(), 1);
    EXPECT_FALSE(w().sceneLoadPending());
    ASSERT_EQ(w().roots().size(), 1u);
    EXPECT_EQ(w().roots()[0]->name(), "Other");
    // The old scene went out with its disables and destroys, then the new one
    // came in with create and enable; its start comes with the next frame.
    EXPECT_EQ(Trace::lines(), (Lines{"F:disable", "FC:disable", "F:destroy", "FC:destroy", "S:create", "S:enable"}));
    frames(1);
    EXPECT_EQ(probe("/Other")->starts, 1);
}

// The value is changed to 99 beforehand so that a reused entity would show; a rebuilt one reads 0
// again. The request alone destroys nothing, and the old handle stays live until the frame ends.
TEST_F(SceneLoadTest, ReloadSceneBuildsTheSameSceneAfresh) {
    ASSERT_TRUE(w().loadSceneNow("First"));
    frames(1);
    ty::EntityRef keep = at("/Keep");
    probe("/Keep")->value = 99;
    w().reloadScene();
    EXPECT_TRUE(w().sceneLoadPending());
    EXPECT_TRUE(keep);
    frames(1);
    EXPECT_FALSE(keep);
    ASSERT_NE(at("/Keep"), nullptr);
    EXPECT_EQ(probe("/Keep")->value, 0);
    EXPECT_EQ(probe("/Keep")->creates, 1);
    EXPECT_EQ(w().sceneName(), "First");
}

// Each index out of range is refused at once, leaves no load pending and logs one line, which
// makes three errors for -1, 3 and 100.
TEST_F(SceneLoadTest, LoadByBuildIndex) {
    ASSERT_TRUE(w().loadSceneNow("First"));
    EXPECT_TRUE(w().loadScene(1));
    frames(1);
    EXPECT_EQ(w().sceneName(), "Second");
    for (int bad : {-1, 3, 100}) {
        EXPECT_FALSE(w().loadScene(bad)) << bad;
        EXPECT_FALSE(w().sceneLoadPending());
    }
    EXPECT_EQ(loggedErrors().size(), 3u);
}

// The two ways of loading report differently: loadScene writes to the log, while loadSceneNow
// hands its message back through the string. Both leave the running scene as it was.
TEST_F(SceneLoadTest, ASceneNotInTheBuildOrderIsRefusedWithALogLine) {
    ASSERT_TRUE(w().loadSceneNow("First"));
    EXPECT_FALSE(w().loadScene("Nowhere"));
    EXPECT_FALSE(w().sceneLoadPending());
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(hasAll(errors[0], {"Nowhere", "build order"}));
    std::string err;
    EXPECT_FALSE(w().loadSceneNow("Nowhere", &err));
    EXPECT_TRUE(hasAll(err, {"Nowhere"}));
    frames(1);
    EXPECT_EQ(w().sceneName(), "First");
    EXPECT_NE(at("/Keep"), nullptr);
}

// The new scene must be found faulty before the old one is touched, so no disable line may appear.
// The probe's updates go on from 1 to 2 and 3 as if nothing had been asked.
TEST_F(SceneLoadTest, ABrokenSceneLeavesTheRunningSceneInPlace) {
    ASSERT_TRUE(w().loadSceneNow("First"));
    frames(1);
    ty::EntityRef keep = at("/Keep");
    // Taken before the failed load, so that entities left over from a half-built scene would show
    // up as a higher count.
    const size_t entities = w().entityCount();
    Trace::clear();
    ASSERT_TRUE(w().loadScene("Broken"));  // known by name: refused only when built
    frames(1);
    EXPECT_TRUE(keep);
    EXPECT_EQ(w().sceneName(), "First");
    EXPECT_EQ(w().entityCount(), entities);
    EXPECT_EQ(probe("/Keep")->updates, 2);
    EXPECT_TRUE(Trace::of("disable").empty());
    auto errors = loggedErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(hasAll(errors[0], {"Broken.scene", "NoSuchComponent"}));
    frames(1);
    EXPECT_EQ(probe("/Keep")->updates, 3);
    // Straight away, too.
    std::string err;
    EXPECT_FALSE(w().loadSceneNow("Broken", &err));
    EXPECT_TRUE(keep);
    EXPECT_EQ(w().entityCount(), entities);
}

// Leaves three things waiting in the old scene: a call due in 0.5 s, an endless routine and a
// destroy due in 5 s. The call count is 1, so the delayed destroy is not among the pending calls.
TEST_F(SceneLoadTest, PendingCallsAndRoutinesOfTheOldSceneGoWithIt) {
    ASSERT_TRUE(w().loadSceneNow("First"));
    frames(1);
    int ticks = 0;
    Probe* f = probe("/Keep");
    f->callLater("Fire", 0.5f);
    f->startRoutine(countForever(&ticks));
    ty::destroy(at("/Keep/Child"), 5.0f);
    EXPECT_EQ(w().pendingCallCount(), 1u);
    EXPECT_EQ(w().routineCount(), 1u);
    ASSERT_TRUE(w().loadScene("Second"));
    frames(1);
    EXPECT_EQ(w().pendingCallCount(), 0u);
    EXPECT_EQ(w().routineCount(), 0u);
    frames(60);
    // The one tick comes from the frame in which the scene was swapped, as routines still run
    // before its end. The 60 frames after it add none.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(w().sceneName(), "Second");
}

}  // namespace
