#pragma once
// Advertising. The game asks for a banner at the bottom of the screen and for
// an interstitial on every advance to the next level. The shipped service is
// offline "house" advertising: a load completes after a configurable delay and
// shows a full-screen card of the game's own with a big close button. Modes:
// "house", "none" (nothing ever loads) and "fail" (every load fails). Unit
// identifiers and the mode come from the settings file.
//
// Advertisement objects belong to the service, not to a scene: a handle
// stays valid after the scene that asked for it is gone, so a loaded callback
// that arrives after a scene change can still show the advertisement.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ty {
class Subsystem;

namespace ads {

enum class Mode { House, None, Fail };

struct InitializationStatus {
    bool ready = false;
};

// A request with no options set (the game never sets any).
struct AdRequest {};
class AdRequestBuilder {
public:
    AdRequest build() const { return {}; }
};

enum class AdSize { Banner };           // the standard 320x50 banner
enum class AdPosition { Bottom };

struct AdEventArgs {};

class InterstitialAd;
// Loaded callbacks get the advertisement that loaded and empty arguments.
using LoadedHandler = std::function<void(InterstitialAd& sender, const AdEventArgs& args)>;

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    explicit InterstitialAd(std::string unitId) : unitId_(std::move(unitId)) {}
    const std::string& unitId() const { return unitId_; }
    void loadAd(const AdRequest& request);
    // Handlers added after the load was asked for still hear of it.
    void onAdLoaded(LoadedHandler handler) { loadedHandlers_.push_back(std::move(handler)); }
    bool isLoaded() const { return loaded_; }
    bool isShowing() const { return showing_; }
    // Shows the card over whatever scene runs; does nothing unless loaded.
    void show();

private:
    friend struct Service;
    std::string unitId_;
    std::vector<LoadedHandler> loadedHandlers_;
    bool loading_ = false;
    bool loaded_ = false;
    bool showing_ = false;
    bool shownOnce_ = false;
    double loadAt_ = 0;
};

class BannerView {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    const std::string& unitId() const { return unitId_; }
    void loadAd(const AdRequest& request);
    bool isLoaded() const { return loaded_; }
    bool isLoading() const { return loading_; }

private:
    friend struct Service;
    std::string unitId_;
    bool loading_ = false;
    bool loaded_ = false;
    double loadAt_ = 0;
};

// Initialises the service; `done` is called with the status (asynchronously,
// on a later frame, as a real network service would).
void initialize(std::function<void(const InitializationStatus&)> done);

// Creates advertisements owned by the service.
std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId);
std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position);

// Settings: "ads.mode", "ads.load_delay", "ads.card_seconds" and the three
// unit identifiers "ads.interstitial_unit", "ads.interstitial_unit_game11",
// "ads.banner_unit".
void declareSettings();
void configureFromSettings();
void setMode(Mode m);
Mode mode();
void setLoadDelay(float seconds);
std::string unitSetting(const std::string& key);

// The height in screen pixels the banner takes at the bottom, from its request
// on (0 without a banner loading or loaded): the UI lays its canvases out
// above it, so the banner never covers a game's buttons, and they do not
// move when it arrives.
float bannerHeight();
// True while an interstitial card covers the screen (it takes all input).
bool cardShowing();
// Closes the card, as its close button does.
void closeCard();

// The frame's advertising work (load timers, callbacks, drawing the card and
// the banner, the card's close button).
Subsystem& subsystem();
// Drops every advertisement (tests).
void reset();

}  // namespace ads
}  // namespace ty
