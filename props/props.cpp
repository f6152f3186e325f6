/*
 * Gathers the registration functions of the separate props into one call, so that a caller needs
 * only registerPropsTypes and a registry. A new behaviour of this group needs its header included
 * here and its register call added below, or this call will not make it known to the registry.
 */
#include "props/props.h"

#include "props/animation_controller.h"
#include "props/bounce.h"
#include "props/bullet.h"
#include "props/downhill_gem.h"
#include "props/fall_plat.h"
#include "props/fit_camera.h"
#include "props/follow_camera.h"
#include "props/kill_zone.h"
#include "props/mob.h"
#include "props/obstacles_goal.h"
#include "props/pendulum.h"
#include "props/player.h"
#include "props/potal.h"
#include "props/press_button.h"
#include "props/random_ani_start.h"
#include "props/rotators.h"
#include "props/shooter.h"
#include "props/yard_targets.h"

namespace truckyard {

void registerPropsTypes(ty::Registry& r) {
    // The obstacle course.
    registerBounceTypes(r);
    registerFallPlatTypes(r);
    registerKillZoneTypes(r);
    registerPendulumTypes(r);
    // Covers two types, Rotator and StepRotator.
    registerRotatorTypes(r);
    registerDownhillGemTypes(r);
    registerRandomAniStartTypes(r);
    registerPlayerTypes(r);
    registerObstaclesGoalTypes(r);
    // The play yard.
    registerAnimationControllerTypes(r);
    registerBulletTypes(r);
    registerMobTypes(r);
    registerPotalTypes(r);
    // Also adds the WeaponType enum, the type of Shooter's attackType field.
    registerShooterTypes(r);
    // Adds YardScore, YardTarget and YardToys together.
    registerYardTargetTypes(r);
    // Shared by both.
    registerPressButtonTypes(r);
    registerFollowCameraTypes(r);
    registerFitCameraTypes(r);
}

}  // namespace truckyard
