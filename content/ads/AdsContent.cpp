/*
 * Connects the ad features to the scenes. InstallHouseAds fills the world's two ad service slots;
 * AddMenuAds and AddGameAds each create an ads manager first and then the widgets that depend on
 * it. The menu gets a banner, a button that pauses ads and development tools, while the game gets
 * the offer of extra balls for a video. Every click callback goes through a Ref, so it does
 * nothing once its component is gone.
 */
#include "content/ads/AdsContent.h"

#include "ads/AdsManager.h"
#include "ads/AdsRewardedVideoButton.h"
#include "ads/AdsRewardedVideoPanelShowLogic.h"
#include "ads/DisableButtonIfNotIOS.h"
#include "ads/DisableIfNotAndroid.h"
#include "ads/PelmorBannerManager.h"
#include "ads/RemoveAdsScript.h"
#include "ads/ShowAdTestButton.h"
#include "ads/house/HouseBrenvoAds.h"
#include "ads/house/HousePelmorAds.h"
#include "ads/house/PromotedGames.h"
#include "ads/house/PromotedGamesLoader.h"
#include "content/ui/MenuLayout.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/Player_Fortress.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuPanelFlyIn.h"

namespace bulwark::content {

using engine::GameObject;
using engine::Ref;
using engine::World;
namespace layout = menu_layout;

namespace {

// The offer panel's canvas: over the HUD and the score panel's canvas, under the ads.
constexpr int kOfferCanvasOrder = 50;

} // namespace

void InstallHouseAds(World& world) {
    // One inventory is shared by both services and the loader, so whatever the loader puts in it
    // is there for either service to show. Shared ownership keeps it alive as long as one of them
    // holds it.
    auto inventory = std::make_shared<PromotedGames>();
    world.services().pelmorAds = std::make_shared<HousePelmorAds>(world, inventory);
    world.services().brenvoAds = std::make_shared<HouseBrenvoAds>(world, inventory);
    GameObject& loader = world.CreateObject("PromotedGamesLoader");
    // Keeps the loader through scene changes, since this runs apart from the scene builders' own
    // ad setup.
    world.DontDestroyOnLoad(loader);
    loader.AddComponent<PromotedGamesLoader>().inventory = inventory;
}

void AddAdsManager(World& world) {
    auto& ads = world.CreateObject("AdsManager").AddComponent<AdsManager>();
    ads.pelmor_bannerID = "house-banner";
    ads.pelmor_interstitialID = "house-interstitial";
    ads.pelmor_rewardedVideoID = "house-rewarded";
}

// Each area is optional; a null one leaves out its widgets, but the manager is created regardless.
void AddMenuAds(World& world, MenuAreas& areas) {
    AddAdsManager(world);
    if (areas.banner) {
        // An object of its own, made after the manager, so it finds the manager at once.
        auto& banner = world.CreateObject("BannerManager").AddComponent<PelmorBannerManager>();
        banner.showBanner = true;
        banner.bannerPosition = engine::PelmorAdPosition::Bottom;
    }
    if (areas.noAds) {
        auto& button = AddMenuButton(world, areas.noAds->gameObject(), "NoAdsButton", "No ads for an hour", {0, 0},
                                     layout::kNoAds.size, {});
        auto& remover = button.gameObject().AddComponent<RemoveAdsScript>();
        // The caption itself confirms: "No ads until 14:05".
        if (GameObject* caption = button.gameObject().FindChild("NoAdsButtonCaption"))
            remover.confirmation = caption->GetComponent<engine::UIText>();
        button.onClick.Add([r = Ref<RemoveAdsScript>(remover)] {
            // The hour here and the wording of the caption must change together.
            if (auto* p = r.Get()) p->RemoveAdsForHours(1);
        });
    }
    // These tools need both a place in the layout and a development run. All three buttons share
    // one position and size, so they rely on the platform components to leave no more than the
    // fitting ones in view.
    if (areas.devButtons && world.config().developmentRun) {
        GameObject& area = areas.devButtons->gameObject();
        const engine::Vec2 size{layout::kDevButtons.size.x, layout::kDevButtons.size.y};
        auto& test = AddMenuButton(world, area, "ShowAdTestButton", "TEST AD", {0, 0}, size, {});
        auto& shower = test.gameObject().AddComponent<ShowAdTestButton>();
        test.onClick.Add([s = Ref<ShowAdTestButton>(shower)] {
            if (auto* p = s.Get()) p->ShowAd();
        });
        // The phones' own ad test tools sit in the same place; the desktop hides them.
        auto& ios = AddMenuButton(world, area, "IosAdInspectorButton", "AD INSPECTOR", {0, 0}, size, {});
        ios.gameObject().AddComponent<DisableButtonIfNotIOS>();
        auto& android = AddMenuButton(world, area, "AndroidAdInspectorButton", "AD INSPECTOR", {0, 0}, size, {});
        android.gameObject().AddComponent<DisableIfNotAndroid>();
    }
}

// The manager and the switched-off banner are made in every case. The offer is built only if the
// caller wants it and at least one ad service is installed; with neither, a WATCH button would
// have no video to play.
void AddGameAds(World& world, bool offerBonusBalls) {
    AddAdsManager(world);
    // The field takes drags anywhere: no banner over the game.
    world.CreateObject("GameBanner").AddComponent<PelmorBannerManager>().showBanner = false;
    const auto& services = world.services();
    if ((!services.pelmorAds && !services.brenvoAds) || !offerBonusBalls) return;

    GameObject& canvas = AddCanvas(world, "OfferCanvas", kOfferCanvasOrder);
    GameObject& panel = AddFullScreen(world, "RewardOfferPanel", canvas).gameObject();
    auto& fly = panel.AddComponent<MenuPanelFlyIn>();
    fly.positionT = 1;  // rests out above until the offer is made
    fly.useUnscaledTime = true;  // the field stands frozen until the first touch
    fly.startPosition = MenuPanelFlyIn::Position::Up;
    fly.targetPosition = MenuPanelFlyIn::Position::Up;
    MenuCustomizeObject& card = AddCard(world, panel, "RewardOfferCard", {0, 0}, {900, 820});
    GameObject& c = card.gameObject();
    AddLabel(world, "RewardOfferTitle", c, "EXTRA BALLS", {0, 300}, 96, &card);
    AddLabel(world, "RewardOfferText", c, "Watch a short video for\nthree extra balls", {0, 140}, 46);

    auto& watch = AddMenuButton(world, c, "RewardVideoButton", "WATCH", {0, -70}, {640, 160}, {});
    auto& video = watch.gameObject().AddComponent<AdsRewardedVideoButton>();
    // One closing action serves both a finished video and NO THANKS. It captures a handle by
    // value, so it can be copied into both events and outlive this function.
    const auto close = [f = Ref<MenuPanelFlyIn>(&fly)] {
        if (auto* p = f.Get()) p->MoveOut(MenuPanelFlyIn::Position::Up);
    };
    // The fortress is looked up when the video ends, and without one no bonus is given. The world
    // is captured by reference and must therefore outlive the button. The event list is
    // dereferenced straight after AddComponent, so the component has to have it ready by then.
    video.videoCompletedEvents->Add([&world] {
        if (Player_Fortress* fortress = world.Instance<Player_Fortress>()) fortress->GainExtraBallBonus();
    });
    video.videoCompletedEvents->Add(close);
    auto& later = AddMenuButton(world, c, "RewardOfferCloseButton", "NO THANKS", {0, -260}, {640, 130}, {});
    later.onClick.Add(close);
    // Added last, when the fly-in, the card and both buttons already exist for it to work with.
    panel.AddComponent<AdsRewardedVideoPanelShowLogic>();
}

} // namespace bulwark::content
