#pragma once
// Inside the audio library: voices and the outputs ("sinks") they sound on.
// Not for game code, which uses AudioSource.
//
// A voice is one sound playing: a source's own clip or a one-shot. Voices
// live in a small pool; a finished voice is freed at the next frame's end or
// when a new one is needed, and when the pool is full a new one-shot takes
// the voice of the oldest one-shot. A source refers to its own voice by
// index and serial, so a voice freed and reused reads as none to it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/object.h"

namespace ty::audio::detail {

inline constexpr int kMaxVoices = 64;
inline constexpr float kMaxPitch = 8;

enum class VoiceState { Idle, Playing, Paused, Stopped };

struct Voice {
    bool used = false;
    bool own = false;     // a source's own clip; else a one-shot
    ObjectId owner;       // the source; none once a one-shot's source is gone
    uint64_t serial = 0;  // which use of the slot this is
    int clip = -1;
    float volume = 1;     // the source's volume
    float scale = 1;      // a one-shot's volume scale
    bool muted = false;
    float pitch = 1;
    bool loop = false;

    float gain() const;

    // OpenAL: the source name (0 without a device), and whether it is held
    // still by a pitch of 0 (OpenAL Soft would still creep on).
    unsigned source = 0;
    bool heldByPitch = false;
    // Without a device: the playback state kept by the frame clock.
    VoiceState simState = VoiceState::Idle;
    double simPosition = 0;  // seconds into the clip at pitch 1
    double simLength = 0;
};

// Where voices sound.
class Sink {
public:
    virtual ~Sink() = default;
    virtual AudioOutput output() const = 0;
    virtual std::string deviceName() const { return {}; }
    virtual int rate() const { return kSampleRate; }
    // It needs each clip's samples (addClip); silence needs only lengths.
    virtual bool playsSamples() const { return true; }

    // The bank's clip `index` becomes playable. False with a message.
    virtual bool addClip(int /*index*/, const Clip&, std::string& /*error*/) { return true; }
    // The clip's copy goes; no voice plays it, though idle ones may still
    // name it (`voices`).
    virtual void removeClip(int /*index*/, std::vector<Voice>& /*voices*/) {}
    virtual bool makeVoice(Voice&) { return true; }
    virtual void freeVoice(Voice&) {}

    // Plays the voice's clip (`seconds` long at pitch 1) from its start with
    // the voice's gain, pitch and loop.
    virtual void start(Voice&, double seconds) = 0;
    virtual void stop(Voice&) = 0;
    virtual void pause(Voice&) = 0;
    virtual void resume(Voice&) = 0;
    // The voice's gain, pitch or loop changed.
    virtual void apply(Voice&) = 0;
    virtual VoiceState state(const Voice&) const = 0;

    virtual void setMasterGain(float) {}
    virtual void endOfFrame(double /*dt*/, std::vector<Voice>& /*voices*/) {}
    virtual std::vector<float> render(size_t /*frames*/) { return {}; }
};

std::unique_ptr<Sink> makeSilentSink();
// OpenAL Soft outputs; null with a message when they cannot open.
// The named device ("" for the default).
std::unique_ptr<Sink> openDeviceSink(const std::string& device, std::string& error);
// OpenAL Soft's null back end. Only possible before OpenAL Soft has chosen
// its back ends in this process; `error` says so otherwise.
std::unique_ptr<Sink> openNullBackendSink(std::string& error);
// A loopback device: mixed at every frame's end and thrown away (a stand-in
// for no output), or only when render() asks.
std::unique_ptr<Sink> openLoopbackSink(bool mixOnFrames, std::string& error);

class Mixer {
public:
    static Mixer& get();

    // carryOn: what is playing goes on in the new output, else it stops.
    bool start(AudioMode mode, const AudioOptions& options, std::string& error, bool carryOn = false);
    void shutdown();
    Sink& sink() { return *sink_; }
    // A new clip, or the samples of a music loop that were let go.
    bool addClip(Clip clip);
    // The music loop joins the bank as a recipe, when it is not there yet.
    bool addMusic(const std::string& name);
    // Lets the samples of the music loops that no voice plays go (each is
    // made again when next played).
    void releaseSilentMusic();
    void setVolume(float v);
    float volume() const { return volume_; }
    // Silences the output without touching the volume; kept across start().
    void setMuted(bool on);
    bool muted() const { return muted_; }

    // A source's own clip, from its start; reuses `current` when it is still
    // the source's. Returns none when no voice is free.
    VoiceRef playOwn(VoiceRef current, ObjectId owner, int clip, float volume, bool muted, float pitch, bool loop);
    void playOneShot(ObjectId owner, int clip, float volume, float scale, bool muted, float pitch);
    // Stops and frees the voice; `ref` becomes none.
    void stop(VoiceRef& ref);
    void pause(VoiceRef ref);
    void resume(VoiceRef ref);
    VoiceState state(VoiceRef ref) const;
    void update(VoiceRef ref, float volume, bool muted, float pitch, bool loop);
    // Volume and mute of a source's one-shots still sounding.
    void updateOneShots(ObjectId owner, float volume, bool muted);
    // The source is going: its one-shots play out on their own.
    void detach(ObjectId owner);

    void endOfFrame(double dt);
    // Voices in use (tests and the debug overlay).
    int voicesInUse() const;

private:
    Mixer();
    Voice* resolve(VoiceRef ref);
    const Voice* resolve(VoiceRef ref) const;
    int acquire(bool own);
    void reap();
    void clearVoices();
    void loadClips();
    // Gives the sink the clip's samples (made now when need be), once.
    void provide(int clip);
    void startVoice(Voice& v);
    void carryOver(const std::vector<Voice>& old, const std::vector<VoiceState>& states);

    std::unique_ptr<Sink> sink_;
    std::vector<Voice> voices_;
    std::vector<bool> provided_;  // by clip index: the sink has its samples
    uint64_t serial_ = 0;
    float volume_ = 1;
    bool muted_ = false;
    bool warnedFull_ = false;
};

}  // namespace ty::audio::detail
