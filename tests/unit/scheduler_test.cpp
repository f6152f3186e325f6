// Tests for the scheduler: delayed calls by method name, timed routines and
// class-level static events.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "tests/unit/test_support.h"

namespace {

using tytest::EngineTest;
using tytest::hasAll;
using tytest::kFrame;
using tytest::Probe;
using tytest::Trace;
using Lines = std::vector<std::string>;

// Loads two entities with a Probe each, and a child below the first, so a test can tell a
// behaviour's own calls and routines from those of its child and of a stranger. Tests ask for work
// on a, b or the child, step the world frame by frame, then read the Probe's counters or the noted
// lines.
class SchedulerTest : public EngineTest {
protected:
    // Owned by the world: a test that destroys /A or /B must not use the matching pointer
    // afterwards.
    Probe* a = nullptr;
    Probe* b = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(load(R"(
entity A { Probe { label: "A" } entity Child { Probe { label: "C" } } }
entity B { Probe { label: "B" } }
)"));
        a = probe("/A");
        b = probe("/B");
        // Loading may already have noted lifecycle lines, and the trace is static, so it is
        // emptied before the test begins.
        Trace::clear();
    }
    // What the test's calls and routines noted, without the lifecycle lines.
    static Lines notes() {
        Lines out;
        // Lifecycle lines also come in the middle of a test, for instance when an entity is
        // deactivated, so clearing the trace in SetUp is not enough.
        for (const auto& l : Trace::lines())
            if (!l.ends_with(":create") && !l.ends_with(":enable") && !l.ends_with(":start") &&
                !l.ends_with(":disable") && !l.ends_with(":destroy"))
                out.push_back(l);
        return out;
    }
    // Runs frames until `done` or `limit` frames; returns the frame count.
    int framesUntil(const std::function<bool()>& done, int limit = 600) {
        // Counting starts at 1, so the result is the number of the frame that made `done` true and
        // compares directly with a case's `frame`. The -1 matches no expected frame, so running
        // into the limit fails the comparison.
        for (int i = 1; i <= limit; ++i) {
            w().frame(kFrame);
            if (done()) return i;
        }
        return -1;
    }
};

// ---- delayed calls ------------------------------------------------------------------

struct DueCase {
    // Zero or negative means due at once, which is still the next frame and not the moment of
    // asking.
    float delay;
    int frame;  // the 1/60 s frame in which a call asked for at t = 0 runs
};

// SchedulerTest is a plain fixture, so the parameter interface is mixed in here to provide
// GetParam.
class DelayedCallDueTest : public SchedulerTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(DelayedCallDueTest, RunsInTheFrameWhereGameTimeReachesItsDueTime) {
    const DueCase c = GetParam();
    a->callLater("Fire", c.delay);
    EXPECT_TRUE(a->isCallPending("Fire"));
    int frame = framesUntil([&] { return a->fired > 0; });
    EXPECT_EQ(frame, c.frame) << "delay " << c.delay;
    ASSERT_EQ(a->firedAt.size(), 1u);
    // The slack covers rounding: 0.05f is a little above 0.05, while the third frame stands at
    // 3/60 s, about 0.05.
    EXPECT_GE(a->firedAt[0] + 1e-6, c.delay);
    EXPECT_FALSE(a->isCallPending("Fire"));
    frames(30);
    EXPECT_EQ(a->fired, 1) << "once only";
}

// The frame is the first whose time reaches the delay: 0.01 s is passed at 1/60 = 0.0167, so frame
// 1; 0.1 s is 6/60, so frame 6.
INSTANTIATE_TEST_SUITE_P(Delays, DelayedCallDueTest,
                         ::testing::Values(DueCase{0, 1}, DueCase{-1, 1}, DueCase{0.01f, 1}, DueCase{0.05f, 3},
                                           DueCase{0.1f, 6}, DueCase{0.5f, 30}, DueCase{1.0f, 60}));

TEST_F(SchedulerTest, ACallAskedForInTheFirstFrameCountsFromThatFrame) {
    // The start hook runs in frame 1, when game time is already 1/60 s, so the call is due at 1/60
    // + 6/60 and runs in frame 7 rather than 6.
    a->whenStart = [](Probe& p) { p.callLater("Fire", 0.1f); };
    frames(6);
    EXPECT_EQ(a->fired, 0);
    frames(1);
    ASSERT_EQ(a->fired, 1);
    EXPECT_NEAR(a->firedAt[0], 7 * kFrame, 1e-6);
}

TEST_F(SchedulerTest, CallsDueInTheSameFrameRunByDueTimeThenInTheOrderAsked) {
    // Frame 2 stands at 0.033 s and frame 3 at 0.05 s, so all three fall due in frame 3. The two
    // at 0.045 s tie and keep the order of asking; the one at 0.049 s was asked for first yet runs
    // last.
    a->callLater("Fire", 0.049f);
    a->callLater("Other", 0.045f);
    b->callLater("Fire", 0.045f);
    frames(2);
    EXPECT_TRUE(notes().empty());
    frames(1);
    EXPECT_EQ(notes(), (Lines{"A:Other", "B:Fire", "A:Fire"}));
}

TEST_F(SchedulerTest, ACallIsDroppedWhenItsBehaviourIsDestroyedFirst) {
    a->callLater("Fire", 0.1f);
    probe("/A/Child")->callLater("Fire", 0.1f);
    b->callLater("Fire", 0.1f);
    ty::destroy(at("/A"));  // takes the child too
    frames(10);
    EXPECT_EQ(Trace::of("Fire"), (Lines{"B:Fire"}));
    // The calls of destroyed behaviours must leave the queue as well, not merely be passed over.
    EXPECT_EQ(w().pendingCallCount(), 0u);
}

TEST_F(SchedulerTest, ACallOfADestroyedComponentIsDroppedButItsEntityLivesOn) {
    ty::Entity* e = at("/B");
    auto* extra = e->addComponent<Probe>();
    extra->label = "Extra";
    extra->callLater("Fire", 0.05f);
    b->callLater("Fire", 0.05f);
    // Only the added component goes. b sits on the same entity with a call of the same name and
    // delay, so a call must belong to its component, not to its entity.
    ty::destroy(extra);
    frames(5);
    EXPECT_EQ(Trace::of("Fire"), (Lines{"B:Fire"}));
}

TEST_F(SchedulerTest, ACallStillRunsWhenItsEntityWasDeactivated) {
    a->callLater("Fire", 0.1f);
    // Unlike a routine, which deactivation stops, a delayed call keeps its due time on an inactive
    // entity.
    at("/A")->setActive(false);
    frames(6);
    EXPECT_EQ(a->fired, 1);
}

TEST_F(SchedulerTest, AnUnknownMethodIsAnErrorAtTheCallAndNothingIsScheduled) {
    a->callLater("NoSuchMethod", 0.1f);
    // loggedErrors hands over what was logged since it was last asked, so the next count is 1 and
    // not 2, and the last one is empty.
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(hasAll(errors[0], {"NoSuchMethod", "Probe", "/A"}));
    EXPECT_EQ(w().pendingCallCount(), 0u);
    a->callRepeating("AlsoMissing", 0.1f, 0.1f);
    EXPECT_EQ(loggedErrors().size(), 1u);
    frames(20);
    EXPECT_TRUE(loggedErrors().empty());
}

TEST_F(SchedulerTest, AMethodThatNeedsAnArgumentFailsWithALogLineNotACrash) {
    a->callLater("SetValue", 0.0f);
    frames(2);
    EXPECT_FALSE(loggedErrors().empty());
    EXPECT_EQ(a->value, 0);
}

TEST_F(SchedulerTest, CallRepeatingRunsAtTheDelayThenEveryPeriodUntilCancelled) {
    a->callRepeating("Fire", 0.1f, 0.2f);
    frames(60);  // due at 0.1, 0.3, 0.5, 0.7, 0.9
    ASSERT_EQ(a->fired, 5);
    // Each call runs in the first frame at or after its due time, so less than one frame late. The
    // 60 frames end at 1.0 s, before a sixth call at 1.1 s.
    for (size_t i = 0; i < a->firedAt.size(); ++i) {
        double due = 0.1 + 0.2 * static_cast<double>(i);
        EXPECT_GE(a->firedAt[i] + 1e-6, due);
        EXPECT_LT(a->firedAt[i], due + kFrame);
    }
    EXPECT_TRUE(a->isCallPending("Fire"));
    a->cancelCalls("Fire");
    EXPECT_FALSE(a->isCallPending("Fire"));
    frames(60);
    EXPECT_EQ(a->fired, 5);
}

TEST_F(SchedulerTest, ARepeatingCallCanCancelItselfFromInsideTheCall) {
    // The hook sees the count already raised, so the cancel comes from inside the second call and
    // must stop the third, due 0.05 s later.
    a->whenFire = [](Probe& p) {
        if (p.fired == 2) p.cancelCalls("Fire");
    };
    a->callRepeating("Fire", 0, 0.05f);
    frames(60);
    EXPECT_EQ(a->fired, 2);
    EXPECT_FALSE(a->isCallPending("Fire"));
}

TEST_F(SchedulerTest, CancelCallsTakesOneMethodCancelAllCallsTakesEvery) {
    a->callLater("Fire", 0.1f);
    a->callLater("Fire", 0.2f);
    a->callLater("Other", 0.1f);
    b->callLater("Fire", 0.1f);
    // Two Fire calls are pending on a and both must go: the 15 frames below make 0.25 s, past the
    // later one at 0.2 s.
    a->cancelCalls("Fire");
    EXPECT_FALSE(a->isCallPending("Fire"));
    EXPECT_TRUE(a->isCallPending("Other"));
    EXPECT_TRUE(b->isCallPending("Fire")) << "another behaviour's call stays";
    frames(15);
    EXPECT_EQ(notes(), (Lines{"A:Other", "B:Fire"}));
    Trace::clear();
    a->callLater("Fire", 0.1f);
    a->callLater("Other", 0.1f);
    a->cancelAllCalls();
    frames(15);
    EXPECT_TRUE(notes().empty());
}

TEST_F(SchedulerTest, ACallAskedForFromInsideACallRunsInALaterFrameNotTheSame) {
    // Each run asks for another with no delay. Were that one served in the same frame, the frame
    // would never end.
    a->whenFire = [](Probe& p) { p.callLater("Fire", 0); };
    a->callLater("Fire", 0);
    frames(5);
    EXPECT_EQ(a->fired, 5) << "one a frame";
}

// ---- routines ---------------------------------------------------------------------

// Counts `*before`, waits `seconds`, counts `*after`.
ty::Routine waitOnce(float seconds, int* before, int* after) {
    // The counters belong to the test, which must keep them alive until the routine has ended or
    // been stopped.
    ++*before;
    co_await ty::wait(seconds);
    ++*after;
}

// Notes `label:tick` after each interval and `label:done` right after the last tick, in the same
// frame, as no wait lies between. The label is taken by value: the coroutine keeps its own copy
// across waits, where a reference to a caller's temporary would dangle.
ty::Routine tick(std::string label, float interval, int times) {
    for (int i = 0; i < times; ++i) {
        co_await ty::wait(interval);
        Trace::note(label, "tick");
    }
    Trace::note(label, "done");
}

struct WaitCase {
    float seconds;
    int frame;  // the frame it goes on in, when started at t = 0
};

class RoutineWaitTest : public SchedulerTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, RunsAtOnceToItsWaitAndGoesOnInTheFrameTheWaitEnds) {
    const WaitCase c = GetParam();
    int before = 0, after = 0;
    uint64_t id = a->startRoutine(waitOnce(c.seconds, &before, &after));
    // Zero is the answer when no routine could be started, so a running one must have another id.
    EXPECT_NE(id, 0u);
    EXPECT_EQ(before, 1) << "ran synchronously up to its first wait";
    EXPECT_EQ(after, 0);
    EXPECT_EQ(framesUntil([&] { return after > 0; }), c.frame);
    frames(1);
    EXPECT_EQ(w().routineCount(), 0u) << "a finished routine is dropped";
}

INSTANTIATE_TEST_SUITE_P(Waits, RoutineWaitTest,
                         ::testing::Values(WaitCase{0, 1}, WaitCase{0.01f, 1}, WaitCase{0.05f, 3},
                                           WaitCase{0.1f, 6}, WaitCase{1.0f, 60}));

TEST_F(SchedulerTest, ARoutineNeverGoesOnInTheFrameInWhichItWaited) {
    int before = 0, after = 0;
    int seenInFrame = -1;
    a->whenUpdate = [&](Probe& p) {
        // p.updates serves as the frame number: the routine starts and waits in frame 2. Even a
        // zero wait may not end there, so frame 3 is the first in which `after` may be seen
        // raised.
        if (p.updates == 2) p.startRoutine(waitOnce(0, &before, &after));
    };
    a->whenAfter = [&](Probe& p) {
        if (after > 0 && seenInFrame < 0) seenInFrame = p.updates;
    };
    frames(4);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(seenInFrame, 3);
}

TEST_F(SchedulerTest, NextFrameAndWaitUntil) {
    bool open = false;
    int steps = 0;
    // The lambda captures nothing and takes pointers: parameters are copied into the coroutine,
    // while captures stay in the lambda object, which would then have to outlive the routine.
    auto routine = [](int* steps, bool* open) -> ty::Routine {
        co_await ty::nextFrame();
        ++*steps;
        co_await ty::waitUntil([open] { return *open; });
        ++*steps;
        co_await ty::waitUntil([] { return true; });  // already true: no wait
        ++*steps;
    };
    a->startRoutine(routine(&steps, &open));
    EXPECT_EQ(steps, 0);
    frames(1);
    EXPECT_EQ(steps, 1);
    frames(5);
    EXPECT_EQ(steps, 1);
    open = true;
    frames(1);
    // Opening the gate passes two steps in one frame: the first waitUntil ends, and the second
    // finds its condition true and does not suspend.
    EXPECT_EQ(steps, 3);
}

TEST_F(SchedulerTest, TwoRoutinesRunSideBySide) {
    a->startRoutine(tick("fast", 0.1f, 3));
    a->startRoutine(tick("slow", 0.25f, 2));
    frames(60);
    // fast ticks at 0.1, 0.2 and 0.3 s, slow at 0.25 and 0.5 s, so slow's first tick falls between
    // fast's second and third.
    EXPECT_EQ(notes(),
              (Lines{"fast:tick", "fast:tick", "slow:tick", "fast:tick", "fast:done", "slow:tick", "slow:done"}));
    EXPECT_EQ(w().routineCount(), 0u);
}

TEST_F(SchedulerTest, StopRoutineStopsOnlyThatOne) {
    uint64_t fast = a->startRoutine(tick("fast", 0.1f, 10));
    uint64_t slow = a->startRoutine(tick("slow", 0.1f, 3));
    EXPECT_NE(fast, slow);
    frames(7);  // one tick each
    a->stopRoutine(fast);
    b->stopRoutine(slow);  // not b's: nothing happens
    frames(60);
    // One tick each came before the stop, so slow still has two of its three to go, then done.
    EXPECT_EQ(notes(), (Lines{"fast:tick", "slow:tick", "slow:tick", "slow:tick", "slow:done"}));
    a->stopRoutine(12345);  // unknown id: nothing happens
}

TEST_F(SchedulerTest, RoutinesStopWhenTheirEntityIsDeactivatedOrDestroyed) {
    // A hundred ticks take 10 s, far beyond the frames run here, so only a stop can end these
    // routines.
    a->startRoutine(tick("A", 0.1f, 100));
    probe("/A/Child")->startRoutine(tick("C", 0.1f, 100));
    b->startRoutine(tick("B", 0.1f, 100));
    frames(6);
    EXPECT_EQ(notes(), (Lines{"A:tick", "C:tick", "B:tick"}));
    Trace::clear();
    at("/A")->setActive(false);  // the child's routine goes too
    ty::destroy(at("/B"));
    frames(30);
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(w().routineCount(), 0u);
    // A routine cannot start on an inactive behaviour.
    int before = 0, after = 0;
    // Refused outright: the id is 0 and the body does not even run to its first wait, as it would
    // on an active behaviour.
    EXPECT_EQ(a->startRoutine(waitOnce(0.1f, &before, &after)), 0u);
    EXPECT_EQ(before, 0);
}

TEST_F(SchedulerTest, StopAllRoutinesAndDisablingTheBehaviourStopThem) {
    a->startRoutine(tick("A1", 0.1f, 100));
    a->startRoutine(tick("A2", 0.1f, 100));
    b->startRoutine(tick("B", 0.1f, 100));
    // Both stops come before the first frame, so no tick is due yet; the 30 frames would otherwise
    // bring several from each routine. b's entity stays active: disabling the behaviour alone is
    // enough.
    a->stopAllRoutines();
    b->setEnabled(false);
    frames(30);
    EXPECT_TRUE(notes().empty());
}

// Routines that act on their own entity while they run.
ty::Routine hideSelfThenWait(Probe* self, int* afterHide, int* never) {
    co_await ty::wait(0.05f);
    self->entity().setActive(false);
    ++*afterHide;  // the rest up to the next wait still runs
    co_await ty::wait(0.05f);
    ++*never;
}

// After the destroy it touches only the test's counter and no longer `self`, since the behaviour
// goes with its entity.
ty::Routine destroySelfThenWait(Probe* self, int* afterDestroy, int* never) {
    co_await ty::nextFrame();
    ty::destroy(&self->entity());
    ++*afterDestroy;
    co_await ty::nextFrame();
    ++*never;
}

// Takes a pointer to the id because the id is known only once startRoutine has returned. The first
// nextFrame is needed: it lets the test store the id before it is read here.
ty::Routine stopSelfThenWait(Probe* self, uint64_t* id, int* never) {
    co_await ty::nextFrame();
    self->stopRoutine(*id);
    co_await ty::nextFrame();
    ++*never;
}

// Has no wait, so it runs from start to end inside the startRoutine call. The co_return is what
// makes it a coroutine.
ty::Routine hideSelfAndFinish(Probe* self, int* done) {
    self->entity().setActive(false);
    ++*done;
    co_return;
}

// Starts a second routine on the same behaviour while this one is running. The inner one
// deactivates their entity, which stops this routine too, but only at its next wait.
ty::Routine startInner(Probe* self, int* done, int* afterInner) {
    co_await ty::nextFrame();
    self->startRoutine(hideSelfAndFinish(self, done));
    ++*afterInner;  // runs on: the inner one was started from here
    co_await ty::nextFrame();
    ++*afterInner;
}

TEST_F(SchedulerTest, ARoutineThatDeactivatesItsOwnEntityStopsAtItsNextWait) {
    int afterHide = 0, never = 0;
    a->startRoutine(hideSelfThenWait(a, &afterHide, &never));
    frames(3);
    EXPECT_EQ(afterHide, 1);
    EXPECT_FALSE(at("/A")->activeSelf());
    EXPECT_EQ(a->disables, 1);
    // Activating the entity again must not bring the stopped routine back.
    at("/A")->setActive(true);
    frames(30);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(w().routineCount(), 0u);
}

TEST_F(SchedulerTest, ARoutineThatDestroysItsOwnEntityEndsWithIt) {
    int afterDestroy = 0, never = 0;
    ty::EntityRef e = at("/A");
    a->startRoutine(destroySelfThenWait(a, &afterDestroy, &never));
    frames(1);
    EXPECT_EQ(afterDestroy, 1);
    EXPECT_FALSE(e);
    frames(10);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(w().routineCount(), 0u);
}

TEST_F(SchedulerTest, ARoutineThatStopsItselfEndsAtItsNextWait) {
    uint64_t id = 0;
    int never = 0;
    id = a->startRoutine(stopSelfThenWait(a, &id, &never));
    frames(10);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(w().routineCount(), 0u);
}

TEST_F(SchedulerTest, ARoutineStartedFromARoutineMayDeactivateTheirEntity) {
    int done = 0, afterInner = 0;
    a->startRoutine(startInner(a, &done, &afterInner));
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(afterInner, 1);
    EXPECT_FALSE(at("/A")->activeSelf());
    at("/A")->setActive(true);
    frames(5);
    EXPECT_EQ(afterInner, 1) << "the outer routine stopped at its wait";
    EXPECT_EQ(w().routineCount(), 0u);
}

// Waits first, so that the exception comes up while the world resumes the routine in a frame, not
// inside startRoutine.
ty::Routine throwAfterAWait() {
    co_await ty::nextFrame();
    throw std::runtime_error("boom");
}

TEST_F(SchedulerTest, AnExceptionInARoutineIsLoggedAndEndsIt) {
    a->startRoutine(throwAfterAWait());
    frames(3);
    EXPECT_FALSE(loggedErrors().empty());
    EXPECT_EQ(w().routineCount(), 0u);
    // All three frames ran their update, so the exception did not cut a frame short.
    EXPECT_EQ(a->updates, 3);
}

// ---- static events ------------------------------------------------------------------

// A listener with two handlers and a hook that runs inside the first.
class Listener : public ty::Behaviour {
public:
    std::string name;
    int heard = 0, heard2 = 0;
    // Runs inside Hear, so a test can add or remove handlers while the event is being raised. May
    // be left empty.
    std::function<void()> inHear;
    void Hear() {
        ++heard;
        Trace::note(name, "Hear");
        if (inHear) inHear();
    }
    void Hear2() {
        ++heard2;
        Trace::note(name, "Hear2");
    }
};

// Global because a free function has no object to count on; a test that uses it sets it to 0
// first.
int freeHandlerCalls = 0;
void freeHandler() { ++freeHandlerCalls; }

// Raises an event on listeners made in code, without a scene file. The event is a member, so each
// test gets a new one, and TearDown clears it before the engine is taken down.
class StaticEventTest : public EngineTest {
protected:
    ty::StaticEvent ev;
    Listener* make(const std::string& name) {
        auto* l = w().createEntity(name)->addComponent<Listener>();
        l->name = name;
        return l;
    }
    void TearDown() override {
        ev.clear();
        EngineTest::TearDown();
    }
};

TEST_F(StaticEventTest, RaisingWithNoHandlerDoesNothing) {
    ev.raise();
    ev();
    EXPECT_EQ(ev.handlerCount(), 0u);
    EXPECT_TRUE(ty::log::take().empty());
}

TEST_F(StaticEventTest, AddAndRemoveByObjectAndMethod) {
    Listener* x = make("X");
    Listener* y = make("Y");
    // A handler is the pair of object and method, and handlers run in the order added, across
    // objects.
    ev.add(x, &Listener::Hear);
    ev.add(y, &Listener::Hear);
    ev.add(x, &Listener::Hear2);
    ev.raise();
    EXPECT_EQ(Trace::lines(), (Lines{"X:Hear", "Y:Hear", "X:Hear2"}));
    Trace::clear();
    ev.remove(x, &Listener::Hear);  // not x's other handler, not y's Hear
    ev.raise();
    EXPECT_EQ(Trace::lines(), (Lines{"Y:Hear", "X:Hear2"}));
    Trace::clear();
    ev.remove(x, &Listener::Hear);   // no longer there: nothing happens
    ev.remove(make("Z"), &Listener::Hear);
    EXPECT_EQ(ev.handlerCount(), 2u);
    ev.remove(y, &Listener::Hear);
    ev.remove(x, &Listener::Hear2);
    ev.raise();
    EXPECT_TRUE(Trace::lines().empty());
}

TEST_F(StaticEventTest, FreeFunctionHandlers) {
    freeHandlerCalls = 0;
    ev.add(&freeHandler);
    ev.raise();
    ev.remove(&freeHandler);
    ev.raise();
    EXPECT_EQ(freeHandlerCalls, 1);
}

TEST_F(StaticEventTest, TheSameHandlerAddedTwiceRunsTwiceAndRemoveTakesOne) {
    Listener* x = make("X");
    ev.add(x, &Listener::Hear);
    ev.add(x, &Listener::Hear);
    ev.raise();
    EXPECT_EQ(x->heard, 2);
    ev.remove(x, &Listener::Hear);
    ev.raise();
    EXPECT_EQ(x->heard, 3);
    ev.remove(x, &Listener::Hear);
    ev.raise();
    EXPECT_EQ(x->heard, 3);
}

TEST_F(StaticEventTest, AHandlerRemovedDuringRaiseByAnEarlierOneIsNotCalled) {
    Listener* x = make("X");
    Listener* y = make("Y");
    Listener* z = make("Z");
    ev.add(x, &Listener::Hear);
    ev.add(y, &Listener::Hear);
    ev.add(z, &Listener::Hear);
    // x runs first and takes out y before y's turn. z must still be reached, so a removal must not
    // make the raise skip the entry after it.
    x->inHear = [&] { ev.remove(y, &Listener::Hear); };
    ev.raise();
    EXPECT_EQ(Trace::lines(), (Lines{"X:Hear", "Z:Hear"}));
    // Removing itself, or every handler, from inside is safe too.
    Trace::clear();
    z->inHear = [&] { ev.remove(z, &Listener::Hear); };
    // x is still first, so its clear takes z out before z's turn: one line, and no handlers left.
    x->inHear = [&] { ev.clear(); };
    ev.raise();
    EXPECT_EQ(Trace::lines(), (Lines{"X:Hear"}));
    EXPECT_EQ(ev.handlerCount(), 0u);
}

TEST_F(StaticEventTest, AHandlerAddedDuringRaiseRunsFromTheNextRaise) {
    Listener* x = make("X");
    Listener* y = make("Y");
    ev.add(x, &Listener::Hear);
    x->inHear = [&] {
        // The guard adds y once; without it the second raise would add y again.
        if (x->heard == 1) ev.add(y, &Listener::Hear);
    };
    ev.raise();
    EXPECT_EQ(y->heard, 0);
    ev.raise();
    EXPECT_EQ(y->heard, 1);
}

TEST_F(StaticEventTest, AHandlerWhoseBehaviourWasDestroyedIsSkipped) {
    Listener* x = make("X");
    Listener* y = make("Y");
    ev.add(x, &Listener::Hear);
    ev.add(y, &Listener::Hear);
    // No remove is called for x, so the event must find out by itself that the behaviour has gone.
    ty::destroy(&x->entity());
    frames(1);  // gone now
    ev.raise();
    EXPECT_EQ(Trace::lines(), (Lines{"Y:Hear"}));
    // A new listener in the freed slot does not answer for the old one.
    for (int i = 0; i < 8; ++i) make("N" + std::to_string(i));
    Trace::clear();
    ev.raise();
    EXPECT_EQ(Trace::lines(), (Lines{"Y:Hear"}));
}

TEST_F(StaticEventTest, HandlersOfAnOldSceneAreSkippedAfterALoad) {
    static ty::StaticEvent classEvent;  // lives for the whole run, like a class's event
    ASSERT_TRUE(load("entity A { Probe { label: \"A\" } }"));
    cat.addScene("Next", "entity N { Probe { label: \"N\" } }");
    // Not removed before the load, so raising in the next scene must pass over it and reach only
    // N's handler.
    classEvent.add(probe("/A"), &Probe::Fire);
    ASSERT_TRUE(w().loadScene("Next"));
    frames(1);
    classEvent.add(probe("/N"), &Probe::Fire);
    classEvent.raise();
    EXPECT_EQ(Trace::of("Fire"), (Lines{"N:Fire"}));
    // TearDown clears only `ev`, and this static outlives the test, so it is cleared by hand.
    classEvent.clear();
}

}  // namespace
