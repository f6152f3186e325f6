#pragma once
// A sound emitter on an entity: its own clip (play, pause, stop, looping,
// pitch that may change while it plays) and any number of overlapping
// one-shots on top.
//
//   entity Sound {
//     AudioSource { clip: asset("ENGINE"), loop: true, playOnAwake: true, volume: 0.6 }
//   }
//   source->setPitch(1.4f);                 // the engine revs up at once
//   source->playOneShot("COIN");            // overlaps, leaves the engine alone
//
// Clips are named by the clip bank (clip_bank.h). Sounds are 2D: where the
// entity stands does not matter. Every sound that starts is written to the
// journal channel "sounds" under its clip's name (a music loop: "music"),
// with or without a device.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace ty::audio {
namespace detail {
// The source's voice for its own clip; serial 0 is none.
struct VoiceRef {
    int index = -1;
    uint64_t serial = 0;
};
}  // namespace detail

class AudioSource final : public Component {
public:
    // ---- settings (reflected fields of the same names) ---------------------
    const AssetRef& clip() const { return clip_; }
    // A different clip stops the source's own sound; one-shots play on.
    void setClip(const AssetRef& clip);
    float volume() const { return volume_; }
    // 0 to 1 (clamped); applies at once, also to one-shots still sounding.
    void setVolume(float volume);
    float pitch() const { return pitch_; }
    // Playback rate: 2 plays twice as fast and an octave up; 0 to 8
    // (clamped). Applies at once to the own clip and to one-shots started
    // afterwards; one-shots already sounding keep the pitch they began with.
    void setPitch(float pitch);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    // Plays the clip when the source is enabled (at scene load, on
    // activation).
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool on) { playOnAwake_ = on; }
    // Silences the source and its one-shots without stopping them.
    bool mute() const { return mute_; }
    void setMute(bool mute);

    // ---- playback ----------------------------------------------------------
    // Plays the own clip from its start (restarting it when it plays).
    void play();
    void stop();
    // Holds the own clip where it is; unPause() goes on from there, play()
    // starts over.
    void pause();
    void unPause();
    // The own clip is sounding (not paused, not finished).
    bool isPlaying() const;
    bool isPaused() const;

    // Plays a clip once, on top of everything already playing: it starts at
    // once, stops nothing and leaves clip() alone. Its volume is volume() ×
    // volumeScale; it plays out even when the source is destroyed meanwhile.
    // An unknown or empty clip plays nothing (a warning in the log, once per
    // source and name).
    void playOneShot(const AssetRef& clip, float volumeScale = 1);
    void playOneShot(const std::string& clipName, float volumeScale = 1);
    // The reflected form of playOneShot (the driver's and buttons'
    // "playOneShot" with the clip's name).
    void playOneShotByName(std::string clipName) { playOneShot(clipName, 1); }

    // ---- lifecycle ---------------------------------------------------------
    ~AudioSource() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void registerType(Registry& registry);

private:
    bool canPlay(const char* what);
    // The bank index of a clip; -1 (and a warning) when there is none.
    int findClip(const std::string& name);
    void applyToVoices();

    AssetRef clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool mute_ = false;

    bool awake_ = false;          // between onEnable and onDisable
    bool warnedAsleep_ = false;   // said once that a disabled source cannot play
    std::vector<std::string> warnedClips_;  // unknown clip names already said
    detail::VoiceRef voice_;
};

}  // namespace ty::audio
