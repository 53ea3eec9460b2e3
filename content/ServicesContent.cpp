/*
 * Adds the rating and store-page features to the menu and to the game. Each entry point first
 * creates the service managers, then its widgets: the menu gets a star button and the rate panel,
 * the game gets the panel and a hook that asks the manager whether to show it once the score panel
 * has moved in. Buttons act on components through Ref handles, so a press after the component is
 * gone does nothing.
 */
#include "content/ServicesContent.h"

#include "content/MenuLayout.h"
#include "content/Panels.h"
#include "content/Pictures.h"
#include "content/Theme.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuPanelFlyIn.h"
#include "services/RateAppButtonDelayed.h"
#include "services/RateAppPanelManager.h"
#include "services/RateAppRelatedButton.h"
#include "services/ShowStoreWebsite.h"
#include "services/StoreWebsiteManager.h"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <numbers>

namespace bulwark::content {

using engine::GameObject;
using engine::Ref;
using engine::World;

namespace {

// Drawn once on first use, then shared by the menu button and the rate panel.
std::shared_ptr<const engine::Image> StarPicture() {
    static const auto kStar = pictures::Draw([](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.53f;
        const float r = std::hypot(dx, dy);
        const float a = std::atan2(dx, -dy);  // 0 at the top point
        const float sector = 2 * std::numbers::pi_v<float> / 5;
        // The remainder folds the angle to the nearest of the five points, giving at most half a
        // sector of 72 degrees either way. Dividing by that half turns it into 0 to 1.
        const float t = std::fabs(std::remainder(a, sector)) / (sector / 2);  // 0 at a point, 1 between
        // The allowed radius shrinks linearly from 0.40 at a point to 0.17 midway between two. At
        // 18 degrees off a point t is 0.5, so the limit is 0.285.
        return r <= 0.40f * (1 - t) + 0.17f * t;
    });
    return kStar;
}

// A button whose caption is no wider than the button, so a panel resting off screen
// keeps every rectangle off the menu.
engine::Button& AddPanelButton(World& world, GameObject& parent, std::string name, std::string_view caption, Vec2 position,
                               Vec2 size, std::function<void()> onClick) {
    engine::Button& button = AddMenuButton(world, parent, std::move(name), caption, position, size, std::move(onClick));
    for (GameObject* child : button.gameObject().children())
        if (child->GetComponent<engine::UIText>())
            if (auto* rect = child->GetComponent<engine::RectTransform>())
                rect->SetSizeDelta({size.x, rect->sizeDelta().y});
    return button;
}

// A full-screen panel under `parent` that rests off to the right and flies in from there.
MenuPanelFlyIn& AddSidePanel(World& world, GameObject& parent, const char* name) {
    GameObject& panel = AddFullScreen(world, name, parent).gameObject();
    auto& fly = panel.AddComponent<MenuPanelFlyIn>();
    // A positionT of 1 places the panel at its target end, Right, so it begins out of view and not
    // in the centre.
    fly.positionT = 1;
    fly.startPosition = MenuPanelFlyIn::Position::Center;
    fly.targetPosition = MenuPanelFlyIn::Position::Right;
    // The backdrop is a child of the panel, so it travels with it, and it is made before any card
    // so the card draws on top.
    auto& dim = AddFullScreen(world, std::string(name) + "Backdrop", panel).gameObject().AddComponent<engine::UIImage>();
    dim.color = theme::kScreenDim;
    return fly;
}

// Both action components sit on the panel itself, so the three buttons share them. From top to
// bottom the star covers y 95 to 265, the text -50 to 90, RATE NOW -220 to -80 and the lower pair
// -390 to -270, all inside the card's half height of 490.
void AddRatePanel(World& world, GameObject& parent) {
    MenuPanelFlyIn& fly = AddSidePanel(world, parent, "RateAppPanel");
    GameObject& panel = fly.gameObject();
    panel.SetTag(RateAppPanelManager::kPanelTag);
    auto& answers = panel.AddComponent<RateAppRelatedButton>();
    auto& store = panel.AddComponent<ShowStoreWebsite>();
    MenuCustomizeObject& card = AddCard(world, panel, "RateCard", {0, 0}, {860, 980});
    GameObject& c = card.gameObject();
    AddLabel(world, "RateTitle", c, "ENJOYING BULWARK?", {0, 350}, 76, &card, {820, 0});
    auto& star = AddRect(world, "RateStar", c, {0, 180}, {170, 170}).gameObject().AddComponent<engine::UIImage>();
    star.SetSprite(StarPicture());
    star.color = theme::Default().tertiary;
    star.raycastTarget = false;
    AddLabel(world, "RateBody", c, "A rating helps other players\nfind the fortress.", {0, 20}, 44, nullptr,
             {780, 140});
    Ref<RateAppRelatedButton> a(answers);
    Ref<ShowStoreWebsite> s(store);
    // Records the answer, opens the store page, then sends the panel away. Each step resolves its
    // handle afresh, so none uses a pointer that an earlier step could have made stale.
    AddPanelButton(world, c, "RateNowButton", "RATE NOW", {0, -150}, {600, 140}, [a, s] {
        if (auto* p = a.Get()) p->RateAppButtonClick();
        if (auto* p = s.Get()) p->ShowWebsite();
        if (auto* p = a.Get()) p->MovePanelOut();
    });
    // Two buttons 290 wide at -150 and 150 leave a gap of 10 and together span 590, nearly the
    // width of RATE NOW above.
    AddPanelButton(world, c, "RateLaterButton", "LATER", {-150, -330}, {290, 120}, [a] {
        if (auto* p = a.Get()) p->RateLaterButtonClick();
        if (auto* p = a.Get()) p->MovePanelOut();
    });
    AddPanelButton(world, c, "RateNeverButton", "NEVER", {150, -330}, {290, 120}, [a] {
        if (auto* p = a.Get()) p->RateNeverButtonClick();
        if (auto* p = a.Get()) p->MovePanelOut();
    });
}

} // namespace

// Called by both entry points below, so neither depends on the other having run.
void AddServiceManagers(World& world) {
    world.CreateObject("RateAppPanelManager").AddComponent<RateAppPanelManager>();
    world.CreateObject("StoreWebsiteManager").AddComponent<StoreWebsiteManager>();
}

void AddMenuServices(World& world, MenuAreas& areas) {
    AddServiceManagers(world);  // before the buttons, which ask them at start
    // Rate: the store page, from the tenth start on.
    if (engine::RectTransform* slot = areas.serviceSlots[3]) {
        GameObject& holder = AddRect(world, "RateButtonHolder", slot->gameObject(), {0, 0}, menu_layout::kServiceSlotSize)
                                 .gameObject();
        // The delay and the store component go on the holder, while the button is its child, which
        // keeps them apart from the object that gets pressed.
        holder.AddComponent<RateAppButtonDelayed>();
        auto& store = holder.AddComponent<ShowStoreWebsite>();
        AddPictureButton(world, holder, "RateButton",
                         [s = Ref<ShowStoreWebsite>(store)] {
                             if (auto* p = s.Get()) p->ShowWebsite();
                         },
                         menu_layout::kServiceSlotSize)
            .SetSprite(StarPicture());
    }
    if (areas.panels) AddRatePanel(world, *areas.panels);
}

void AddGameServices(World& world, GameObject& canvas, GameObject& scorePanel) {
    AddServiceManagers(world);
    AddRatePanel(world, canvas);
    // If the score panel has no fly-in, the rate panel is still built but nothing here asks for
    // it. The callback looks the manager up when it runs, so it holds no pointer to one that may
    // have gone.
    if (auto* fly = scorePanel.GetComponent<MenuPanelFlyIn>())
        fly->methodsOnMoveIn.Add([] {
            if (auto* m = RateAppPanelManager::Instance.Get()) m->CheckShowPanel();
        });
}

} // namespace bulwark::content
