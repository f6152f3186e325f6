#pragma once
// The sound service: one per scene, reached through its class-level slot.
// Gameplay code names an effect by FxTypes and never handles clips itself.
#include <cstdint>

#include "platform/audio/audio_source.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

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

// Sound on or off for the whole game (effects and music), as a parent sets
// it on the hub; kept under the key "SoundOn" (1 on, 0 off; never set: on).
bool soundOn();
void setSoundOn(bool on);
// Mutes or unmutes the game's output as the key says (the volume the
// settings give stays as it is); every scene's sound service calls it.
void applySoundSetting();

// The scene's music: its loop played on `source`, round and round, shortly
// after the scene starts. The scene names the loop (one of the clip bank's
// MUSIC_*); a loop is made the first time it plays, once the scene's first
// frames are on screen.
class MusicPlayer : public ty::Behaviour {
public:
    // ---- set by the scene ----
    ty::Handle<ty::audio::AudioSource> source;  // quiet and looping, playOnAwake off
    ty::AssetRef music;
    float startDelay = 0.3f;  // seconds: the first frames go out before the loop is made

    void onStart() override;
    void StartMusic();
};

// The hub's sound button: flips sound on and off and says which it is.
class SoundToggle : public ty::Behaviour {
public:
    // ---- set by the scene ----
    ty::Handle<ty::Text> label;  // reads "Sound on" or "Sound off"

    void onStart() override { show(); }
    void Toggle();

private:
    void show();
};

void registerSoundTypes(ty::Registry& r);

}  // namespace truckyard
