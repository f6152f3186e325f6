#pragma once
// The behaviour the scene benchmarks fill their scenes with: two fields from
// the file and a little work every frame, about what a prop or a coin does.
#include <string>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"

namespace bench {

class BenchSpinner : public ty::Behaviour {
public:
    // Counters over every spinner, so a benchmark can check that the engine
    // really ran what it timed.
    static inline long created = 0;
    static inline long enabled = 0;
    static inline long updates = 0;

    float speed = 90;  // degrees a second
    std::string label;
    float angle = 0;
    int turns = 0;

    void onCreate() override { ++created; }
    void onEnable() override { ++enabled; }
    void onUpdate() override {
        angle += speed * ty::time::deltaTime();
        if (angle >= 360) {
            angle -= 360;
            ++turns;
        }
        ++updates;
    }
};

inline void registerBenchTypes(ty::Registry& r) {
    r.add<BenchSpinner>("BenchSpinner")
        .field("speed", &BenchSpinner::speed)
        .field("label", &BenchSpinner::label)
        .field("angle", &BenchSpinner::angle)
        .field("turns", &BenchSpinner::turns);
}

}  // namespace bench
