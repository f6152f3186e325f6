#pragma once
// The garage's own friendly truck, a picture in a corner of the screen: a
// tap sounds its horn, then revs its engine, while the truck hops on its
// wheels and shakes. Taps while it plays are ignored, so a child tapping
// over and over never piles sounds on sounds.
#include "platform/audio/audio_source.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

namespace truckyard {

// The scene must wire up: on the truck's own UI element, an Image showing
// restPicture, a Button whose onClick calls GarageTruck.Tap and an
// AudioSource (playOnAwake off) for both sounds; `source` and `picture`
// name them. The truck moves by its entity's local position and scale, so
// its UiRect is where it rests.
class GarageTruck : public ty::Behaviour {
public:
    // ---- set by the scene ----
    ty::Handle<ty::audio::AudioSource> source;
    ty::Handle<ty::Image> picture;
    ty::AssetRef horn;           // the toy horn, TRUCKHORN
    ty::AssetRef rev;            // the engine rev, TRUCKREV
    ty::AssetRef restPicture;    // the truck smiling
    ty::AssetRef honkPicture;    // the truck with its mouth open, shown while it honks
    float revDelay = 0.45f;      // seconds from the horn to the rev: the horn's length
    float playTime = 1.3f;       // seconds a tap plays (horn and rev); taps meanwhile are ignored
    float hopHeight = 36;        // reference pixels: the top of each of the two hops
    float shakeWidth = 7;        // reference pixels each way while the engine revs
    float shakeRate = 14;        // shakes a second

    // ---- run-time state (scripts read it) ----
    // Playing a tap now, and how long since it began (seconds).
    bool isPlaying() const { return playing_; }
    float playedFor() const { return playedFor_; }
    // Taps that played (ignored ones not counted).
    int taps() const { return taps_; }

    void onUpdate() override;
    void onDisable() override;

    // The button's action: honk and rev now, unless a tap is still playing.
    void Tap();
    void Rev();

private:
    // Puts the truck where it is `t` seconds into a tap's play.
    void pose(float t);
    void showPicture(const ty::AssetRef& name);

    bool playing_ = false;
    float playedFor_ = 0;
    int taps_ = 0;
};

void registerGarageTypes(ty::Registry& r);

}  // namespace truckyard
