// The house networks as a player meets them: real panels on the UI, real timers.
#include "ads/house/HouseAdsOverlay.h"
#include "ads/house/HouseBrenvoAds.h"
#include "ads/house/HousePelmorAds.h"
#include "ads/house/PromotedGames.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace bulwark;
using engine::BrenvoShowResult;
using engine::PelmorAdPosition;

namespace {

// Each call makes a separate image, so the slideshow test can tell two slides apart by address.
std::shared_ptr<const engine::Image> Picture(float shade) {
    return std::make_shared<const engine::Image>(9, 16, engine::Color{shade, shade, shade, 1});
}

// The store address ends in the number of screenshots, 3 by default, which the store test checks.
// Zero screenshots gives a game that has an icon but nothing for a slideshow.
PromotedGame Game(std::string title, int screenshots = 3) {
    PromotedGame g{std::move(title), "https://store.example/" + std::to_string(screenshots), Picture(0.9f), {}};
    for (int i = 0; i < screenshots; ++i) g.screenshots.push_back(Picture(0.1f * static_cast<float>(i + 1)));
    return g;
}

// Members are built in order and destroyed in reverse: both networks use the world and the
// inventory, so they must stay below them. Tests that swap the inventory build networks of their
// own from the new one.
struct HouseWorld {
    test::TestWorld t;
    std::shared_ptr<PromotedGames> inventory = std::make_shared<PromotedGames>();
    std::shared_ptr<engine::RecordingUrlOpener> opener = std::make_shared<engine::RecordingUrlOpener>();
    HousePelmorAds pelmor{t.world, inventory};
    HouseBrenvoAds brenvo{t.world, inventory};

    HouseWorld() {
        t.world.AddSystem<engine::UISystem>();
        t.world.services().urlOpener = opener;
        inventory->Add(Game("Lantern Keep"));
    }
    engine::GameObject* Find(const char* name) { return t.world.Find(name); }
    std::string Text(const char* name) {
        engine::GameObject* o = Find(name);
        auto* text = o ? o->GetComponent<engine::UIText>() : nullptr;
        // The marker keeps a missing widget apart from one whose text is empty.
        return text ? text->text() : "<none>";
    }
    // False also means that the widget is absent, so a test expecting false should know from
    // elsewhere that it exists. A widget that is found must have a Button.
    bool Interactable(const char* name) {
        engine::GameObject* o = Find(name);
        return o && o->GetComponent<engine::Button>()->interactable();
    }
};

} // namespace

TEST(HouseAdsTest, InterstitialLoadsInTheBackgroundAndNeedsSomethingToPromote) {
    HouseWorld w;
    auto ad = w.pelmor.CreateInterstitial("unit");
    ad->LoadAd({true, {"ID"}, {"Game"}});
    EXPECT_FALSE(ad->IsLoaded()) << "a load under way";
    EXPECT_EQ(w.pelmor.lastInterstitialRequest.keywords, std::vector<std::string>{"Game"});
    w.t.RunFor(HouseAdsOverlay::kLoadSeconds + 0.1f);
    EXPECT_TRUE(ad->IsLoaded());

    // Two ways to fail: first an empty inventory, then a network told to fail although a game is
    // there.
    for (bool emptyInventory : {true, false}) {
        HouseWorld f;
        if (emptyInventory) f.inventory = std::make_shared<PromotedGames>();
        HousePelmorAds pelmor{f.t.world, f.inventory};
        pelmor.failLoads = !emptyInventory;
        auto failing = pelmor.CreateInterstitial("unit");
        failing->LoadAd({});
        // Waits past the time limit, so the load has been given up and is not merely slow.
        f.t.RunFor(HouseAdsOverlay::kLoadTimeout + 1);
        EXPECT_FALSE(failing->IsLoaded());
        // Showing an ad that never loaded must do nothing, not open an empty panel.
        failing->Show();
        EXPECT_EQ(f.Find("HouseAdPanel"), nullptr);
    }
}

TEST(HouseAdsTest, ALoadWaitsForPicturesStillOnTheirWay) {
    HouseWorld w;
    w.inventory = std::make_shared<PromotedGames>();
    HousePelmorAds pelmor{w.t.world, w.inventory};
    auto ad = pelmor.CreateInterstitial("unit");
    ad->LoadAd({});
    w.t.RunFor(2);
    EXPECT_FALSE(ad->IsLoaded());
    // LoadAd is not called again: the load already under way has to pick up the late game.
    w.inventory->Add(Game("Late Arrival"));
    w.t.RunFor(1);
    EXPECT_TRUE(ad->IsLoaded());
}

TEST(HouseAdsTest, FullScreenAdShowsTheGameOpensItsStoreAndClosesOnlyAfterThreeSeconds) {
    HouseWorld w;
    auto ad = w.pelmor.CreateInterstitial("unit");
    ad->LoadAd({});
    w.t.RunFor(1);
    ad->Show();
    w.t.Frames(1);
    ASSERT_NE(w.Find("HouseAdPanel"), nullptr);
    EXPECT_FALSE(ad->IsLoaded()) << "shown: gone";
    EXPECT_EQ(w.Text("HouseAdTitle"), "Lantern Keep");
    EXPECT_NE(w.Find("HouseAdScreenshot")->GetComponent<engine::RawImage>()->texture(), nullptr);
    EXPECT_NE(w.Find("HouseAdIcon")->GetComponent<engine::RawImage>()->texture(), nullptr);

    ASSERT_TRUE(w.t.TapWidget("HouseAdOpenStore"));
    EXPECT_EQ(w.opener->opened, std::vector<std::string>{"https://store.example/3"});

    EXPECT_FALSE(w.Interactable("HouseAdClose"));
    // The button is there but not live, so the tap must leave the panel open.
    w.t.TapWidget("HouseAdClose");
    EXPECT_NE(w.Find("HouseAdPanel"), nullptr) << "not yet";
    // One frame and two taps of two frames each have passed since the panel opened, about 0.08 s.
    // This wait therefore ends about 0.12 s before the delay is over, and the 0.3 s below goes
    // about 0.18 s beyond it.
    w.t.RunFor(HouseAdsOverlay::kCloseDelay - 0.2f);
    EXPECT_FALSE(w.Interactable("HouseAdClose"));
    w.t.RunFor(0.3f);
    EXPECT_TRUE(w.Interactable("HouseAdClose"));
    EXPECT_EQ(w.Text("HouseAdCloseLabel"), "Close");
    w.t.TapWidget("HouseAdClose");
    w.t.Frames(1);
    EXPECT_EQ(w.Find("HouseAdPanel"), nullptr);
}

TEST(HouseAdsTest, RewardedSlideshowCountsDownAndReportsHowItEnded) {
    struct Case {
        const char* what;
        int screenshots;
        bool skip;
        std::optional<BrenvoShowResult> brenvo;
        int pelmorRewards;
    } cases[] = {
        {"watched to the end", 3, false, BrenvoShowResult::Finished, 1},
        {"skipped", 3, true, BrenvoShowResult::Skipped, 0},
        {"a picture is missing", 0, false, BrenvoShowResult::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both networks play the same slideshow but report differently: Brenvo names one of three
        // results, while Pelmor only announces a reward, so skipping and failing both leave its
        // count at 0.
        for (bool viaBrenvo : {true, false}) {
            HouseWorld w;
            w.inventory = std::make_shared<PromotedGames>();
            w.inventory->Add(Game("Lantern Keep", c.screenshots));
            HousePelmorAds pelmor{w.t.world, w.inventory};
            HouseBrenvoAds brenvo{w.t.world, w.inventory};
            std::optional<BrenvoShowResult> result;
            int rewards = 0;
            // Declared after the counter and the network, so it disconnects before either of them
            // is destroyed.
            engine::ScopedConnection reward =
                pelmor.RewardedVideo().onRewarded.Connect([&](auto*, const auto&) { ++rewards; });
            if (viaBrenvo) {
                // The question itself starts the load, which is why it is asked once, given a
                // second and then asked again.
                EXPECT_FALSE(brenvo.IsReady("rewardedVideo")) << "starts loading when first asked";
                w.t.RunFor(1);
                ASSERT_TRUE(brenvo.IsReady("rewardedVideo"));
                brenvo.Show("rewardedVideo", [&](BrenvoShowResult r) { result = r; });
            } else {
                pelmor.RewardedVideo().LoadAd({}, "unit");
                w.t.RunFor(1);
                ASSERT_TRUE(pelmor.RewardedVideo().IsLoaded());
                pelmor.RewardedVideo().Show();
            }
            w.t.Frames(1);
            // Without screenshots the video still reports that it is loaded; it fails only when
            // shown, and no panel is left to look at.
            if (c.screenshots > 0) {
                ASSERT_NE(w.Find("HouseVideoPanel"), nullptr);
                auto* slide = w.Find("HouseVideoSlide")->GetComponent<engine::RawImage>();
                const engine::Image* first = slide->texture();
                w.t.RunFor(5);
                // The label stands at 10 after five seconds, so the further 10.2 s below run past
                // the end of the countdown.
                EXPECT_EQ(w.Text("HouseVideoCountdown"), "Reward in 10");
                EXPECT_NE(slide->texture(), first) << "the slideshow moved on";
                if (c.skip) w.t.TapWidget("HouseVideoSkip");
                else w.t.RunFor(10.2f);
            }
            // Gives the tap or the end of the countdown time to close the panel and report before
            // the checks.
            w.t.Frames(2);
            EXPECT_EQ(w.Find("HouseVideoPanel"), nullptr);
            if (viaBrenvo) EXPECT_EQ(result, c.brenvo);
            else EXPECT_EQ(rewards, c.pelmorRewards);
        }
    }
}

TEST(HouseAdsTest, BannerStripSitsAtItsPositionOpensTheStoreAndGoesWhenDestroyed) {
    const engine::RectF canvas{0, 0, engine::Canvas::kReferenceWidth, engine::Canvas::kReferenceHeight};
    struct Case {
        PelmorAdPosition position;
        int column, row;  // -1 left/bottom, 0 centre, 1 right/top
    } cases[] = {{PelmorAdPosition::Top, 0, 1},         {PelmorAdPosition::Bottom, 0, -1},
                 {PelmorAdPosition::TopLeft, -1, 1},    {PelmorAdPosition::TopRight, 1, 1},
                 {PelmorAdPosition::BottomLeft, -1, -1}, {PelmorAdPosition::BottomRight, 1, -1},
                 {PelmorAdPosition::Center, 0, 0}};
    for (const Case& c : cases) {
        const engine::RectF r = HouseAdsOverlay::BannerRect(c.position);
        SCOPED_TRACE(static_cast<int>(c.position));
        EXPECT_GE(r.x, canvas.x);
        EXPECT_LE(r.x + r.w, canvas.w);
        EXPECT_NEAR(r.x, c.column < 0 ? 0 : c.column > 0 ? canvas.w - r.w : (canvas.w - r.w) / 2, 0.01f);
        // y grows upwards from the bottom edge: row -1 gives 0, row 1 gives the canvas height less
        // the strip's height, and row 0 leaves equal space on both sides.
        EXPECT_NEAR(r.y, c.row < 0 ? 0 : c.row > 0 ? canvas.h - r.h : (canvas.h - r.h) / 2, 0.01f);
    }

    HouseWorld w;
    auto banner = w.pelmor.CreateBannerView("unit", PelmorAdPosition::Bottom);
    banner->LoadAd({true, {}, {"Game", "Games"}});
    // Asked for before the load is in, so the request has to be remembered; the strip appears
    // later without a second Show.
    banner->Show();
    EXPECT_EQ(w.Find("HouseBanner"), nullptr) << "nothing before the load is in";
    w.t.RunFor(1);
    ASSERT_NE(w.Find("HouseBanner"), nullptr);
    EXPECT_EQ(w.Text("HouseBannerTitle"), "Lantern Keep");
    ASSERT_TRUE(w.t.TapWidget("HouseBanner"));
    EXPECT_EQ(w.opener->opened.size(), 1u);
    // Hiding keeps the loaded ad, so the next Show brings the strip back at once with no new load.
    // Destroy is final, and a Show after it does nothing.
    banner->Hide();
    EXPECT_EQ(w.Find("HouseBanner"), nullptr);
    banner->Show();
    EXPECT_NE(w.Find("HouseBanner"), nullptr);
    banner->Destroy();
    w.t.Frames(1);
    EXPECT_EQ(w.Find("HouseBanner"), nullptr);
    banner->Show();
    EXPECT_EQ(w.Find("HouseBanner"), nullptr) << "a destroyed view stays gone";
}
