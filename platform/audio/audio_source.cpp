/*
 * Turns calls on an entity's sound component into requests to the one shared mixer and keeps only
 * the settings and a handle to its own clip's voice. Playing passes a gate (enabled, clip known to
 * the bank) before the mixer is asked and the journal written, so a refused request leaves no
 * journal entry. The own clip is reached through that handle, one-shots only through the
 * component's id. Enabling must come first: until then every play request is refused.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/mixer.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"

namespace ty::audio {
namespace {

detail::Mixer& mixer() { return detail::Mixer::get(); }

}  // namespace

// An empty name gives -1 without a log line. The list of warned names stops at 16, so further
// unknown names are logged at each request.
int AudioSource::findClip(const std::string& name) {
    if (name.empty()) return -1;
    const int index = clipBank().indexOf(name);
    if (index < 0 && std::find(warnedClips_.begin(), warnedClips_.end(), name) == warnedClips_.end()) {
        // A scene fault: said once per source and name, not at every request.
        if (warnedClips_.size() < 16) warnedClips_.push_back(name);
        log::warning("audio: no clip named '" + name + "' (AudioSource on " + entity().path() + ")");
    }
    return index;
}

AudioSource::~AudioSource() {
    // Made and dropped without its lifecycle (a discarded build): let go of
    // whatever it started all the same.
    mixer().stop(voice_);
    mixer().detach(id());
}

// Clips are compared by name alone, so setting the same name again leaves the sound running. A new
// clip is not started here; that takes a play().
void AudioSource::setClip(const AssetRef& clip) {
    if (clip.name == clip_.name) return;
    clip_ = clip;
    mixer().stop(voice_);
}

void AudioSource::setVolume(float volume) {
    // NaN compares false with both bounds, so clamp would pass it on; the old volume stays
    // instead.
    if (std::isnan(volume)) return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    applyToVoices();
}

void AudioSource::setPitch(float pitch) {
    if (std::isnan(pitch)) return;
    pitch_ = std::clamp(pitch, 0.0f, detail::kMaxPitch);
    mixer().update(voice_, volume_, mute_, pitch_, loop_);
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    mixer().update(voice_, volume_, mute_, pitch_, loop_);
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    applyToVoices();
}

void AudioSource::applyToVoices() {
    mixer().update(voice_, volume_, mute_, pitch_, loop_);
    mixer().updateOneShots(id(), volume_, mute_);
}

// The warning comes once per disabled spell, as onEnable clears the flag.
bool AudioSource::canPlay(const char* what) {
    if (awake_ && isActiveAndEnabled()) return true;
    if (!warnedAsleep_)
        log::warning(std::string("audio: ") + what + " on the AudioSource of " + entity().path() +
                     ", which is not active and enabled: nothing plays");
    warnedAsleep_ = true;
    return false;
}

void AudioSource::play() {
    if (!canPlay("play")) return;
    const int clip = findClip(clip_.name);
    if (clip < 0) return;
    // The old handle goes in so that the mixer can replace that voice; the returned one must be
    // kept, or stop() and pause() would address the wrong sound.
    voice_ = mixer().playOwn(voice_, id(), clip, volume_, mute_, pitch_, loop_);
    // Music has a channel of its own: "sounds" lists what the game sounds.
    journal::record(isMusicClip(clip_.name) ? "music" : "sounds", clip_.name);
}

void AudioSource::stop() { mixer().stop(voice_); }
void AudioSource::pause() { mixer().pause(voice_); }
void AudioSource::unPause() { mixer().resume(voice_); }

bool AudioSource::isPlaying() const { return mixer().state(voice_) == detail::VoiceState::Playing; }
bool AudioSource::isPaused() const { return mixer().state(voice_) == detail::VoiceState::Paused; }

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
    if (!canPlay("playOneShot")) return;
    const int clip = findClip(clipName);
    if (clip < 0) return;
    // A scale that is not a number, or below zero, is silence.
    const float scale = std::isnan(volumeScale) || volumeScale < 0 ? 0.0f : std::min(volumeScale, 1e6f);
    // Volume and scale go separately because updateOneShots later sends only a new volume: 0.5
    // with scale 0.8 sounds at 0.4, and setVolume(1) then brings it to 0.8.
    mixer().playOneShot(id(), clip, volume_, scale, mute_, pitch_);
    journal::record("sounds", clipName);
}

void AudioSource::playOneShot(const AssetRef& clip, float volumeScale) { playOneShot(clip.name, volumeScale); }

void AudioSource::onEnable() {
    // Set before play() below, which canPlay would otherwise refuse.
    awake_ = true;
    warnedAsleep_ = false;
    if (!clip_) return;
    if (playOnAwake_) play();
    else findClip(clip_.name);  // an unknown clip is said at once, not at the first play
}

// Only the own clip stops; one-shots already sounding are left alone.
void AudioSource::onDisable() {
    awake_ = false;
    mixer().stop(voice_);
}

void AudioSource::onDestroy() {
    mixer().stop(voice_);
    mixer().detach(id());
}

void AudioSource::registerType(Registry& registry) {
    using S = AudioSource;
    // Reflected writes use the setters, so a volume of 3 is stored as 1. playOneShotByName is
    // bound because playOneShot is overloaded and its bare address would be ambiguous.
    registry.add<S>("AudioSource")
        .property<AssetRef>("clip", [](const S& s) { return s.clip(); }, [](S& s, AssetRef a) { s.setClip(a); })
        .property<float>("volume", [](const S& s) { return s.volume(); }, [](S& s, float v) { s.setVolume(v); })
        .property<float>("pitch", [](const S& s) { return s.pitch(); }, [](S& s, float v) { s.setPitch(v); })
        .property<bool>("loop", [](const S& s) { return s.loop(); }, [](S& s, bool v) { s.setLoop(v); })
        .property<bool>("playOnAwake", [](const S& s) { return s.playOnAwake(); }, [](S& s, bool v) { s.setPlayOnAwake(v); })
        .property<bool>("mute", [](const S& s) { return s.mute(); }, [](S& s, bool v) { s.setMute(v); })
        // Read: the own clip sounds. Written: true plays it, false stops it.
        .property<bool>("isPlaying", [](const S& s) { return s.isPlaying(); },
                        [](S& s, bool v) { v ? s.play() : s.stop(); })
        .method("play", &S::play)
        .method("stop", &S::stop)
        .method("pause", &S::pause)
        .method("unPause", &S::unPause)
        .method("playOneShot", &S::playOneShotByName);
}

}  // namespace ty::audio
