/*
 * Builds the menu's two views of promoted apps: a small card that shows one app, and a sliding
 * panel with a scrolling list. AddMenuPromotion places both among the menu's panels and connects
 * the button that opens the list. The code here makes the objects and hands them to the creator
 * components, which get the same feed address and shipped feed file. CrossPromotionItem holds the
 * pictures, title and button of one app in either view.
 */
#include "content/promotion/PromotionContent.h"

#include "content/ui/MenuLayout.h"
#include "content/ui/StackLayout.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "promotion/CrossPromotionFeed.h"
#include "promotion/CrossPromotionItem.h"
#include "promotion/CrossPromotionListCreator.h"
#include "promotion/CrossPromotionSingleCreator.h"
#include "scenes/AnimationManager.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuPanelFlyIn.h"

#include <memory>
#include <vector>

namespace bulwark::content {

using engine::AnimState;
using engine::AnimTrack;
using engine::GameObject;
using engine::RawImage;
using engine::Ref;
using engine::Vec2;
using engine::World;
namespace layout = menu_layout;

namespace {

// The list panel's card, its scroll window and one item of the list.
constexpr Vec2 kListCardSize{960, 1680};
// The card reaches from -840 to 840. Centred at 60, this window covers -510 to 630, which leaves
// the title at 730 above it, and the status lines at -545 and -605 and the close button at -730
// below.
constexpr Vec2 kListViewport{900, 1140};
constexpr float kListViewportY = 60;  // the status lines go in the band below it
// 40 narrower than the window, so a centred item has 20 free on each side.
constexpr Vec2 kListItemSize{860, 440};
constexpr Vec2 kPortraitFrame{128, 228};
constexpr Vec2 kLandscapeFrame{420, 236};

// A front frame with its frame behind at the same place, behind drawn first.
void AddFramePair(World& world, GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                  std::vector<Ref<RawImage>>& front, std::vector<Ref<RawImage>>& behind) {
    // The dark slot is 8 larger in both directions, which shows as a rim of 4 around the frames
    // and fills the place while they have no picture.
    kit::AddFill(world, name + "Slot", parent, at, size + Vec2{8, 8}, engine::Color::FromRGB(0x0d1020), 10)
        .raycastTarget = false;
    // The first round makes the frame behind, the second the front one, which draws over it. Each
    // call adds one entry to both lists, so equal indexes belong to the same place.
    for (int i = 0; i < 2; ++i) {
        auto& image = AddRect(world, name + (i ? "Front" : "Behind"), parent, at, size).gameObject().AddComponent<RawImage>();
        image.raycastTarget = false;
        (i ? front : behind).push_back(&image);
    }
}

// Wraps kit::AddText so that a text too long for its box ends in an ellipsis instead of running
// into the pictures beside it.
engine::UIText& Text(World& world, const std::string& name, GameObject& parent, std::string_view text, Vec2 at,
                     Vec2 size, float fontSize, engine::Color color, engine::TextAlign align) {
    auto& label = kit::AddText(world, name, parent, text, at, size, fontSize, color, align);
    label.ellipsize = true;  // titles come from the feed
    return label;
}

// One app of the list: the whole card is the button.
engine::Prefab ListItemPrefab() {
    // The function fills an empty object with one item. It captures nothing, so the prefab can
    // outlive the menu's build and be used whenever the list needs another item.
    return {"CrossPromotionListItem", [](GameObject& o) {
                World& world = o.world();
                auto& rect = o.AddComponent<engine::RectTransform>();
                rect.SetSizeDelta(kListItemSize);
                auto& face = o.AddComponent<engine::UIImage>();
                face.shape = engine::ImageShape::RoundedRect;
                face.cornerRadius = 36;
                face.color = engine::Color::FromRGB(0x222842);
                auto& button = o.AddComponent<engine::Button>();
                auto& item = o.AddComponent<CrossPromotionItem>();
                // The list's items set this to true and the single card sets it to false; the rest
                // of the component is wired the same way in both.
                item.isPartOfMassAppPromotion = true;
                item.crossPromotionButton = &button;
                const float top = kListItemSize.y / 2;
                // With top at 220, the icon is centred at (-330, 140) and spans -390 to -270. The
                // title's box starts at -220, clear of it.
                auto& icon = AddRect(world, "Icon", o, {-kListItemSize.x / 2 + 100, top - 80}, {120, 120})
                                 .gameObject()
                                 .AddComponent<RawImage>();
                icon.raycastTarget = false;
                item.icon_Image = &icon;
                item.gameNameTextMesh = &Text(world, "Title", o, "", {90, top - 62}, {620, 64}, 48,
                                              theme::Default().secondary, engine::TextAlign::Left);
                Text(world, "Hint", o, "Tap to open in the store", {90, top - 112}, {620, 40}, 28, theme::kTextDim,
                     engine::TextAlign::Left);
                // Works out to -220 + 114 + 26 = -80, so the portrait frames end 26 above the
                // item's lower edge. The landscape frame, 8 taller, shares the same centre line.
                const float row = -top + kPortraitFrame.y / 2 + 26;
                // The calls fix the order in the item's lists: Portrait0 is entry 0 and Portrait1
                // is entry 1. Across the row the frames span -400 to -272, -256 to -128 and -20 to
                // 400.
                AddFramePair(world, o, "Portrait0", {-336, row}, kPortraitFrame, item.screenshotPortrait_Image,
                             item.screenshotPortrait_ImageBehind);
                AddFramePair(world, o, "Portrait1", {-192, row}, kPortraitFrame, item.screenshotPortrait_Image,
                             item.screenshotPortrait_ImageBehind);
                AddFramePair(world, o, "Landscape0", {190, row}, kLandscapeFrame, item.screenshotLandscape_Image,
                             item.screenshotLandscape_ImageBehind);
            }};
}

// Shared by every caller after the first build, and switched by the isOpen flag that
// AnimationManager names.
std::shared_ptr<const engine::AnimatorController> SingleCardController() {
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        const std::string isOpen(AnimationManager::kIsOpen);
        c->AddBool(isOpen, false);
        // Short tracks: the single view plays them at 0.1 (opening) and 0.3 (closing).
        const auto state = [](const char* name, std::vector<AnimTrack> tracks) {
            AnimState s;
            s.name = name;
            s.tracks = std::move(tracks);
            return s;
        };
        const AnimState hidden = state("Hidden", {AnimTrack::UniformScale({{0, 0}}), AnimTrack::Alpha({{0, 0}})});
        // Played at a speed of 0.1, this 0.1 second fade lasts a full second.
        const AnimState open = state("Open", {AnimTrack::UniformScale({{0, 1}}), AnimTrack::Alpha({{0, 0}, {0.1f, 1}})});
        // The scale keeps its full size until the fade has ended at 0.1, then falls to 0 by 0.11,
        // so the card does not vanish halfway through the fade.
        const AnimState closing = state("Closing", {AnimTrack::UniformScale({{0, 1}, {0.1f, 1}, {0.11f, 0}}),
                                                    AnimTrack::Alpha({{0, 1}, {0.1f, 0}})});
        c->AddState(hidden);
        c->AddState(open);
        c->AddState(closing);
        c->AddTransition("Hidden", "Open", {{isOpen, true}});
        c->AddTransition("Open", "Closing", {{isOpen, false}});
        // Lets the card open again after closing, even in the middle of the fade. Closing ends in
        // the same look as Hidden and needs no transition back to it.
        c->AddTransition("Closing", "Open", {{isOpen, true}});
        return c;
    }();
    return controller;
}

// Gives back the list creator and, through flyOut, the component that slides the panel, because
// the menu button needs both. flyOut is always set on return.
CrossPromotionListCreator& AddListPanel(World& world, GameObject& panels, MenuPanelFlyIn*& flyOut) {
    GameObject& panel = AddFullScreen(world, "MoreGamesPanel", panels).gameObject();
    // Slides rather than hides: its downloads run on while it is away.
    auto& fly = panel.AddComponent<MenuPanelFlyIn>();
    fly.speed = 3.0f;
    // Starts at the far end of the flight, off to the right, so the panel is out of view until the
    // button calls MoveIn.
    fly.positionT = 1;
    fly.startPosition = MenuPanelFlyIn::Position::Center;
    fly.targetPosition = MenuPanelFlyIn::Position::Right;
    flyOut = &fly;
    auto& dim = AddFullScreen(world, "MoreGamesBackdrop", panel).gameObject().AddComponent<engine::UIImage>();
    dim.color = theme::kScreenDim;

    MenuCustomizeObject& card = AddCard(world, panel, "MoreGamesCard", {0, 0}, kListCardSize);
    GameObject& c = card.gameObject();
    AddLabel(world, "MoreGamesTitle", c, "MORE GAMES", {0, kListCardSize.y / 2 - 110}, 84, &card);

    auto& viewport = AddRect(world, "MoreGamesList", c, {0, kListViewportY}, kListViewport);
    auto& scroll = viewport.gameObject().AddComponent<engine::ScrollView>();
    auto& contentRect = engine::RectTransform::Create(world, "MoreGamesListContent", &viewport.gameObject());
    // Anchors and pivot both sit at the top centre, so the content hangs from the window's upper
    // edge and grows downwards as items are added.
    contentRect.SetAnchors({0.5f, 1}, {0.5f, 1});
    contentRect.SetPivot({0.5f, 1});
    contentRect.SetSizeDelta({kListViewport.x, kListViewport.y});
    // Keeps the content at least as tall as the window, so a list of one or two items still fills
    // it.
    contentRect.gameObject().AddComponent<StackLayout>().minHeight = kListViewport.y;
    scroll.SetContent(&contentRect);

    GameObject& loading =
        AddLabel(world, "MoreGamesLoading", c, "Loading games...", {0, -kListCardSize.y / 2 + 295}, 40).gameObject();
    GameObject& offline = AddLabel(world, "MoreGamesNoConnection", c, "No connection: showing what is here",
                                   {0, -kListCardSize.y / 2 + 235}, 34)
                              .gameObject();
    // The loading line starts visible and this one hidden; the list creator gets both objects
    // below and can switch them from there.
    offline.SetActive(false);
    AddMenuButton(world, c, "MoreGamesCloseButton", "CLOSE", {0, -kListCardSize.y / 2 + 110}, {520, 130},
                  [f = Ref<MenuPanelFlyIn>(&fly)] {
                      if (auto* p = f.Get()) p->MoveOut(MenuPanelFlyIn::Position::Right);
                  });

    // Sits on the panel itself, which slides away but is not deactivated, so its work is not
    // stopped by closing the list.
    auto& list = panel.AddComponent<CrossPromotionListCreator>();
    list.myScrollRect = &scroll;
    list.xmlDownloadURL = CrossPromotionFeed::FeedURL(world.config());
    list.xmlRawFile = CrossPromotionFeed::kShippedFeed;
    // A recipe and not an object: no item exists until the list creator makes one under
    // contentParent.
    list.crossPromotionItemPrefab = ListItemPrefab();
    list.contentParent = &contentRect.gameObject();
    list.loadingSymbolObject = &loading;
    list.noConnectionObject = &offline;
    return list;
}

// Uses two nested objects: the root stays at full scale and carries the creator, while the card
// inside it is the part that is scaled, faded and slid.
void AddSingleView(World& world, GameObject& panels) {
    const layout::Area& area = layout::kPromotionCard;
    GameObject& root = AddRect(world, area.name, panels, area.centre, area.size).gameObject();
    GameObject& card = AddRect(world, "SinglePromotionCard", root, {0, 0}, area.size).gameObject();
    // The same scale as the controller's Hidden state, so the card does not flash up before the
    // animator runs.
    card.transform().SetLocalScale({0, 0, 1});  // hidden until the first app is in
    card.AddComponent<engine::CanvasGroup>();
    auto& face = card.AddComponent<engine::UIImage>();
    face.shape = engine::ImageShape::RoundedRect;
    face.cornerRadius = 40;
    face.color = engine::Color::FromRGB(0x222842);
    auto& button = card.AddComponent<engine::Button>();
    auto& fly = card.AddComponent<MenuPanelFlyIn>();
    fly.speed = 2.0f;
    fly.startPosition = MenuPanelFlyIn::Position::Center;
    fly.targetPosition = MenuPanelFlyIn::Position::Right;
    card.AddComponent<engine::Animator>().SetController(SingleCardController());
    auto& anim = card.AddComponent<AnimationManager>();

    auto& item = card.AddComponent<CrossPromotionItem>();
    item.isPartOfMassAppPromotion = false;
    item.crossPromotionButton = &button;
    const Vec2 half = area.size * 0.5f;
    // The centre is 100 from the left edge and the icon is 150 wide, which leaves a margin of 25
    // whatever the width of the area.
    auto& icon = AddRect(world, "SinglePromotionIcon", card, {-half.x + 100, 0}, {150, 150})
                     .gameObject()
                     .AddComponent<RawImage>();
    icon.raycastTarget = false;
    item.icon_Image = &icon;
    Text(world, "SinglePromotionTag", card, "TRY THIS GAME", {-66, 52}, {260, 36}, 24, theme::Default().tertiary,
         engine::TextAlign::Left);
    item.gameNameTextMesh = &Text(world, "SinglePromotionTitle", card, "", {-66, 2}, {260, 48}, 30,
                                  theme::Default().secondary, engine::TextAlign::Left);
    Text(world, "SinglePromotionHint", card, "Tap for the store", {-66, -50}, {260, 32}, 24, theme::kTextDim,
         engine::TextAlign::Left);
    // The single card has one landscape place and no portrait ones, so its portrait lists stay
    // empty. The frame ends 18 from the right edge, its slot 14.
    AddFramePair(world, card, "SinglePromotionShot", {half.x - 146, 0}, {256, 144}, item.screenshotLandscape_Image,
                 item.screenshotLandscape_ImageBehind);

    auto& single = root.AddComponent<CrossPromotionSingleCreator>();
    single.promotionPanelAnimationManager = &anim;
    single.menuFlyIn = &fly;
    // Stored as a plain int, hence the cast. It names the same side as the flight's targetPosition
    // above, and the two should change together.
    single.movePosition = static_cast<int>(MenuPanelFlyIn::Position::Right);
    single.xmlDownloadURL = CrossPromotionFeed::FeedURL(world.config());
    single.xmlRawFile = CrossPromotionFeed::kShippedFeed;
    single.crossPromotionDisplayItem = &item;
}

} // namespace

// Without a panels object nothing is built. Without a More games area the list panel still exists,
// but no button here opens it.
void AddMenuPromotion(World& world, MenuAreas& areas) {
    if (!areas.panels) return;
    // The single card goes first among the panels: every panel that covers the menu
    // draws over it.
    std::vector<GameObject*> earlier = areas.panels->children();
    AddSingleView(world, *areas.panels);
    // Moving each earlier panel to the end in turn keeps their order: A, B, card becomes B, card,
    // A and then card, A, B. The loop runs over a copy taken beforehand, because the moves change
    // the child list itself.
    for (GameObject* panel : earlier) panel->SetAsLastSibling();

    MenuPanelFlyIn* fly = nullptr;
    // Added after the reordering, so the list panel lies over the card and the earlier panels.
    CrossPromotionListCreator& list = AddListPanel(world, *areas.panels, fly);
    if (!areas.moreGames) return;
    AddMenuButton(world, areas.moreGames->gameObject(), "MoreGamesButton", "More games", {0, 0},
                  layout::kMoreGames.size, [f = Ref<MenuPanelFlyIn>(fly), l = Ref<CrossPromotionListCreator>(&list)] {
                      // Each press starts the slide and then calls AllowDownload. The two handles
                      // are tested separately, so one still works if the other's object is gone.
                      if (auto* p = f.Get()) p->MoveIn(MenuPanelFlyIn::Position::Right);
                      if (auto* c = l.Get()) c->AllowDownload();
                  });
}

} // namespace bulwark::content
