// Particle effects, simulated headless: bursts, lifetimes, looping, rate,
// gravity, stopping, restarting on re-enable, and what happens at the end;
// and that particles read late are where particles read every frame are.
#include <gtest/gtest.h>

#include "platform/render/particles.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using namespace ty;

// Each test loads a small scene text holding particle effects, moves time forward and checks
// particle counts, positions or state. Time moves in one of two ways: frames() runs whole engine
// frames, so switching entities on and off and stop actions take part, while simulate() steps one
// system by an exact number of seconds. Scene text names components by type, so the render types
// are registered before a test body loads anything.
class RenderParticlesTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        render::registerTypes(Registry::instance());
    }
    // Pastes the fields unchanged into a ParticleSystem on an entity five units up, and gives back
    // that component. It uses EXPECT because gtest's ASSERT macros need a function returning void,
    // so after a failed load it carries on and returns null if the entity is not there.
    ParticleSystem* effect(const std::string& fields, const std::string& name = "Fx") {
        std::string err;
        EXPECT_TRUE(load("entity " + name + " { position: (0, 5, 0)  ParticleSystem { " + fields + " } }", &err)) << err;
        Entity* e = at("/" + name);
        return e ? e->getComponent<ParticleSystem>() : nullptr;
    }
};

TEST_F(RenderParticlesTest, BurstsEmitTheirCountsAtTheirTimes) {
    // Counts follow from frames ending at about 0.0167, 0.0333 and 0.05 s. A burst at 0.02 s
    // therefore shows from the second frame on, and a start delay of 0.02 s gives 0, then 9. A
    // rate of 100 per second has earned 1.67 particles after one frame and 3.33 after two, and
    // only whole ones count: 1, then 3. The long lifetimes keep deaths out of the sums.
    struct Case {
        const char* fields;
        std::vector<int> countsAfterFrames;  // after 1, 2, ... frames of 1/60 s
    } cases[] = {
        {"bursts: [{ time: 0, minCount: 30, maxCount: 30 }], startLifetime: 5", {30, 30, 30}},
        {"bursts: [{ time: 0, minCount: 10, maxCount: 10 }, { time: 0.02, minCount: 5, maxCount: 5 }], startLifetime: 5", {10, 15, 15}},
        {"bursts: [{ time: 0, minCount: 4, maxCount: 4, cycles: 3, interval: 0.0166667 }], startLifetime: 5", {4, 8, 12, 12}},
        {"bursts: [{ time: 0, minCount: 50, maxCount: 50 }], maxParticles: 20, startLifetime: 5", {20, 20}},
        {"bursts: [{ time: 0, minCount: 9, maxCount: 9 }], startDelay: 0.02, startLifetime: 5", {0, 9, 9}},
        {"bursts: [{ time: 0, minCount: 9, maxCount: 9 }], playOnAwake: false", {0, 0}},
        {"rateOverTime: 100, duration: 5, startLifetime: 5", {1, 3}},
    };
    // Numbering gives each case an entity name of its own, so at() finds the effect just loaded.
    int n = 0;
    for (const Case& c : cases) {
        ParticleSystem* ps = effect(c.fields, "Fx" + std::to_string(n++));
        ASSERT_NE(ps, nullptr) << c.fields;
        for (size_t f = 0; f < c.countsAfterFrames.size(); ++f) {
            frames(1);
            EXPECT_EQ(ps->particleCount(), c.countsAfterFrames[f]) << c.fields << " after frame " << f + 1;
        }
    }
}

TEST_F(RenderParticlesTest, RandomCountsStayInTheirRangeAndRepeatWithTheSeed) {
    std::vector<int> first;
    for (int run = 0; run < 2; ++run) {
        ParticleSystem* ps = effect("bursts: [{ time: 0, minCount: 10, maxCount: 20 }], startLifetime: 5, seed: 42");
        std::vector<int> counts;
        for (int i = 0; i < 20; ++i) {
            // Restarting has to clear the old particles as well as rewind the clock. They live 5
            // s, so leftovers from earlier rounds would soon push the count past 20.
            ps->restart();
            ps->simulate(0.01f);
            EXPECT_GE(ps->particleCount(), 10);
            EXPECT_LE(ps->particleCount(), 20);
            counts.push_back(ps->particleCount());
        }
        // The second run builds the effect anew with the same seed, and its twenty counts must
        // match the first run's in order.
        if (run == 0) first = counts;
        else EXPECT_EQ(counts, first);
    }
}

// The clock reads 0.1, 0.45, 0.55 and then 1.55 s. At 0.45 the particles are dead but the cycle
// still runs, so an empty system may still be playing; it stops only once the cycle is over too.
TEST_F(RenderParticlesTest, ParticlesLiveTheirLifetimeThenTheSystemStops) {
    ParticleSystem* ps = effect("duration: 0.5, startLifetime: 0.3, bursts: [{ time: 0, minCount: 8, maxCount: 8 }]");
    ps->simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 8);
    EXPECT_TRUE(ps->isPlaying());
    ps->simulate(0.35f);
    EXPECT_EQ(ps->particleCount(), 0) << "0.35 s is past the 0.3 s lifetime";
    EXPECT_TRUE(ps->isPlaying()) << "the 0.5 s cycle is not over";
    ps->simulate(0.1f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    ps->simulate(1);
    EXPECT_EQ(ps->particleCount(), 0) << "a finished burst does not fire again";
}

TEST_F(RenderParticlesTest, LoopingFiresItsBurstsEveryCycle) {
    // With cycles of 0.25 s the burst is due at 0.1, 0.35 and 0.6 s. The 10 s lifetime lets
    // nothing die, so the count is the total fired so far.
    ParticleSystem* ps = effect("looping: true, duration: 0.25, startLifetime: 10, bursts: [{ time: 0.1, minCount: 3, maxCount: 3 }]");
    ps->simulate(0.05f);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 3);
    // This step goes from 0.15 to 0.65 s and crosses two cycle ends, so both bursts on the way
    // must fire: 3 + 6 = 9.
    ps->simulate(0.5f);  // two more cycles pass in one step
    EXPECT_EQ(ps->particleCount(), 9);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(RenderParticlesTest, MotionFollowsSpeedGravityAndTheEntity) {
    ParticleSystem* ps = effect("shape: Point, startSpeed: 0, gravityModifier: 1, startLifetime: 10, "
                                "bursts: [{ time: 0, minCount: 1, maxCount: 1 }]");
    // A tiny first step fires the burst at time 0 while leaving gravity almost no time to act.
    ps->simulate(0.001f);
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_EQ(ps->particles()[0].position, Vector3(0, 5, 0)) << "born where the entity stands (world space)";
    // The exact fall in one second is 4.905, leaving y at 0.095. The tolerance of 0.1 leaves room
    // for the error of adding up a hundred short steps.
    for (int i = 0; i < 100; ++i) ps->simulate(0.01f);
    Vector3 p = ps->particles()[0].position;
    EXPECT_NEAR(p.y, 5 - 0.5 * 9.81, 0.1) << "one second of falling";
    EXPECT_NEAR(p.x, 0, 1e-4);

    ParticleSystem* cone = effect("shape: Cone, angle: 10, startSpeed: 4, startLifetime: 10, "
                                  "bursts: [{ time: 0, minCount: 50, maxCount: 50 }]", "Cone");
    cone->simulate(0.25f);
    for (const Particle& q : cone->particles()) {
        // A particle leaning the full 10 degrees from straight up still rises at 4 * cos(10) =
        // 3.94. The bound uses 10.5 degrees, about 3.93, to allow for rounding.
        EXPECT_GT(q.velocity.y, 4 * std::cos(10.5f * mathf::kDeg2Rad)) << "the cone opens upwards";
        EXPECT_NEAR(q.velocity.magnitude(), 4, 1e-3);
    }
}

// Particles move only when read. Two twins (same seed and settings) live the
// same frames while their entities move and turn, settings change under
// them and particles are emitted by hand between frames; one is read every
// frame, the other only now and then. They must agree float for float at
// every read and in every count.
TEST_F(RenderParticlesTest, ParticlesReadLateAreWhereParticlesReadEveryFrameAre) {
    // The three settings cover different ways to fall out of step: random ranges with drag and
    // gravity, local space with a particle cap, and an effect that ends and disables its own
    // entity.
    const char* cases[] = {
        ("looping: true, duration: 0.5, rateOverTime: 40, startLifetime: (0.2, 0.6), startSpeed: (1, 4), "
         "startSize: (0.1, 0.5), gravityModifier: 1, drag: 0.5, shape: Hemisphere, seed: 7, "
         "bursts: [{ time: 0.1, minCount: 5, maxCount: 15, cycles: 2, interval: 0.15 }]"),
        ("looping: true, duration: 0.3, startLifetime: (0.05, 1.5), startSpeed: 3, shape: Cone, angle: 30, "
         "simulationSpace: Local, gravityModifier: 0.5, seed: 11, maxParticles: 60, "
         "bursts: [{ time: 0, minCount: 20, maxCount: 40 }]"),
        ("duration: 0.2, startLifetime: 0.25, shape: Sphere, seed: 3, stopAction: Disable, "
         "bursts: [{ time: 0, minCount: 10, maxCount: 10 }]"),
    };
    auto same = [](const std::vector<Particle>& a, const std::vector<Particle>& b) {
        // Sizes are compared first because the loop uses a's length to index b as well.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i].position == b[i].position) || !(a[i].velocity == b[i].velocity) || a[i].age != b[i].age ||
                a[i].lifetime != b[i].lifetime || a[i].size != b[i].size || !(a[i].color == b[i].color))
                return false;
        return true;
    };
    int n = 0;
    for (const char* fields : cases) {
        std::string err;
        // Both entities are built from this one string, so seed and settings cannot differ between
        // them.
        const std::string system = std::string("{ position: (0, 5, 0)  ParticleSystem { ") + fields + " } }\n";
        ASSERT_TRUE(load("entity Watched " + system + "entity Hidden " + system, &err, "Twins" + std::to_string(n++))) << err;
        ParticleSystem* watched = at("/Watched")->getComponent<ParticleSystem>();
        ParticleSystem* hidden = at("/Hidden")->getComponent<ParticleSystem>();
        ASSERT_TRUE(watched && hidden) << fields;
        for (int f = 1; f <= 150; ++f) {
            // Both twins get the same changes before the frame runs; a change made to only one
            // would make them differ for a reason the test is not about.
            for (ParticleSystem* ps : {watched, hidden}) {
                Transform& t = ps->transform();
                t.setPosition(Vector3(std::sin(f * 0.1f) * 3, 5 + f * 0.01f, 0));
                t.setEulerAngles(Vector3(0, 0, f * 2.0f));
                if (f == 40) ps->startSpeed = FloatRange(6, 8);
                if (f == 70) ps->gravityModifier = -0.5f;
                if (f % 25 == 0) ps->emit(3);
            }
            frames(1);
            ASSERT_EQ(watched->particleCount(), hidden->particleCount()) << fields << " frame " << f;
            // Calling particles() here is what makes this twin the one read every frame. Without
            // it both would be read at the same frames and the test would compare nothing of
            // interest.
            EXPECT_EQ(watched->particleCount(), static_cast<int>(watched->particles().size())) << fields << " frame " << f;
            // The hidden twin is read only at frames 37, 74, 111, 148 and 150. The new start speed
            // at frame 40 and the new gravity at 70 both fall inside one unread stretch, so
            // catching up must apply each from its own frame and not to the whole stretch.
            if (f % 37 == 0 || f == 150) {
                ASSERT_TRUE(same(watched->particles(), hidden->particles())) << fields << " frame " << f;
            }
        }
        // The stop action must come at its time even for an effect whose particles nobody reads.
        EXPECT_EQ(watched->entity().activeSelf(), hidden->entity().activeSelf()) << fields;
    }
}

TEST_F(RenderParticlesTest, StoppingLetsParticlesFinishUnlessCleared) {
    ParticleSystem* ps = effect("looping: true, rateOverTime: 100, startLifetime: 1");
    // A rate of 100 for 0.1 s gives about ten particles. None is older than 0.2 s at the next
    // check, well short of the 1 s lifetime, so a changed count could only come from emission
    // going on after the stop.
    ps->simulate(0.1f);
    int alive = ps->particleCount();
    EXPECT_GT(alive, 5);
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    ps->simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), alive) << "no new ones, none old enough to die";
    ps->stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->emit(7);
    EXPECT_EQ(ps->particleCount(), 7) << "emit works while stopped";
    ps->play();
    EXPECT_TRUE(ps->isPlaying());
    // Playing after a stop starts the cycle from its beginning.
    EXPECT_EQ(ps->time(), 0);
}

TEST_F(RenderParticlesTest, SwitchingTheEntityOffAndOnRestartsWithAFullBurst) {
    // A portal's effect: its first burst is raised to 100 while it is off.
    ParticleSystem* ps = effect("duration: 1, startLifetime: 0.5, bursts: [{ time: 0, minCount: 0, maxCount: 0 }]");
    // These frames use up the empty burst at time 0, so the 100 particles seen later can only come
    // from a restart.
    frames(2);
    EXPECT_EQ(ps->particleCount(), 0);
    Entity& e = ps->entity();
    e.setActive(false);
    ps->bursts[0].minCount = ps->bursts[0].maxCount = 100;
    e.setActive(true);
    frames(1);
    EXPECT_EQ(ps->particleCount(), 100);
    e.setActive(false);
    // No frame runs in between: switching off clears the particles and stops the system at once.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RenderParticlesTest, AFinishedEffectCanDestroyOrHideItsEntity) {
    ASSERT_TRUE(load("entity Coin { ParticleSystem { duration: 0.1, startLifetime: 0.1, stopAction: Destroy,\n"
                     "                                bursts: [{ time: 0, minCount: 3, maxCount: 3 }] } }\n"
                     "entity Spark { ParticleSystem { duration: 0.1, startLifetime: 0.1, stopAction: Disable,\n"
                     "                                bursts: [{ time: 0, minCount: 3, maxCount: 3 }] } }\n"
                     "entity Fountain { ParticleSystem { duration: 0.1, startLifetime: 0.1,\n"
                     "                                bursts: [{ time: 0, minCount: 3, maxCount: 3 }] } }"));
    // Twenty frames are about 0.33 s, past the 0.1 s cycle and the last particle's 0.1 s of life,
    // so each stop action has had time to happen. Fountain sets none and merely stops.
    frames(20);
    EXPECT_EQ(at("/Coin"), nullptr);
    ASSERT_NE(at("/Spark"), nullptr);
    EXPECT_FALSE(at("/Spark")->activeSelf());
    ASSERT_NE(at("/Fountain"), nullptr);
    EXPECT_TRUE(at("/Fountain")->activeSelf());
    EXPECT_FALSE(at("/Fountain")->getComponent<ParticleSystem>()->isPlaying());
}

TEST_F(RenderParticlesTest, TheDriverReadsCountsAndCallsPlay) {
    ParticleSystem* ps = effect("playOnAwake: false, startLifetime: 5, bursts: [{ time: 0, minCount: 6, maxCount: 6 }]");
    RuntimeContext ctx;
    std::string err;
    // The effect does not play by itself, so the six particles counted below prove that the call
    // by name reached it.
    ASSERT_TRUE(invokeMethod(*ps, "Play", err)) << err;
    frames(1);
    Value v;
    ASSERT_TRUE(getField(*ps, "particleCount", v, err)) << err;
    EXPECT_EQ(v.number, 6);
    ASSERT_TRUE(getField(*ps, "isPlaying", v, err));
    EXPECT_TRUE(v.boolean);
    // A list of two numbers fills a range's min and max. The word tried further down is refused,
    // with an error that shows the expected form.
    ASSERT_TRUE(setField(*ps, "startSpeed", Value::list({Value::fromNumber(1), Value::fromNumber(3)}), ctx, err)) << err;
    EXPECT_EQ(ps->startSpeed.min, 1);
    EXPECT_EQ(ps->startSpeed.max, 3);
    EXPECT_FALSE(setField(*ps, "startSpeed", Value::fromString("fast"), ctx, err));
    EXPECT_NE(err.find("(min, max)"), std::string::npos) << err;
}

}  // namespace
