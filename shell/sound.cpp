#include "shell/sound.h"

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"

namespace truckyard {

ty::Handle<SoundManager> SoundManager::instance;

void SoundManager::onCreate() {
    applySoundSetting();
    // The first service of a scene keeps the slot; a second one removes
    // itself. A service of a scene that is gone reads as none.
    if (!instance) {
        instance = this;
        return;
    }
    ty::destroy(&entity());
}

void SoundManager::PlayFx(FxTypes fxType) {
    const ty::AssetRef* clips[] = {&buttonPress, &gameOverFx, &gameWinFx,    &placePart,    &motorFx,     &signalFx,
                                   &coinFx,      &boxFx,      &oilFx,        &carbreakFx,   &truckcrashFX, &cubefinishFX,
                                   &cubecolorFX, &bombacubeFX, &correctFX,   &wrondFX};
    int i = static_cast<int>(fxType);
    if (i < 0 || i > 15) return;
    ty::audio::AudioSource* source = fxSource.get();
    if (!source || !*clips[i]) return;
    source->playOneShot(*clips[i]);
}

void SoundManager::play(FxTypes fxType) {
    if (SoundManager* s = instance.get()) s->PlayFx(fxType);
}

// ---- sound on and off ---------------------------------------------------------

namespace {
const std::string kSoundOnKey = "SoundOn";
}  // namespace

bool soundOn() {
    ty::PreferenceStore& p = ty::preferences();
    return p.getInt(kSoundOnKey) != 0 || !p.all().count(kSoundOnKey);
}

void setSoundOn(bool on) {
    ty::preferences().setInt(kSoundOnKey, on ? 1 : 0);
    applySoundSetting();
}

void applySoundSetting() { ty::audio::setMuted(!soundOn()); }

void MusicPlayer::onStart() { callLater("StartMusic", startDelay); }

void MusicPlayer::StartMusic() {
    ty::audio::AudioSource* s = source.get();
    if (!s || !music) {
        ty::log::warning("MusicPlayer on '" + entity().path() + "': no source or no music");
        return;
    }
    // In the bank from its first play; its samples are made when an output
    // that plays them starts it, and again after another scene let them go.
    ty::audio::addMusic(music.name);
    s->setClip(music);
    s->setLoop(true);
    s->play();
    // The loops of scenes before are not kept: only the one playing now.
    ty::audio::releaseSilentMusic();
}

void SoundToggle::Toggle() {
    setSoundOn(!soundOn());
    // Heard only when it turns sound on: a click that says "on".
    SoundManager::play(FxTypes::BUTTONPRESS);
    show();
}

void SoundToggle::show() {
    if (ty::Text* t = label.get()) t->text = soundOn() ? "Sound on" : "Sound off";
}

void registerSoundTypes(ty::Registry& r) {
    r.addEnum<FxTypes>("FxTypes", {{"BUTTONPRESS", 0}, {"GAMEOVER", 1},   {"GAMEWIN", 2},     {"PLACEPART", 3},
                                   {"MOTOR", 4},       {"SIGNAL", 5},     {"COIN", 6},        {"BOX", 7},
                                   {"OIL", 8},         {"CARBREAK", 9},   {"TRUCKCRASH", 10}, {"CUBEFINISH", 11},
                                   {"CUBECOLOR", 12},  {"BOMBACUBE", 13}, {"CORRECT", 14},    {"WROND", 15}});
    r.add<SoundManager>("SoundManager")
        .property<ty::Handle<SoundManager>>(
            "instance", [](const SoundManager&) { return SoundManager::instance; }, nullptr)
        .field("fxSource", &SoundManager::fxSource)
        .field("buttonPress", &SoundManager::buttonPress)
        .field("gameOverFx", &SoundManager::gameOverFx)
        .field("gameWinFx", &SoundManager::gameWinFx)
        .field("placePart", &SoundManager::placePart)
        .field("motorFx", &SoundManager::motorFx)
        .field("signalFx", &SoundManager::signalFx)
        .field("coinFx", &SoundManager::coinFx)
        .field("boxFx", &SoundManager::boxFx)
        .field("oilFx", &SoundManager::oilFx)
        .field("carbreakFx", &SoundManager::carbreakFx)
        .field("truckcrashFX", &SoundManager::truckcrashFX)
        .field("cubefinishFX", &SoundManager::cubefinishFX)
        .field("cubecolorFX", &SoundManager::cubecolorFX)
        .field("bombacubeFX", &SoundManager::bombacubeFX)
        .field("correctFX", &SoundManager::correctFX)
        .field("wrondFX", &SoundManager::wrondFX)
        .method("PlayFx", &SoundManager::PlayFx);
    r.add<MusicPlayer>("MusicPlayer")
        .field("source", &MusicPlayer::source)
        .field("music", &MusicPlayer::music)
        .field("startDelay", &MusicPlayer::startDelay)
        .method("StartMusic", &MusicPlayer::StartMusic);
    r.add<SoundToggle>("SoundToggle").field("label", &SoundToggle::label).method("Toggle", &SoundToggle::Toggle);
    r.add<SoundButton>("SoundButton").method("MotorPlay", &SoundButton::MotorPlay).method("SignalPlay", &SoundButton::SignalPlay);
}

}  // namespace truckyard
