// The house banner: its strip is kept from the request on, so the UI above it
// does not move when it arrives, and its text stays on one line on a narrow
// screen; the card's text stays within the card.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ads/ads.h"
#include "platform/core/camera.h"
#include "platform/render/draw2d.h"
#include "platform/ui/rich_text.h"
#include "test_support.h"

namespace {

using namespace ty;

class AdsBanner : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ads::reset();
        ads::setMode(ads::Mode::House);
        ads::setLoadDelay(1.0f);
        w().addSubsystem(&ads::subsystem());
        draw2d::setShown(true);  // these tests read the list, as a renderer would
        ASSERT_TRUE(load("entity Empty { }"));
    }
    void TearDown() override {
        w().removeSubsystem(&ads::subsystem());
        ads::reset();
        draw2d::clear();
        draw2d::setShown(false);
        screen::setSize({1280, 720});
        EngineTest::TearDown();
    }
    static std::shared_ptr<ads::BannerView> request() {
        auto b = ads::createBanner("unit", ads::AdSize::Banner, ads::AdPosition::Bottom);
        b->loadAd(ads::AdRequest{});
        return b;
    }
};

TEST_F(AdsBanner, TheStripIsKeptFromTheRequestOn) {
    screen::setSize({1280, 720});
    EXPECT_EQ(screen::bottomInset(), 0);
    auto banner = request();
    const float strip = screen::bottomInset();
    EXPECT_GT(strip, 0) << "before it has loaded";
    frames(30);
    EXPECT_FALSE(banner->isLoaded());
    EXPECT_EQ(screen::bottomInset(), strip);
    frames(40);
    ASSERT_TRUE(banner->isLoaded());
    EXPECT_EQ(screen::bottomInset(), strip) << "no jump when it arrives";
}

TEST_F(AdsBanner, ABannerThatFailsGivesItsStripBack) {
    ads::setMode(ads::Mode::Fail);
    request();
    EXPECT_GT(screen::bottomInset(), 0);
    frames(70);
    EXPECT_EQ(screen::bottomInset(), 0);
}

TEST_F(AdsBanner, ItsTextStaysOnOneLine) {
    for (Vector2 size : {Vector2{1280, 720}, Vector2{720, 1280}, Vector2{480, 800}}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        screen::setSize(size);
        request();
        frames(70);
        const auto& cmds = draw2d::commands();
        auto text = std::find_if(cmds.begin(), cmds.end(), [](const DrawCommand& d) { return d.kind == DrawCommand::Kind::Text; });
        ASSERT_NE(text, cmds.end());
        Vector2 need = ui::estimateTextSize(text->text, text->fontSize, false);
        EXPECT_LE(need.x, size.x) << "wider than the screen would wrap or be cut";
        EXPECT_LE(need.y, text->rect.height) << "one line in the strip";
        draw2d::clear();
    }
}

// The interstitial card's title on one line and its slogan on at most two,
// within the card's edges, on every shape (upright, the title at its size
// for the screen's height was wider than the card and the screen).
TEST_F(AdsBanner, TheCardsTextStaysWithinTheCard) {
    for (Vector2 size : {Vector2{1280, 720}, Vector2{1024, 768}, Vector2{720, 1280}, Vector2{1080, 2340}}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        screen::setSize(size);
        auto card = ads::createInterstitial("unit");
        card->loadAd(ads::AdRequest{});
        frames(70);
        ASSERT_TRUE(card->isLoaded());
        card->show();
        draw2d::clear();
        frames(1);
        ASSERT_TRUE(ads::cardShowing());
        struct Line {
            const char* text;
            float lines;  // at most
        };
        for (const Line& line : {Line{"Truckyard", 1}, Line{"Big trucks, happy drivers!", 2}}) {
            SCOPED_TRACE(line.text);
            const auto& cmds = draw2d::commands();
            auto d = std::find_if(cmds.begin(), cmds.end(), [&](const DrawCommand& c) { return c.text == line.text; });
            ASSERT_NE(d, cmds.end());
            const float wide = ui::estimateTextSize(d->text, d->fontSize, false).x;
            EXPECT_LE(wide, d->rect.width * line.lines) << "cut at the card's edges";
        }
        ads::closeCard();
        frames(1);
        draw2d::clear();
    }
}

}  // namespace
