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

    void onCreate() override;
    // The panel has just been shown: the level is won.
    void onStart() override;
    void NextLevel();

protected:
    // The game's own step: advance its counter.
    virtual void advance() = 0;
    // The settings key of the unit identifier.
    virtual const char* unitKey() const { return "ads.interstitial_unit"; }
};

class NextLevelGame1 : public NextLevelBase {
    void advance() override;
};
class NextLevelGame3 : public NextLevelBase {
    void advance() override;
};
class NextLevelGame7 : public NextLevelBase {
    void advance() override;
};
class NextLevelMTGame4 : public NextLevelBase {
    void advance() override;
};
class NextLevelQTGame5 : public NextLevelBase {
    void advance() override;
};
class NextLevelGame11Routelay : public NextLevelBase {
    void advance() override;
    const char* unitKey() const override { return "ads.interstitial_unit_game11"; }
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
