// The OpenAL Soft outputs: a sound device, OpenAL Soft's null back end, and
// loopback devices (mixed on request for tests, or every frame and thrown
// away as a stand-in for no output).
//
// OpenAL Soft picks its back ends once per process, at its first call, from
// ALSOFT_DRIVERS. So its null back end can be asked for only before anything
// else touched OpenAL; once a device failed to open, the back ends are fixed,
// and "no output" is a loopback device that we mix ourselves. To the game
// both are the same: voices start, play out and stop as on a device.
#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#define TRUCKYARD_AL_LOOPBACK 1
#else
// The browser's OpenAL (over Web Audio) has no loopback devices.
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <cstdlib>

#include "platform/audio/mixer.h"

namespace ty::audio::detail {
namespace {

// Set before our first OpenAL call: from then on its back ends are chosen.
bool g_openalStarted = false;
// ALSOFT_DRIVERS=null was in force when OpenAL Soft chose its back ends.
bool g_nullBackendOnly = false;

void noteOpenalStart() {
    if (g_openalStarted) return;
    g_openalStarted = true;
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    g_nullBackendOnly = drivers && std::string(drivers) == "null";
}

std::string alcErrorText(ALCdevice* device) {
    const ALCenum e = alcGetError(device);
    switch (e) {
        case ALC_NO_ERROR: return "no error reported";
        case ALC_INVALID_DEVICE: return "invalid device";
        case ALC_INVALID_CONTEXT: return "invalid context";
        case ALC_INVALID_ENUM: return "invalid enum";
        case ALC_INVALID_VALUE: return "invalid value";
        case ALC_OUT_OF_MEMORY: return "out of memory";
        default: return "error " + std::to_string(e);
    }
}

class OpenALSink final : public Sink {
public:
    OpenALSink(ALCdevice* device, ALCcontext* context, AudioOutput kind, bool mixOnFrames,
               LPALCRENDERSAMPLESSOFT render)
        : device_(device), context_(context), kind_(kind), mixOnFrames_(mixOnFrames), render_(render) {
        ALCint rate = 0;
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
        rate_ = rate > 0 ? rate : kSampleRate;
        const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
        name_ = name ? name : "";
        alGetError();
    }
    ~OpenALSink() override {
        for (ALuint b : buffers_)
            if (b) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    AudioOutput output() const override { return kind_; }
    std::string deviceName() const override { return name_; }
    int rate() const override { return rate_; }

    bool addClip(int index, const Clip& clip, std::string& error) override {
        if (static_cast<int>(buffers_.size()) <= index) buffers_.resize(static_cast<size_t>(index) + 1, 0);
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) {
            error = "no buffer for it";
            return false;
        }
        alBufferData(b, AL_FORMAT_MONO16, clip.samples.data(),
                     static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)), clip.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            error = "its samples were refused";
            return false;
        }
        if (ALuint old = buffers_[static_cast<size_t>(index)]) alDeleteBuffers(1, &old);
        buffers_[static_cast<size_t>(index)] = b;
        return true;
    }
    void removeClip(int index, std::vector<Voice>& voices) override {
        if (index < 0 || index >= static_cast<int>(buffers_.size()) || !buffers_[static_cast<size_t>(index)]) return;
        // A source that still holds the buffer, even stopped, keeps it alive.
        for (Voice& v : voices)
            if (v.clip == index && v.source) {
                alSourceStop(v.source);
                alSourcei(v.source, AL_BUFFER, 0);
            }
        alDeleteBuffers(1, &buffers_[static_cast<size_t>(index)]);
        buffers_[static_cast<size_t>(index)] = 0;
    }

    bool makeVoice(Voice& v) override {
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return false;
        // Sounds are flat, not placed in the world: at the listener, no
        // distance fall-off.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        v.source = s;
        return true;
    }
    void freeVoice(Voice& v) override {
        if (!v.source) return;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        v.source = 0;
    }

    void start(Voice& v, double) override {
        if (!v.source) return;
        alSourceStop(v.source);
        v.heldByPitch = false;
        const ALuint buffer = v.clip >= 0 && v.clip < static_cast<int>(buffers_.size()) ? buffers_[static_cast<size_t>(v.clip)] : 0;
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
        if (!buffer) return;
        setParams(v);
        alSourcePlay(v.source);
        if (v.pitch <= 0) {
            // Pitch 0 holds the sound at its start, still "playing" (OpenAL
            // Soft itself would creep on).
            alSourcePause(v.source);
            v.heldByPitch = true;
        }
    }
    void stop(Voice& v) override {
        if (!v.source) return;
        v.heldByPitch = false;
        alSourceStop(v.source);
    }
    void pause(Voice& v) override {
        if (!v.source) return;
        if (v.heldByPitch) v.heldByPitch = false;  // already still; now paused for real
        else if (alState(v) == AL_PLAYING) alSourcePause(v.source);
    }
    void resume(Voice& v) override {
        if (!v.source || v.heldByPitch || alState(v) != AL_PAUSED) return;
        if (v.pitch > 0) alSourcePlay(v.source);
        else v.heldByPitch = true;
    }
    void apply(Voice& v) override {
        if (!v.source) return;
        setParams(v);
        if (v.pitch > 0) {
            if (v.heldByPitch) {
                v.heldByPitch = false;
                alSourcePlay(v.source);
            }
        } else if (!v.heldByPitch && alState(v) == AL_PLAYING) {
            // Pitch 0 holds the sound where it is, still "playing".
            alSourcePause(v.source);
            v.heldByPitch = true;
        }
    }
    VoiceState state(const Voice& v) const override {
        if (!v.source) return VoiceState::Stopped;
        if (v.heldByPitch) return VoiceState::Playing;
        switch (alState(v)) {
            case AL_PLAYING: return VoiceState::Playing;
            case AL_PAUSED: return VoiceState::Paused;
            case AL_STOPPED: return VoiceState::Stopped;
            default: return VoiceState::Idle;
        }
    }

    void setMasterGain(float g) override { alListenerf(AL_GAIN, g); }

    void endOfFrame(double dt, std::vector<Voice>&) override {
        if (!mixOnFrames_ || !render_) return;
        // Mix the frame's worth of sound and drop it, so that playback moves
        // on as it would on a device. A long stall is not caught up.
        pending_ = std::min(pending_ + dt * rate_, rate_ * 0.25);
        const auto frames = static_cast<size_t>(pending_);
        if (frames == 0) return;
        pending_ -= static_cast<double>(frames);
        scratch_.resize(frames);
        render_(device_, scratch_.data(), static_cast<ALCsizei>(frames));
    }

    std::vector<float> render(size_t frames) override {
        if (kind_ != AudioOutput::Loopback || !render_) return {};
        std::vector<float> out(frames, 0.0f);
        // In pieces: OpenAL Soft takes a count of at most an int.
        constexpr size_t kPiece = 1 << 16;
        for (size_t done = 0; done < frames; done += kPiece)
            render_(device_, out.data() + done, static_cast<ALCsizei>(std::min(kPiece, frames - done)));
        return out;
    }

private:
    static void setParams(const Voice& v) {
        alSourcef(v.source, AL_GAIN, v.gain());
        alSourcei(v.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
        if (v.pitch > 0) alSourcef(v.source, AL_PITCH, v.pitch);
    }
    static ALint alState(const Voice& v) {
        ALint s = AL_INITIAL;
        alGetSourcei(v.source, AL_SOURCE_STATE, &s);
        return s;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    AudioOutput kind_;
    bool mixOnFrames_;
    LPALCRENDERSAMPLESSOFT render_;
    int rate_ = kSampleRate;
    std::string name_;
    std::vector<ALuint> buffers_;
    std::vector<float> scratch_;
    double pending_ = 0;
};

// A context on a device that opened, made current; null (device closed) when
// it cannot be made.
ALCcontext* makeContext(ALCdevice* device, const ALCint* attributes, std::string& error) {
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        error = "no context on the device: " + alcErrorText(device);
        alcCloseDevice(device);
        return nullptr;
    }
    if (!alcMakeContextCurrent(context)) {
        error = "the context cannot be made current: " + alcErrorText(device);
        alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return context;
}

std::unique_ptr<Sink> openPlayback(const char* name, AudioOutput kind, std::string& error) {
    noteOpenalStart();
    ALCdevice* device = alcOpenDevice(name);
    if (!device) {
        error = "OpenAL could not open it";
        return nullptr;
    }
    ALCcontext* context = makeContext(device, nullptr, error);
    if (!context) return nullptr;
    return std::make_unique<OpenALSink>(device, context, kind, false, nullptr);
}

}  // namespace

std::unique_ptr<Sink> openDeviceSink(const std::string& device, std::string& error) {
    // After the null back end was chosen, every "device" is no output.
    noteOpenalStart();
    const AudioOutput kind = g_nullBackendOnly ? AudioOutput::Null : AudioOutput::Device;
    return openPlayback(device.empty() ? nullptr : device.c_str(), kind, error);
}

std::unique_ptr<Sink> openNullBackendSink(std::string& error) {
    if (g_openalStarted && !g_nullBackendOnly) {
        error = "OpenAL Soft already chose its back ends in this run, so its null back end cannot be asked for";
        return nullptr;
    }
    if (!g_openalStarted) setenv("ALSOFT_DRIVERS", "null", 1);
    noteOpenalStart();
    return openPlayback(nullptr, AudioOutput::Null, error);
}

std::unique_ptr<Sink> openLoopbackSink(bool mixOnFrames, std::string& error) {
    noteOpenalStart();
#ifndef TRUCKYARD_AL_LOOPBACK
    (void)mixOnFrames;
    error = "OpenAL has no loopback devices here";
    return nullptr;
#else
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback devices (ALC_SOFT_loopback)";
        return nullptr;
    }
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported =
        reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !formatSupported || !render) {
        error = "OpenAL lists loopback devices but does not give their functions";
        return nullptr;
    }
    ALCdevice* device = openLoopback(nullptr);
    if (!device) {
        error = "the loopback device did not open: " + alcErrorText(nullptr);
        return nullptr;
    }
    if (!formatSupported(device, kSampleRate, ALC_MONO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        error = "the loopback device cannot mix mono floats at 44.1 kHz";
        return nullptr;
    }
    // Mono floats, no limiter and no HRTF: what comes out is the plain mix.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kSampleRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE, 0};
    ALCcontext* context = makeContext(device, attributes, error);
    if (!context) return nullptr;
    return std::make_unique<OpenALSink>(device, context, mixOnFrames ? AudioOutput::Null : AudioOutput::Loopback,
                                        mixOnFrames, render);
#endif
}

}  // namespace ty::audio::detail
