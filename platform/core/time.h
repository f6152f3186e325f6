#pragma once
// Game time. Inside a physics step the frame time reads as the step's time.
// Time since start counts from the game's start, not the scene's.
#include <cstdint>

namespace ty::time {

float deltaTime();          // this frame's time, or the physics step inside a step
float fixedDeltaTime();     // the physics step (0.02 s by default)
void setFixedDeltaTime(float step);
float unscaledDeltaTime();
float timeScale();
void setTimeScale(float scale);
double sinceStart();        // game time since start (the fixed time inside a step)
double realtimeSinceStart();
int64_t frameCount();
bool inPhysicsStep();

// Engine side: the frame loop moves time on.
namespace engine {
void beginFrame(float unscaledDt);
void beginPhysicsStep(double stepTime);
void endPhysicsStep();
double frameTime();         // sinceStart() outside a step
void reset();               // for tests: back to zero
}  // namespace engine

}  // namespace ty::time
