#pragma once
// The sound service: one per scene, reached through its class-level slot.
// Gameplay code names an effect by FxTypes and never handles clips itself.
#include <cstdint>

#include "platform/audio/audio_source.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

enum class FxTypes : int32_t {
    BUTTONPRESS = 0,
    GAMEOVER = 1,
    GAMEWIN = 2,
    PLACEPART = 3,
    MOTOR = 4,
    SIGNAL = 5,
    COIN = 6,
    BOX = 7,
    OIL = 8,
    CARBREAK = 9,
    TRUCKCRASH = 10,
    CUBEFINISH = 11,
    CUBECOLOR = 12,
    BOMBACUBE = 13,
    CORRECT = 14,
    WROND = 15,
};

class SoundManager : public ty::Behaviour {
public:
    // The live service of the running scene, or none.
    static ty::Handle<SoundManager> instance;

    ty::Handle<ty::audio::AudioSource> fxSource;
    ty::AssetRef buttonPress, gameOverFx, gameWinFx, placePart, motorFx, signalFx, coinFx, boxFx, oilFx, carbreakFx,
        truckcrashFX, cubefinishFX, cubecolorFX, bombacubeFX, correctFX, wrondFX;

    void onCreate() override;
    // Plays the effect's clip once on fxSource, over whatever plays already.
    // A value outside 0 to 15 plays nothing.
    void PlayFx(FxTypes fxType);

    // The usual call: through the slot; silent when the scene has no service.
    static void play(FxTypes fxType);
};

// Button actions that sound the garage truck.
class SoundButton : public ty::Behaviour {
public:
    void MotorPlay() { SoundManager::play(FxTypes::MOTOR); }
    void SignalPlay() { SoundManager::play(FxTypes::SIGNAL); }
};

void registerSoundTypes(ty::Registry& r);

}  // namespace truckyard
