// The voice pool, the silent output, starting and stopping audio, and the
// frame hook.
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"

namespace ty::audio {
namespace detail {

// Computes a voice's loudness and runs the pool of voices behind the audio library's public
// functions. A play call takes a slot through acquire(), fills in the voice, and startVoice()
// hands its clip to the current sink, which does the sounding. Sources hold only an index and a
// serial, checked by resolve() on each use, so a reused slot reads as none. Once a frame the
// subsystem advances the sink and reap() frees the finished voices. start() replaces the sink and
// shutdown() puts the silent one back, so sink_ is never null and calls work before, between and
// after outputs.
float Voice::gain() const {
    if (muted) return 0;
    const float g = volume * scale;
    return g > 1 ? 1.0f : (g > 0 ? g : 0.0f);
}

// ---- silent output -------------------------------------------------------------

namespace {

// Keeps every voice's playing state by the frame clock, so that a game
// without sound behaves as one with it: a one-shot is over when its clip's
// time (divided by its pitch) has passed.
class SilentSink final : public Sink {
public:
    AudioOutput output() const override { return AudioOutput::Silent; }
    // This answer makes loadClips() and provide() return early, so no clip's samples are handed
    // over while the output is silent.
    bool playsSamples() const override { return false; }
    void start(Voice& v, double seconds) override {
        v.simState = VoiceState::Playing;
        v.simPosition = 0;
        v.simLength = seconds;
    }
    void stop(Voice& v) override { v.simState = VoiceState::Stopped; }
    void pause(Voice& v) override {
        // Only a playing voice may become paused: reap() keeps paused voices, so pausing a
        // finished one would hold its slot.
        if (v.simState == VoiceState::Playing) v.simState = VoiceState::Paused;
    }
    void resume(Voice& v) override {
        if (v.simState == VoiceState::Paused) v.simState = VoiceState::Playing;
    }
    // Nothing to pass on: endOfFrame() reads pitch and loop from the voice each frame, and gain
    // has no effect on silence.
    void apply(Voice&) override {}
    VoiceState state(const Voice& v) const override { return v.simState; }
    void endOfFrame(double dt, std::vector<Voice>& voices) override {
        for (Voice& v : voices) {
            if (!v.used || v.simState != VoiceState::Playing) continue;
            // Position counts clip seconds, so pitch scales the step: a 2 s clip at pitch 2 with
            // dt 0.5 moves 1.0 a frame and ends on the second. At pitch 0 it stays where it is and
            // still counts as playing.
            v.simPosition += dt * v.pitch;
            if (v.simPosition < v.simLength) continue;
            // The overshoot is kept, so a 2 s loop that reaches 2.3 goes on from 0.3. A loop of
            // zero length stops instead, since fmod by zero gives NaN.
            if (v.loop && v.simLength > 0) v.simPosition = std::fmod(v.simPosition, v.simLength);
            else v.simState = VoiceState::Stopped;
        }
    }
};

}  // namespace

std::unique_ptr<Sink> makeSilentSink() { return std::make_unique<SilentSink>(); }

// ---- the mixer -------------------------------------------------------------------

Mixer::Mixer() : sink_(makeSilentSink()) {}

Mixer& Mixer::get() {
    // Never destroyed: sources may still let go of their voices while the
    // process exits, after every static object of ours is gone.
    static Mixer* mixer = new Mixer();
    return *mixer;
}

// Must run while the sink that made the voices is still in place. Unused slots are freed too,
// because reap() only clears `used` and leaves them their OpenAL source.
void Mixer::clearVoices() {
    for (Voice& v : voices_) {
        if (v.used) sink_->stop(v);
        sink_->freeVoice(v);
    }
    voices_.clear();
}

void Mixer::loadClips() {
    provided_.clear();
    // Silence needs no copies of the clips, nor their samples: only lengths.
    if (!sink_->playsSamples()) return;
    const ClipBank& bank = clipBank();
    for (int i = 0; i < bank.size(); ++i) {
        // A music loop not made (or let go) waits until it is played.
        if (isMusicClip(bank.nameOf(i)) && !bank.made(i)) continue;
        provide(i);
    }
}

void Mixer::provide(int clip) {
    if (!sink_->playsSamples() || clip < 0) return;
    // Indexes may arrive beyond the current size: clip 5 with three flags grows the list to six,
    // the new ones false.
    if (static_cast<int>(provided_.size()) <= clip) provided_.resize(static_cast<size_t>(clip) + 1, false);
    if (provided_[static_cast<size_t>(clip)]) return;
    // Said once: a clip refused stays refused until the next output.
    provided_[static_cast<size_t>(clip)] = true;
    const Clip& c = clipBank().at(clip);
    std::string why;
    if (!sink_->addClip(clip, c, why)) log::warning("audio: the clip " + c.name + " cannot be played: " + why);
}

// The clip is provided first because the OpenAL sink looks up its buffer at start. If it has none,
// the voice does not play and the next reap() frees the slot.
void Mixer::startVoice(Voice& v) {
    provide(v.clip);
    sink_->start(v, clipBank().secondsOf(v.clip));
}

// Returns false only when a Null or Loopback request ends in silence. A device that does not open
// is logged and replaced, and still counts as success.
bool Mixer::start(AudioMode mode, const AudioOptions& options, std::string& error, bool carryOn) {
    // What is sounding now, to go on in the new output.
    std::vector<Voice> carried;
    std::vector<VoiceState> carriedState;
    if (carryOn) {
        // Finished voices are dropped first, and the states are read now because shutdown() frees
        // the voices and the sink that knows them.
        reap();
        carried = voices_;
        for (const Voice& v : voices_) carriedState.push_back(v.used ? sink_->state(v) : VoiceState::Idle);
    }
    // The old output has to close before a new one opens: the OpenAL sink's destructor clears the
    // current context, which would otherwise be the new sink's.
    shutdown();
    // NaN is caught separately, as clamp would let it through.
    volume_ = std::isnan(options.volume) ? 1.0f : std::clamp(options.volume, 0.0f, 1.0f);
    error.clear();
    std::unique_ptr<Sink> sink;
    std::string why, why2;
    switch (mode) {
        case AudioMode::Headless:
            sink = makeSilentSink();
            break;
        case AudioMode::Device: {
            const std::string which = options.device.empty() ? "the default sound device" : "the sound device '" + options.device + "'";
            sink = openDeviceSink(options.device, why);
            if (sink) {
                log::info("audio: playing on " + sink->deviceName());
                break;
            }
            if (options.nullOutput) sink = openLoopbackSink(true, why2);
            if (sink) {
                log::warning("audio: " + which + " did not open (" + why + "); sound is mixed to no output");
            } else {
                // `why2` is empty when the options did not allow a null output, since the loopback
                // was then not tried.
                log::warning("audio: " + which + " did not open (" + why + ") and there is no other output" +
                             (why2.empty() ? "" : " (" + why2 + ")") + "; the game runs silent");
                sink = makeSilentSink();
            }
            break;
        }
        case AudioMode::Null:
            sink = openNullBackendSink(why);
            if (sink) {
                log::info("audio: mixing to OpenAL Soft's null output");
                break;
            }
            sink = openLoopbackSink(true, why2);
            if (sink) {
                log::info("audio: " + why + "; mixing to no output through a loopback device instead");
            } else {
                error = "no output at all: " + why + "; " + why2;
                log::warning("audio: " + error + "; the game runs silent");
                sink = makeSilentSink();
            }
            break;
        case AudioMode::Loopback:
            sink = openLoopbackSink(false, why);
            if (!sink) {
                error = "the loopback device did not open: " + why;
                log::warning("audio: " + error + "; the game runs silent");
                sink = makeSilentSink();
            }
            break;
    }
    sink_ = std::move(sink);
    loadClips();
    // The gain belongs to the sink, so the kept volume and mute must be sent to each new one.
    sink_->setMasterGain(muted_ ? 0.0f : volume_);
    // Comes after loadClips() and the master gain, so that carried voices start with their clips
    // in place and at the right loudness.
    if (carryOn) carryOver(carried, carriedState);
    world().addSubsystem(&subsystem());
    static bool closesAtExit = false;
    if (!closesAtExit) {
        closesAtExit = true;
        // The mixer itself is never destroyed, so this is what frees the voices and closes the
        // device at exit.
        std::atexit([] { Mixer::get().shutdown(); });
    }
    return error.empty();
}

// The voices keep their slots and serials, so sources still know them; each
// one playing starts again from its clip's start (it was moments ago).
void Mixer::carryOver(const std::vector<Voice>& old, const std::vector<VoiceState>& states) {
    voices_.clear();
    for (size_t i = 0; i < old.size(); ++i) {
        Voice v;
        // Slots that were not sounding are still added, as unused ones. Leaving them out would
        // shift the later indexes and break the references that sources hold.
        v.used = old[i].used && (states[i] == VoiceState::Playing || states[i] == VoiceState::Paused);
        v.own = old[i].own;
        v.owner = old[i].owner;
        v.serial = old[i].serial;
        v.clip = old[i].clip;
        v.volume = old[i].volume;
        v.scale = old[i].scale;
        v.muted = old[i].muted;
        v.pitch = old[i].pitch;
        v.loop = old[i].loop;
        if (!sink_->makeVoice(v)) v.used = false;
        voices_.push_back(v);
        Voice& placed = voices_.back();
        if (!placed.used) continue;
        startVoice(placed);
        // Started and then paused, so resuming it plays the clip from its start.
        if (states[i] == VoiceState::Paused) sink_->pause(placed);
    }
}

// Voices go before the sink, whose handles they carry. Volume, mute and the serial counter stay,
// so a reference from before cannot match a voice made later.
void Mixer::shutdown() {
    clearVoices();
    sink_ = makeSilentSink();
    provided_.clear();
    warnedFull_ = false;
}

bool Mixer::addClip(Clip clip) {
    ClipBank& bank = clipBank();
    // Copied now, because add() may move the clip away before the name is looked up.
    const std::string name = clip.name;
    if (!bank.refill(clip) && !bank.add(std::move(clip))) return false;
    const int index = bank.indexOf(name);
    // New samples: the sink's copy (if any) is made again from them.
    if (index < static_cast<int>(provided_.size())) provided_[static_cast<size_t>(index)] = false;
    provide(index);
    return true;
}

// True also when the loop is already in the bank. Only the recipe is added here; loadClips()
// passes over unmade loops, and provide() asks for the samples at the first play.
bool Mixer::addMusic(const std::string& name) {
    if (!isMusicClip(name)) return false;
    ClipBank& bank = clipBank();
    if (bank.indexOf(name) >= 0) return true;
    return bank.add(musicRecipe(name));
}

void Mixer::releaseSilentMusic() {
    // Without this, a voice that has just finished would still count as playing its loop and keep
    // the samples.
    reap();
    ClipBank& bank = clipBank();
    for (int i = 0; i < bank.size(); ++i) {
        const std::string& name = bank.nameOf(i);
        // The menus' loop stays: every menu plays it, and the game comes back
        // to them after each game (making it again would cost more, for a moment,
        // than keeping it).
        if (!bank.made(i) || !isMusicClip(name) || name == kMusicClipNames[0]) continue;
        if (std::any_of(voices_.begin(), voices_.end(), [i](const Voice& v) { return v.used && v.clip == i; })) continue;
        // The sink finds the sources holding this buffer by `v.clip`, so the voices may forget the
        // clip only afterwards. Clearing the flag lets provide() hand the loop over again when it
        // is next played.
        sink_->removeClip(i, voices_);
        if (i < static_cast<int>(provided_.size())) provided_[static_cast<size_t>(i)] = false;
        for (Voice& v : voices_)
            if (v.clip == i) v.clip = -1;
        bank.letGo(i);
    }
}

// NaN leaves the volume as it was. While muted the value is stored but the sink gets 0: after
// setVolume(0.4), volume() says 0.4 and unmuting sends it.
void Mixer::setVolume(float v) {
    if (std::isnan(v)) return;
    volume_ = std::clamp(v, 0.0f, 1.0f);
    sink_->setMasterGain(muted_ ? 0.0f : volume_);
}

void Mixer::setMuted(bool on) {
    muted_ = on;
    sink_->setMasterGain(muted_ ? 0.0f : volume_);
}

// Serial 0 means none, as acquire() counts from 1. A source holding slot 3 with serial 17 gets
// null once the slot is reused under 18. The pointer must not be kept across acquire(), which may
// grow the vector and move the voices.
Voice* Mixer::resolve(VoiceRef ref) {
    if (ref.serial == 0 || ref.index < 0 || ref.index >= static_cast<int>(voices_.size())) return nullptr;
    Voice& v = voices_[static_cast<size_t>(ref.index)];
    return v.used && v.serial == ref.serial ? &v : nullptr;
}
const Voice* Mixer::resolve(VoiceRef ref) const { return const_cast<Mixer*>(this)->resolve(ref); }

void Mixer::reap() {
    for (Voice& v : voices_) {
        if (!v.used) continue;
        const VoiceState s = sink_->state(v);
        // Paused voices keep their slots. Idle ones are freed as well, which covers a voice whose
        // clip had no buffer to play.
        if (s == VoiceState::Stopped || s == VoiceState::Idle) v.used = false;
    }
}

// Tries a free slot, then a new one up to kMaxVoices, then the oldest one-shot. Returns -1 when
// each voice is a source's own. The caller must fill in the voice and start it before the next
// reap(), or the slot is freed again.
int Mixer::acquire(bool own) {
    reap();
    int index = -1;
    for (size_t i = 0; i < voices_.size() && index < 0; ++i)
        if (!voices_[i].used) index = static_cast<int>(i);
    if (index < 0 && static_cast<int>(voices_.size()) < kMaxVoices) {
        Voice v;
        // A sink may run out of voices before kMaxVoices; the search then goes on to cutting a
        // one-shot.
        if (sink_->makeVoice(v)) {
            voices_.push_back(v);
            index = static_cast<int>(voices_.size()) - 1;
        }
    }
    if (index < 0) {
        // Full: the oldest one-shot makes way. Own clips are never cut.
        uint64_t oldest = UINT64_MAX;
        // Serials only grow, so the lowest is the earliest started: of one-shots 12, 9 and 30,
        // number 9 is cut.
        for (size_t i = 0; i < voices_.size(); ++i)
            if (!voices_[i].own && voices_[i].serial < oldest) {
                oldest = voices_[i].serial;
                index = static_cast<int>(i);
            }
        if (index >= 0) sink_->stop(voices_[static_cast<size_t>(index)]);
    }
    if (index < 0) {
        if (!warnedFull_) log::warning("audio: every voice is taken by a source's own clip; a sound was dropped");
        // One warning is enough until shutdown() clears the flag; otherwise each dropped sound
        // would log a line.
        warnedFull_ = true;
        return -1;
    }
    Voice& v = voices_[static_cast<size_t>(index)];
    v.used = true;
    v.own = own;
    // The new serial makes references to the slot's earlier use resolve to none.
    v.serial = ++serial_;
    return index;
}

VoiceRef Mixer::playOwn(VoiceRef current, ObjectId owner, int clip, float volume, bool muted, float pitch, bool loop) {
    Voice* v = resolve(current);
    // The owner is checked too, so a source cannot restart a voice that belongs to another.
    if (v && v->own && v->owner == owner) {
        sink_->stop(*v);
        // Restarting in place also takes a new serial, so older copies of the reference stop
        // matching.
        v->serial = ++serial_;
    } else {
        const int index = acquire(true);
        if (index < 0) return {};
        current.index = index;
        v = &voices_[static_cast<size_t>(index)];
    }
    v->owner = owner;
    v->clip = clip;
    v->volume = volume;
    v->scale = 1;
    v->muted = muted;
    v->pitch = pitch;
    v->loop = loop;
    startVoice(*v);
    current.serial = v->serial;
    return current;
}

// No reference is returned: afterwards a one-shot is reached only through its owner, by
// updateOneShots() and detach(). When no voice can be had, the sound is dropped.
void Mixer::playOneShot(ObjectId owner, int clip, float volume, float scale, bool muted, float pitch) {
    const int index = acquire(false);
    if (index < 0) return;
    Voice& v = voices_[static_cast<size_t>(index)];
    v.owner = owner;
    v.clip = clip;
    v.volume = volume;
    v.scale = scale;
    v.muted = muted;
    v.pitch = pitch;
    v.loop = false;
    startVoice(v);
}

void Mixer::stop(VoiceRef& ref) {
    if (Voice* v = resolve(ref)) {
        sink_->stop(*v);
        // Freed at once rather than at the next reap(), so the slot can be taken again within the
        // same frame.
        v->used = false;
    }
    ref = {};
}

void Mixer::pause(VoiceRef ref) {
    if (Voice* v = resolve(ref)) sink_->pause(*v);
}

void Mixer::resume(VoiceRef ref) {
    if (Voice* v = resolve(ref)) sink_->resume(*v);
}

// A finished voice reads Stopped until reap() frees it, and Idle from then on, so callers should
// take both as over.
VoiceState Mixer::state(VoiceRef ref) const {
    const Voice* v = resolve(ref);
    return v ? sink_->state(*v) : VoiceState::Idle;
}

void Mixer::update(VoiceRef ref, float volume, bool muted, float pitch, bool loop) {
    Voice* v = resolve(ref);
    if (!v) return;
    v->volume = volume;
    v->muted = muted;
    v->pitch = pitch;
    v->loop = loop;
    sink_->apply(*v);
}

// Scale and pitch stay as they were at the start: a one-shot with scale 0.5 goes from gain 0.25 to
// 0.5 when the source's volume rises from 0.5 to 1. Unchanged voices are skipped to spare the sink
// calls.
void Mixer::updateOneShots(ObjectId owner, float volume, bool muted) {
    for (Voice& v : voices_)
        if (v.used && !v.own && v.owner == owner && (v.volume != volume || v.muted != muted)) {
            v.volume = volume;
            v.muted = muted;
            sink_->apply(v);
        }
}

// With the owner cleared, later updateOneShots() calls pass these voices by. The source's own
// voice is not touched here.
void Mixer::detach(ObjectId owner) {
    for (Voice& v : voices_)
        if (v.used && !v.own && v.owner == owner) v.owner = {};
}

void Mixer::endOfFrame(double dt) {
    // Written this way round so that NaN becomes 0 along with negative times.
    if (!(dt > 0)) dt = 0;
    sink_->endOfFrame(dt, voices_);
    // Follows the sink's step, so a voice that ends in this frame is free before the next one.
    reap();
}

// Paused voices count, and so do finished ones that reap() has not yet seen.
int Mixer::voicesInUse() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.used ? 1 : 0;
    return n;
}

}  // namespace detail

// ---- the public face ----------------------------------------------------------------

namespace {
class AudioSubsystem final : public Subsystem {
public:
    // Unscaled time keeps silent and self-mixed playback at real speed when game time is slowed or
    // stopped, as a device would.
    void endOfFrame() override { detail::Mixer::get().endOfFrame(time::unscaledDeltaTime()); }
};
}  // namespace

Subsystem& subsystem() {
    static AudioSubsystem s;
    return s;
}

void registerTypes(Registry& registry) { AudioSource::registerType(registry); }

bool start(AudioMode mode, std::string& error, const AudioOptions& options) {
    return detail::Mixer::get().start(mode, options, error);
}
bool switchOutput(AudioMode mode, std::string& error, const AudioOptions& options) {
    // The last argument is carryOn: sounding voices restart on the new output, where start() would
    // end them.
    return detail::Mixer::get().start(mode, options, error, true);
}
void shutdown() { detail::Mixer::get().shutdown(); }

AudioOutput output() { return detail::Mixer::get().sink().output(); }
std::string deviceName() { return detail::Mixer::get().sink().deviceName(); }
int outputRate() { return detail::Mixer::get().sink().rate(); }
void setVolume(float v) { detail::Mixer::get().setVolume(v); }
float volume() { return detail::Mixer::get().volume(); }
void setMuted(bool on) { detail::Mixer::get().setMuted(on); }
bool muted() { return detail::Mixer::get().muted(); }
bool addClip(Clip clip) { return detail::Mixer::get().addClip(std::move(clip)); }
bool addMusic(const std::string& name) { return detail::Mixer::get().addMusic(name); }
void releaseSilentMusic() { detail::Mixer::get().releaseSilentMusic(); }
// Gives samples only on a loopback output opened for rendering on request; the other sinks return
// an empty vector.
std::vector<float> renderLoopback(size_t frames) { return detail::Mixer::get().sink().render(frames); }

void declareSettings() {
    settings::declare("audio.device", "", "sound device to play on, as OpenAL lists it; empty for the system's default");
    settings::declare("audio.volume", "1.0", "overall sound volume, 0 (silent) to 1", 0, 1);
}

// Only the device and volume come from settings; the other options keep their defaults.
// Mixer::start() clamps the volume.
AudioOptions optionsFromSettings() {
    AudioOptions o;
    o.device = settings::getString("audio.device");
    o.volume = settings::getFloat("audio.volume");
    return o;
}

}  // namespace ty::audio
