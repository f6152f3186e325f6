#include "shell/garage_truck.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace truckyard {

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

void GarageTruck::Tap() {
    if (playing_) return;
    ty::audio::AudioSource* s = source.get();
    if (!s || !horn || !rev) {
        ty::log::warning("GarageTruck on '" + entity().path() + "': no source, horn or rev");
        return;
    }
    playing_ = true;
    playedFor_ = 0;
    ++taps_;
    // The truck's own clip: a new one stops what it played before, so its
    // two sounds never overlap each other either.
    s->setClip(horn);
    s->play();
    showPicture(honkPicture);
    callLater("Rev", revDelay);
}

void GarageTruck::Rev() {
    if (!playing_) return;
    showPicture(restPicture);
    if (ty::audio::AudioSource* s = source.get()) {
        s->setClip(rev);
        s->play();
    }
}

void GarageTruck::onUpdate() {
    if (!playing_) return;
    playedFor_ += ty::time::deltaTime();
    if (playedFor_ >= playTime) {
        playing_ = false;
        playedFor_ = 0;
        pose(-1);
        return;
    }
    pose(playedFor_);
}

// Left mid-play (the scene goes on without it): at rest, ready for a tap.
void GarageTruck::onDisable() {
    playing_ = false;
    playedFor_ = 0;
    cancelCalls("Rev");
    pose(-1);
    showPicture(restPicture);
}

// While the horn sounds, two hops, one a toot, squashing a little as the
// wheels land; while the engine revs, a shake from side to side that dies
// away. A time below zero is at rest.
void GarageTruck::pose(float t) {
    float x = 0, y = 0, sx = 1, sy = 1;
    if (t >= 0 && t < revDelay) {
        const float hop = revDelay / 2;
        const float u = std::fmod(t, hop) / hop;  // 0 to 1 through one hop
        y = hopHeight * std::sin(kPi * u);
        const float squash = 0.06f * std::max(0.0f, 1 - 4 * std::min(u, 1 - u));  // at take-off and landing
        sx = 1 + squash;
        sy = 1 - squash;
    } else if (t >= revDelay) {
        const float u = (t - revDelay) / std::max(0.01f, playTime - revDelay);
        const float fade = std::max(0.0f, 1 - u);
        x = shakeWidth * fade * std::sin(2 * kPi * shakeRate * (t - revDelay));
        sy = 1 + 0.03f * fade * std::sin(4 * kPi * shakeRate * (t - revDelay));
    }
    ty::Transform& tr = transform();
    tr.setLocalPosition({x, y, 0});
    tr.setLocalScale({sx, sy, 1});
}

void GarageTruck::showPicture(const ty::AssetRef& name) {
    if (ty::Image* img = picture.get(); img && name) img->sprite = name;
}

void registerGarageTypes(ty::Registry& r) {
    r.add<GarageTruck>("GarageTruck")
        .field("source", &GarageTruck::source)
        .field("picture", &GarageTruck::picture)
        .field("horn", &GarageTruck::horn)
        .field("rev", &GarageTruck::rev)
        .field("restPicture", &GarageTruck::restPicture)
        .field("honkPicture", &GarageTruck::honkPicture)
        .field("revDelay", &GarageTruck::revDelay)
        .field("playTime", &GarageTruck::playTime)
        .field("hopHeight", &GarageTruck::hopHeight)
        .field("shakeWidth", &GarageTruck::shakeWidth)
        .field("shakeRate", &GarageTruck::shakeRate)
        .property<bool>("playing", [](const GarageTruck& t) { return t.isPlaying(); }, nullptr)
        .property<float>("playedFor", [](const GarageTruck& t) { return t.playedFor(); }, nullptr)
        .property<int>("taps", [](const GarageTruck& t) { return t.taps(); }, nullptr)
        .method("Tap", &GarageTruck::Tap)
        .method("Rev", &GarageTruck::Rev);
}

}  // namespace truckyard
