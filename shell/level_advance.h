#pragma once
// The level-complete panel's button: it advances the game's level counter,
// asks for an interstitial advertisement and reloads the level scene, which
// builds the next level from the counter. Also the two advertising
// behaviours placed in scenes: the service's initialisation and the banner.
#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Adds one to a level counter and starts again at 1 above the limit.
void advanceLevel(const std::string& key, int limit);

// The shared behaviour of the six next-level buttons.
class NextLevelBase : public ty::Behaviour {
public:
    // The interstitial unit this button asks for (a configuration value).
    std::string gameOverAD;
    // The advertisement asked for by the last press (owned with the service,
    // so it outlives this scene).
    std::shared_ptr<ty::ads::InterstitialAd> ad;

    // The panel has just been shown: the level is won.
    void onStart() override;
    void NextLevel();

protected:
    // The unit is fixed when the button is made, from the settings key given:
    // it holds whether or not the panel was ever shown before a press.
    explicit NextLevelBase(const char* unitSettingKey);
    // The game's own step: advance its counter.
    virtual void advance() = 0;
};

// The settings keys of the two interstitial units.
inline constexpr const char* kSharedInterstitialUnit = "ads.interstitial_unit";
inline constexpr const char* kGame11InterstitialUnit = "ads.interstitial_unit_game11";

class NextLevelGame1 : public NextLevelBase {
public:
    NextLevelGame1() : NextLevelBase(kSharedInterstitialUnit) {}
private:
    void advance() override;
};
class NextLevelGame3 : public NextLevelBase {
public:
    NextLevelGame3() : NextLevelBase(kSharedInterstitialUnit) {}
private:
    void advance() override;
};
class NextLevelGame7 : public NextLevelBase {
public:
    NextLevelGame7() : NextLevelBase(kSharedInterstitialUnit) {}
private:
    void advance() override;
};
class NextLevelMTGame4 : public NextLevelBase {
public:
    NextLevelMTGame4() : NextLevelBase(kSharedInterstitialUnit) {}
private:
    void advance() override;
};
class NextLevelQTGame5 : public NextLevelBase {
public:
    NextLevelQTGame5() : NextLevelBase(kSharedInterstitialUnit) {}
private:
    void advance() override;
};
class NextLevelGame11Routelay : public NextLevelBase {
public:
    NextLevelGame11Routelay() : NextLevelBase(kGame11InterstitialUnit) {}
private:
    void advance() override;
};

// Initialises the advertising service on its first frame.
class AdsInitialize : public ty::Behaviour {
public:
    void onStart() override;
};

// Puts a banner at the bottom of the screen on its first frame.
class AdsBanner : public ty::Behaviour {
public:
    std::shared_ptr<ty::ads::BannerView> bannerView;
    void onStart() override { RequestBanner(); }
    void RequestBanner();
};

void registerLevelAdvanceTypes(ty::Registry& r);

}  // namespace truckyard
