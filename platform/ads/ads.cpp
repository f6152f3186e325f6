/*
 * Stands in for an advertising service with cards and a strip drawn by the game: loads are timed
 * waits, not downloads. One Service, reached through svc(), holds the advertisements, the card on
 * screen and the mode. Loading only stamps a due time; the subsystem's tick completes loads, calls
 * handlers, forgets finished advertisements and reads presses on the card, and its end of frame
 * queues the drawing. An interstitial is created, loaded and then shown at most once, and its card
 * captures the pointer until it ends.
 */
#include "platform/ads/ads.h"

#include <algorithm>

#include "platform/core/camera.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/draw2d.h"
#include "platform/ui/rich_text.h"

namespace ty::ads {

struct Service {
    Mode mode = Mode::House;
    float loadDelay = 1.0f;
    float cardSeconds = 5.0f;
    std::vector<std::shared_ptr<InterstitialAd>> interstitials;
    std::vector<std::shared_ptr<BannerView>> banners;
    std::vector<std::pair<double, std::function<void(const InitializationStatus&)>>> pendingInit;
    // Weak, because the interstitials list keeps the shown one alive; an empty pointer means no
    // card is up.
    std::weak_ptr<InterstitialAd> showing;
    double cardShownAt = 0;
    // Shared by the pointer and the touch path; closeFinger below 0 means that no tracked finger
    // owns the press.
    bool closePressed = false;
    int closeFinger = -1;  // the finger that pressed the close button, if one did

    static double now() { return time::engine::frameTime(); }

    void tick() {
        double t = now();
        // Initialisation callbacks.
        auto inits = std::move(pendingInit);
        // The queue is emptied before any callback runs, so an initialize() made inside one joins
        // the fresh list and waits for the next tick instead of growing the list being walked.
        pendingInit.clear();
        for (auto& [at, fn] : inits) {
            if (at > t) {
                pendingInit.emplace_back(at, std::move(fn));
                continue;
            }
            if (fn) fn(InitializationStatus{mode != Mode::Fail});
        }
        // Interstitial loads.
        for (size_t i = 0; i < interstitials.size(); ++i) {
            // Walked by index and with its own shared pointer, since a loaded handler may create
            // another interstitial and so reallocate the list.
            auto ad = interstitials[i];
            // A load asked for at 10 s with a delay of 1 s has loadAt_ 11 and completes on the
            // first tick at or after that time.
            if (!ad->loading_ || ad->loadAt_ > t) continue;
            ad->loading_ = false;
            if (mode == Mode::Fail) {
                journal::record("ads", "interstitial failed " + ad->unitId_);
                continue;
            }
            ad->loaded_ = true;
            journal::record("ads", "interstitial loaded " + ad->unitId_);
            // Copied so that a handler that changes the advertisement's handler list does not
            // disturb this loop.
            auto handlers = ad->loadedHandlers_;
            for (auto& h : handlers)
                if (h) h(*ad, AdEventArgs{});
        }
        for (auto& b : banners) {
            if (!b->loading_ || b->loadAt_ > t) continue;
            b->loading_ = false;
            if (mode == Mode::Fail) {
                journal::record("ads", "banner failed " + b->unitId_);
                continue;
            }
            b->loaded_ = true;
            journal::record("ads", "banner loaded " + b->unitId_);
        }
        // Forget advertisements nobody else holds once they are done with.
        std::erase_if(interstitials, [](const std::shared_ptr<InterstitialAd>& a) {
            // A count of 1 means that only this list still holds it. One that is loading stays so
            // its handlers get called, and one that is showing stays because the card has only a
            // weak pointer to it.
            return a.use_count() == 1 && !a->loading_ && !a->showing_;
        });
        // Only the newest banner is on screen; the UI keeps clear of it.
        // An older banner stays up until the newer one has loaded.
        if (banners.size() > 1 && banners.back()->loaded_) banners.erase(banners.begin(), banners.end() - 1);
        // Set on each tick, so the inset follows the screen's height and drops to 0 when the only
        // banner fails to load.
        screen::setBottomInset(bannerHeight());
        tickCard(t);
    }

    // The same square serves drawing and hit testing. On a 1920 by 1080 screen it is 151.2 wide
    // with a margin of 43.2, so its left edge is at 1725.6; below a height of about 857 the
    // minimum of 120 takes over.
    Rect closeButton() const {
        Vector2 s = screen::size();
        float size = std::max(120.0f, s.y * 0.14f);
        return {s.x - size - s.y * 0.04f, s.y * 0.04f, size, size};
    }

    // Handles one tick of the card: first the pointer, then single touches, then the timeout. Any
    // of them may finish the card, so showing is looked at again between the steps.
    void tickCard(double t) {
        auto ad = showing.lock();
        if (!ad) return;
        // The card takes the pointer: a press and release on its close button
        // closes it; it also closes by itself after a while.
        Rect close = closeButton();
        if (input::overlayPressed() && close.contains(input::pointerPosition())) closePressed = true;
        // While a finger owns the press, the touch loop decides: the pointer's release then
        // neither closes the card nor clears closePressed.
        if (input::overlayReleased()) {
            if (closePressed && closeFinger < 0 && close.contains(input::pointerPosition())) finishCard("closed");
            if (closeFinger < 0) closePressed = false;
        }
        // Any finger that lands on the button presses it, not only the one
        // holding the pointer: a thumb resting on the screen (holding the
        // tablet) must not keep a child from closing the card.
        if (!showing.lock()) return;
        for (const Touch& f : input::overlayTouches()) {
            if (closeFinger < 0 && f.phase == TouchPhase::Began && close.contains(f.position)) {
                closeFinger = f.fingerId;
                closePressed = true;
            }
            if (f.fingerId != closeFinger) continue;
            // The finger must also lift inside the button. Sliding off and lifting falls through
            // to the next test, which forgets the press and leaves the card up.
            if (f.phase == TouchPhase::Ended && close.contains(f.position)) {
                finishCard("closed");
                return;
            }
            if (f.phase == TouchPhase::Ended || f.phase == TouchPhase::Canceled) {
                closeFinger = -1;
                closePressed = false;
            }
        }
        // A finger that drops out of the list without an Ended or Canceled phase would otherwise
        // keep closeFinger set, and no new finger could press the button.
        if (closeFinger >= 0) {
            bool down = false;
            for (const Touch& f : input::overlayTouches()) down |= f.fingerId == closeFinger;
            if (!down) {
                closeFinger = -1;
                closePressed = false;
            }
        }
        // With cardSeconds at 5, a card shown at 20 s closes on the first tick at or after 25 s; 0
        // turns the timeout off.
        if (showing.lock() && cardSeconds > 0 && t - cardShownAt >= cardSeconds) finishCard("timed out");
    }

    // Ends the card for a press, a timeout, a replacement or closeCard(), with the given word
    // going into the journal. With no card up it records nothing but still clears the press and
    // releases the pointer.
    void finishCard(const char* how) {
        if (auto ad = showing.lock()) {
            ad->showing_ = false;
            journal::record("ads", std::string("interstitial ") + how + " " + ad->unitId_);
        }
        showing.reset();
        closePressed = false;
        closeFinger = -1;
        input::setPointerCaptured(false);
    }

    void draw() {
        Vector2 s = screen::size();
        for (auto& b : banners) {
            if (!b->loaded_) continue;
            float h = bannerHeight();
            // Once the newest banner has loaded it alone is drawn; until then an older loaded one
            // keeps the strip filled.
            if (&b != &banners.back() && banners.back()->loaded_) continue;
            DrawCommand strip;
            strip.rect = {0, s.y - h, s.x, h};
            strip.color = {0.16f, 0.5f, 0.9f, 1};
            draw2d::commands().push_back(strip);
            DrawCommand text;
            text.kind = DrawCommand::Kind::Text;
            text.rect = strip.rect;
            text.text = "Truckyard: more trucks are on the way!";
            // One line: as big as half the strip, smaller when the screen is narrow.
            float size = h * 0.5f;
            float wide = ui::estimateTextSize(text.text, size, false).x;
            float room = s.x - h * 0.5f;
            // On a 640 by 1000 screen the strip is 80 high, so the size starts at 40 and the room
            // is 600; an estimated width of 800 brings the size down to 30.
            if (wide > room && wide > 0) size *= room / wide;
            text.fontSize = size;
            text.color = Color::white();
            draw2d::commands().push_back(text);
        }
        if (!showing.lock()) return;
        DrawCommand dim;
        dim.rect = {0, 0, s.x, s.y};
        dim.color = {0, 0, 0, 0.6f};
        draw2d::commands().push_back(dim);
        DrawCommand card;
        card.rect = {s.x * 0.12f, s.y * 0.12f, s.x * 0.76f, s.y * 0.76f};
        card.color = {1.0f, 0.85f, 0.2f, 1};
        card.cornerRadius = s.y * 0.05f;
        card.outline = {0.9f, 0.45f, 0.1f, 1};
        card.outlineWidth = 8;
        draw2d::commands().push_back(card);
        DrawCommand title;
        title.kind = DrawCommand::Kind::Text;
        title.rect = {card.rect.x, card.rect.y + card.rect.height * 0.2f, card.rect.width, card.rect.height * 0.3f};
        title.text = "Truckyard";
        title.color = {0.2f, 0.25f, 0.6f, 1};
        // The title on one line and the line under it on at most two, within
        // the card's edges: a size from the screen's height, smaller when the
        // card is narrow (a phone held upright).
        const float room = card.rect.width * 0.86f;
        // Scales the size by the share of the width that fits. With room for 500, a text estimated
        // at 1000 wide at size 100 gets size 50 on one line, or 85 with 1.7 lines.
        auto fitted = [room](const std::string& text, float size, float lines) {
            const float wide = ui::estimateTextSize(text, size, false).x;
            return wide > room * lines && wide > 0 ? size * room * lines / wide : size;
        };
        title.fontSize = fitted(title.text, s.y * 0.14f, 1);
        draw2d::commands().push_back(title);
        // Starts as a copy of the title, so it keeps the same kind, colour, left edge, width and
        // height; only the top, text and size change.
        DrawCommand line = title;
        line.rect.y = card.rect.y + card.rect.height * 0.55f;
        line.text = "Big trucks, happy drivers!";
        // two lines' worth of width: the wrap breaks at a space, so a little less
        line.fontSize = fitted(line.text, s.y * 0.07f, 1.7f);
        draw2d::commands().push_back(line);
        Rect close = closeButton();
        DrawCommand button;
        button.rect = close;
        button.color = closePressed ? Color{0.75f, 0.2f, 0.2f, 1} : Color{0.95f, 0.3f, 0.3f, 1};
        // Half the width as the corner radius turns the square button into a circle.
        button.cornerRadius = close.width * 0.5f;
        button.outline = Color::white();
        button.outlineWidth = 6;
        draw2d::commands().push_back(button);
        DrawCommand x;
        x.kind = DrawCommand::Kind::Text;
        x.rect = close;
        x.text = "X";
        x.fontSize = close.height * 0.6f;
        x.color = Color::white();
        draw2d::commands().push_back(x);
    }
};

namespace {
// Built on the first call and shared by everything here; reset() assigns over it, so references to
// it stay valid.
Service& svc() {
    static Service s;
    return s;
}

// Ties the service to the frame: state advances with the pointer events even when nothing is
// drawn, so loads and timeouts also work in a headless run.
class AdsSubsystem : public Subsystem {
public:
    void pointerEvents() override { svc().tick(); }
    // Only for something that shows the list: a headless run draws nothing.
    void endOfFrame() override {
        if (draw2d::shown()) svc().draw();
    }
};
}  // namespace

// Only marks the load as begun; tick finishes it. Calling again while it is loading restarts the
// delay. In Mode::None nothing is marked, so an interstitial that never loaded is refused by
// show().
void InterstitialAd::loadAd(const AdRequest&) {
    journal::record("ads", "interstitial load " + unitId_);
    Service& s = svc();
    if (s.mode == Mode::None) return;  // never loads
    loading_ = true;
    loadAt_ = Service::now() + s.loadDelay;
}

void InterstitialAd::show() {
    if (!loaded_ || shownOnce_) {
        journal::record("ads", std::string("interstitial show refused (") + (loaded_ ? "shown already" : "not loaded") +
                                   ") " + unitId_);
        return;
    }
    journal::record("ads", "interstitial show " + unitId_);
    Service& s = svc();
    // The old card must be finished before the new state is set: finishCard clears showing and
    // releases the pointer, which would undo the lines below.
    if (auto current = s.showing.lock(); current && current.get() != this) s.finishCard("replaced");
    shownOnce_ = true;
    showing_ = true;
    // This needs an object owned by a shared pointer, as createInterstitial makes it; otherwise
    // the weak pointer is empty and no card appears.
    s.showing = weak_from_this();
    s.cardShownAt = Service::now();
    input::setPointerCaptured(true);
}

// The size and position are ignored: draw() puts the strip across the full width at the bottom.
BannerView::BannerView(std::string unitId, AdSize, AdPosition) : unitId_(std::move(unitId)) {}

void BannerView::loadAd(const AdRequest&) {
    journal::record("ads", "banner load " + unitId_);
    Service& s = svc();
    if (s.mode == Mode::None) return;
    loading_ = true;
    loadAt_ = Service::now() + s.loadDelay;
    // Reserves the strip at once rather than at the next tick.
    screen::setBottomInset(bannerHeight());
}

// The callback is queued even though it is due now, so it runs from a tick and not inside this
// call.
void initialize(std::function<void(const InitializationStatus&)> done) {
    journal::record("ads", "initialize");
    svc().pendingInit.emplace_back(Service::now(), std::move(done));
}

// The list's copy lets tick find the advertisement; it is dropped once the caller has let go and
// it is neither loading nor showing.
std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) {
    auto ad = std::make_shared<InterstitialAd>(unitId);
    svc().interstitials.push_back(ad);
    return ad;
}

std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) {
    journal::record("ads", "banner create " + unitId);
    auto b = std::make_shared<BannerView>(unitId, size, position);
    svc().banners.push_back(b);
    return b;
}

void declareSettings() {
    settings::declare("ads.mode", "house", "Advertising: house (offline cards of the game's own), none, or fail.");
    settings::declare("ads.load_delay", "1.0", "Seconds a house advertisement takes to load.", 0, 3600);
    settings::declare("ads.card_seconds", "5.0", "Seconds before a house card closes by itself (0: only its button).", 0, 3600);
    settings::declare("ads.interstitial_unit", "house-interstitial", "Unit identifier of the shared interstitial.");
    settings::declare("ads.interstitial_unit_game11", "house-interstitial-parking",
                      "Unit identifier of the parking game's interstitial.");
    settings::declare("ads.banner_unit", "house-banner", "Unit identifier of the banner.");
}

// An unknown mode turns advertising off instead of falling back to the declared default.
void configureFromSettings() {
    std::string m = settings::getString("ads.mode");
    if (m == "house") setMode(Mode::House);
    else if (m == "none") setMode(Mode::None);
    else if (m == "fail") setMode(Mode::Fail);
    else {
        log::error("ads.mode '" + m + "' is not house, none or fail; advertising is off");
        setMode(Mode::None);
    }
    setLoadDelay(settings::getFloat("ads.load_delay"));
    svc().cardSeconds = std::max(0.0f, settings::getFloat("ads.card_seconds"));
}

void setMode(Mode m) { svc().mode = m; }
Mode mode() { return svc().mode; }
// A negative delay counts as 0. Loads already begun keep the due time they were given.
void setLoadDelay(float seconds) { svc().loadDelay = std::max(0.0f, seconds); }
std::string unitSetting(const std::string& key) { return settings::getString(key); }

// The strip is 8 percent of the screen's height but at least 50: 86.4 at a height of 1080, and 50
// at 600, where 8 percent would be 48.
float bannerHeight() {
    // The strip is kept from the banner's request on, so that what the UI
    // lays out above it does not jump when the banner arrives.
    for (auto& b : svc().banners)
        if (b->isLoaded() || b->isLoading()) return std::max(50.0f, screen::size().y * 0.08f);
    return 0;
}

bool cardShowing() { return static_cast<bool>(svc().showing.lock()); }
void closeCard() { svc().finishCard("closed"); }

Subsystem& subsystem() {
    static AdsSubsystem sub;
    return sub;
}

void reset() {
    Service& s = svc();
    // The capture is held by the input code, not by Service, so it must be released while showing
    // can still tell that a card is up.
    if (s.showing.lock()) input::setPointerCaptured(false);
    Mode m = s.mode;
    float d = s.loadDelay;
    // Drops the lists, the queued callbacks and the card together; the mode and load delay saved
    // above are put back afterwards.
    s = Service{};
    screen::setBottomInset(0);
    s.mode = m;
    s.loadDelay = d;
}

}  // namespace ty::ads
