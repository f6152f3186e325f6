#include "shell/level_advance.h"

#include <cstdint>
#include <limits>

#include "platform/core/world.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

void advanceLevel(const std::string& key, int limit) {
    ty::PreferenceStore& prefs = ty::preferences();
    const int32_t level = prefs.getInt(key);
    // One write of the result: a game killed between two writes could keep
    // a level past the limit, which builds no level at all. The largest value
    // a key can hold is above every limit, so it starts again at 1 rather
    // than overflowing.
    const bool past = level == std::numeric_limits<int32_t>::max() || level + 1 > limit;
    prefs.setInt(key, past ? 1 : level + 1);
}

NextLevelBase::NextLevelBase(const char* unitSettingKey) : gameOverAD(ty::ads::unitSetting(unitSettingKey)) {}

void NextLevelBase::onStart() { SoundManager::play(FxTypes::GAMEWIN); }

void NextLevelBase::NextLevel() {
    SoundManager::play(FxTypes::BUTTONPRESS);
    advance();
    ad = ty::ads::createInterstitial(gameOverAD);
    ad->loadAd(ty::ads::AdRequestBuilder().build());
    // The callback shows the advertisement that loaded, not this button's
    // field: it arrives after the reload, when this behaviour is gone.
    ad->onAdLoaded([](ty::ads::InterstitialAd& sender, const ty::ads::AdEventArgs&) { sender.show(); });
    ty::world().reloadScene();
}

void NextLevelGame1::advance() { advanceLevel(keys::levelTruckGame1, limits::Game1); }
void NextLevelGame3::advance() { advanceLevel(keys::levelTruckGame3, limits::Game3); }
void NextLevelGame7::advance() {
    // Only the chosen operation's level moves on.
    if (const std::string* key = runnerLevelKey(ty::preferences().getInt(keys::Game1NumberZnak)))
        advanceLevel(*key, limits::Game7);
}
void NextLevelMTGame4::advance() { advanceLevel(keys::Game4MatchTriple, limits::Game4); }
void NextLevelQTGame5::advance() { advanceLevel(keys::Game5CurrentNumber, limits::Game5); }
void NextLevelGame11Routelay::advance() { advanceLevel(keys::Game11Routelay, limits::Game11); }

void AdsInitialize::onStart() {
    // The initialisation status does not matter to the game.
    ty::ads::initialize([](const ty::ads::InitializationStatus&) {});
}

void AdsBanner::RequestBanner() {
    bannerView = ty::ads::createBanner(ty::ads::unitSetting("ads.banner_unit"), ty::ads::AdSize::Banner,
                                       ty::ads::AdPosition::Bottom);
    bannerView->loadAd(ty::ads::AdRequestBuilder().build());
}

namespace {
template <class T>
void registerNextLevel(ty::Registry& r, const char* name) {
    r.add<T>(name)
        .template property<std::string>("gameOverAD", [](const T& t) { return t.gameOverAD; }, nullptr)
        .template property<std::string>("ad", [](const T& t) { return t.ad ? t.ad->unitId() : std::string(); }, nullptr)
        .method("NextLevel", &T::NextLevel);
}
}  // namespace

void registerLevelAdvanceTypes(ty::Registry& r) {
    registerNextLevel<NextLevelGame1>(r, "NextLevelGame1");
    registerNextLevel<NextLevelGame3>(r, "NextLevelGame3");
    registerNextLevel<NextLevelGame7>(r, "NextLevelGame7");
    registerNextLevel<NextLevelMTGame4>(r, "NextLevelMTGame4");
    registerNextLevel<NextLevelQTGame5>(r, "NextLevelQTGame5");
    registerNextLevel<NextLevelGame11Routelay>(r, "NextLevelGame11Routelay");
    r.add<AdsInitialize>("AdsInitialize");
    r.add<AdsBanner>("AdsBanner")
        .property<std::string>(
            "bannerView", [](const AdsBanner& b) { return b.bannerView ? b.bannerView->unitId() : std::string(); },
            nullptr)
        .method("RequestBanner", &AdsBanner::RequestBanner);
}

}  // namespace truckyard
