#pragma once
// The game's sound clips. The repository holds no sound files: every clip is
// synthesised in code when its samples are first needed, mono 16-bit at
// 44.1 kHz, each with soft attacks and decays and its peak well below full
// scale, so that a few of them sounding at once stay clean.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ty::audio {

inline constexpr int kSampleRate = 44100;

struct Clip {
    std::string name;
    int sampleRate = kSampleRate;
    std::vector<int16_t> samples;  // mono
    // Made to repeat without a seam (its end runs on into its start).
    bool seamlessLoop = false;

    double seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

// The sound effects in the order of the game's effect numbers (0 to 15),
// exactly as scene data names them in asset("...") references.
inline constexpr std::array<std::string_view, 16> kEffectClipNames = {
    "BUTTONPRESS", "GAMEOVER", "GAMEWIN",    "PLACEPART",  "MOTOR",     "SIGNAL",  "COIN",    "BOX",
    "OIL",         "CARBREAK", "TRUCKCRASH", "CUBEFINISH", "CUBECOLOR", "BOMBACUBE", "CORRECT", "WROND",
};
// The truck engine: a loop whose pitch follows the truck's speed.
inline constexpr std::string_view kEngineClipName = "ENGINE";
// The garage's friendly truck: a toy horn's "beep-beep" and a short engine
// rev, each softer than the Honk and Vroom buttons' SIGNAL and MOTOR.
inline constexpr std::array<std::string_view, 2> kTruckClipNames = {"TRUCKHORN", "TRUCKREV"};

// The music: a cheerful loop for the menus and one per game, each
// repeating without a seam and mixed well below the effects. A loop takes
// tens of milliseconds to make, so each is made when first played
// (synthesizeMusic), not with the bank.
inline constexpr std::array<std::string_view, 8> kMusicClipNames = {
    "MUSIC_MENU", "MUSIC_ASSEMBLY", "MUSIC_GARAGE", "MUSIC_COURSE",
    "MUSIC_TRIPLES", "MUSIC_QUIZ", "MUSIC_RUNNER", "MUSIC_PARKING",
};

inline bool isMusicClip(std::string_view name) {
    for (std::string_view m : kMusicClipNames)
        if (m == name) return true;
    return false;
}

// A clip known before it is made: its name, its length and how to make its
// samples. Silence needs only the length, so a game without sound makes
// nothing; an output that plays the clip, or anything that reads its
// samples, has it made then.
struct ClipRecipe {
    std::string name;
    size_t frames = 0;  // samples at kSampleRate, exactly as many as make() gives
    bool seamlessLoop = false;
    std::function<Clip()> make;
};

// The bank's clips as recipes, in the order of synthesizeClips().
std::vector<ClipRecipe> clipRecipes();
// A music loop's recipe (no frames and no make() for a name that is none of
// them).
ClipRecipe musicRecipe(std::string_view name);

// Synthesises the clips of the bank: the sixteen effects, then ENGINE, then
// the garage truck's TRUCKHORN and TRUCKREV.
// Deterministic: the same samples on every run.
std::vector<Clip> synthesizeClips();
// One music loop by name (an empty clip for a name that is none of them).
// Deterministic too.
Clip synthesizeMusic(std::string_view name);

// Clips by name. Clips are never removed, so a clip's index and address stay
// valid for the whole run. A clip added as a recipe is made the first time its
// samples are read (find, at); a music loop's samples may go while it is
// silent (letGo) and come back when it is made again (its recipe, or refill).
class ClipBank {
public:
    // Null when there is no clip of that name. Makes the clip's samples.
    const Clip* find(std::string_view name) const;
    // Makes the clip's samples.
    const Clip& at(int index) const;
    int indexOf(std::string_view name) const;  // -1 when absent
    int size() const { return static_cast<int>(entries_.size()); }
    std::vector<std::string> names() const;
    // What is known of a clip without making it.
    const std::string& nameOf(int index) const;
    double secondsOf(int index) const;
    // Its samples are there now.
    bool made(int index) const;
    // How many times its recipe ran (0 for a clip added with its samples).
    int timesMade(int index) const;

    // False (nothing added) when the name is empty or already taken, or the
    // clip has no samples or no sample rate.
    bool add(Clip clip);
    // False (nothing added) when the name is empty or taken, or the recipe
    // has no length or no make().
    bool add(ClipRecipe recipe);
    // Moves `clip` into the clip of its name whose samples were let go; false
    // (nothing changed) for any other clip, or one without samples.
    bool refill(Clip& clip);
    // Frees a music loop's samples (false for any other clip).
    bool letGo(int index);

private:
    struct Entry {
        Clip clip;
        size_t frames = 0;
        std::function<Clip()> make;  // empty for a clip added with its samples
        int makes = 0;
    };
    Entry& entry(int index) const;

    std::vector<std::unique_ptr<Entry>> entries_;
};

// The run's bank: every clip's name and length at once, its samples when
// they are first read.
ClipBank& clipBank();

}  // namespace ty::audio
