#pragma once
// Sound for the game: where it goes (a sound device, nowhere, or a buffer a
// test reads back) and the frame hook that keeps playback state moving.
// Game code plays sounds through AudioSource (audio_source.h) and never sees
// which output stands behind it.
//
//   ty::audio::registerTypes(ty::Registry::instance());
//   std::string error;
//   ty::audio::start(headless ? ty::audio::AudioMode::Headless : ty::audio::AudioMode::Device, error);
//   ...                                   // start() also joins ty::world()'s frame
//   ty::audio::shutdown();
#include <string>
#include <vector>

#include "platform/audio/clip_bank.h"
#include "platform/core/world.h"

namespace ty {
class Registry;
}

namespace ty::audio {

enum class AudioMode {
    // The system's sound device (or AudioOptions::device). When it will not
    // open, OpenAL Soft's mixer runs on to no output, so that playback state
    // moves as with a device; when even that fails, the game runs silent.
    // Each fallback is said once in the log.
    //
    // OpenAL Soft 1.19 chooses its back ends once per process, at its first
    // call (ALSOFT_DRIVERS), and a failed open has made that call: its null
    // back end can no longer be asked for. "No output" is then a loopback
    // device mixed at every frame's end and thrown away: the same mixer.
    Device,
    // OpenAL Soft's null back end ("No Output", through ALSOFT_DRIVERS=null),
    // mixing in real time to nowhere: for runs that want the real mixer but
    // no sound. Once OpenAL has chosen other back ends in this process, the
    // frame-mixed loopback stands in for it (said in the log).
    Null,
    // A loopback device that mixes only when renderLoopback() asks, faster
    // than real time: for tests that listen to what was played.
    Loopback,
    // No device and no OpenAL at all (tests, --headless). Sources keep their
    // playing state by the frame clock and each clip's length; no sample is
    // made.
    Headless,
};

// Where sound goes now.
enum class AudioOutput {
    Device,    // a sound device
    Null,      // OpenAL Soft mixing to no output
    Loopback,  // renderLoopback()
    Silent,    // nothing: headless, audio not started, or no device at all
};

struct AudioOptions {
    // A device name as OpenAL lists it; empty for the system's default.
    std::string device;
    // Overall volume, 0 to 1.
    float volume = 1;
    // When the device will not open, mix to no output (true) or go silent.
    bool nullOutput = true;
};

// Registers AudioSource with the reflection registry.
void registerTypes(Registry& registry);

// Starts audio in a mode (stopping whatever ran before) and adds
// subsystem() to ty::world(). An output that plays copies the clip bank,
// whose effects are synthesised then (a music loop when it is first
// played); silence synthesises nothing, as it needs only each clip's
// length, and makes a clip's samples only for whoever reads them. Sounds that
// were playing are dropped. False with a message only when the mode could
// not start at all; audio then runs silent, and sources still play (and are
// recorded in the journal) as without a device.
bool start(AudioMode mode, std::string& error, const AudioOptions& options = {});
// The same, but what is playing goes on in the new output, each sound from
// its start: for a game that starts silent and opens its device a moment
// later, once its first frame is on screen.
bool switchOutput(AudioMode mode, std::string& error, const AudioOptions& options = {});
// Closes the device. Sources then play silently until the next start().
void shutdown();

AudioOutput output();
// The name of the open device ("" when there is none).
std::string deviceName();
// The mixing rate of the output (44100 without a device).
int outputRate();

void setVolume(float volume);
float volume();
// Everything silent (the player's sound switch), whatever the volume; it
// holds through start() and switchOutput().
void setMuted(bool on);
bool muted();

// The frame hook: moves silent playback on by the frame's time, mixes the
// no-output fallback, and frees the voices of finished sounds.
Subsystem& subsystem();

// Adds a clip to the bank at run time (and to the open device). False when
// the bank refuses it: an empty or taken name, or no samples.
bool addClip(Clip clip);
// The music loop of that name joins the bank, when it is not there yet:
// its length at once, its samples when an output that plays them starts it
// (or something reads them). False for a name that is no music loop.
bool addMusic(const std::string& name);
// Lets the samples of the music loops that nothing plays go (a music loop is
// made again when next played, and addClip takes it back).
void releaseSilentMusic();

// Loopback mode: mixes the next `frames` samples of output (mono, floats
// in [-1, 1]) and returns them. Empty in every other mode.
std::vector<float> renderLoopback(size_t frames);

// Settings: "audio.device" and "audio.volume" (declare before the settings
// file is read), and the options they give.
void declareSettings();
AudioOptions optionsFromSettings();

}  // namespace ty::audio
