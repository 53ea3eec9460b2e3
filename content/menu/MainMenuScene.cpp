/*
 * Builds the menu scene in one pass: persistent managers, the camera, then a canvas whose parts
 * sit where the layout tables say. Each area starts as an empty rectangle; some are filled at
 * once, others are noted in a MenuAreas that the feature calls near the end receive. Later
 * siblings draw over earlier ones, so the order of creation is also the order of depth. Panel
 * buttons hold Ref handles and test them at the click.
 */
#include "content/menu/MainMenuScene.h"

#include "content/ads/AdsContent.h"
#include "content/audio/AudioContent.h"
#include "content/behaviours/BehavioursContent.h"
#include "content/game/DailyChallenge.h"
#include "content/game/GameSaver.h"
#include "content/game/Panels.h"
#include "content/game/ScreenShake.h"
#include "content/menu/IdleFrameRate.h"
#include "content/menu/MenuPlay.h"
#include "content/menu/UpdateNotice.h"
#include "content/promotion/PromotionContent.h"
#include "content/services/ServicesContent.h"
#include "content/ui/MenuLayout.h"
#include "content/ui/Palette.h"
#include "content/ui/Pictures.h"
#include "content/ui/RowLayout.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/HighscoreText.h"
#include "game/ScoreManager.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuPanelFlyIn.h"
#include "scenes/UpdateInfoPanel.h"

#include <cstdlib>
#include <string>

namespace bulwark::content {

using engine::GameObject;
using engine::Ref;
using engine::Vec2;
using engine::World;
namespace layout = menu_layout;

// The new object takes its name from the layout table, so code that looks an area up by name
// depends on the table's spelling.
engine::RectTransform& AddArea(World& world, GameObject& parent, const layout::Area& area) {
    return AddRect(world, area.name, parent, area.centre, area.size);
}

namespace {

// A few blocks of the field's colours drifting behind everything: the game at a glance.
// The low ones stand beside the promotion card, where it cannot hide them.
void AddBackdropBlocks(World& world, GameObject& parent) {
    struct Block {
        Vec2 position;
        float size;
        int strength;
    };
    // Each row is a position in the parent, a side length and an index into the strength ramp,
    // where 0 is the colour the title uses for its middle block.
    static constexpr Block kBlocks[] = {
        {{-430, 300}, 90, 2}, {{440, 330}, 100, 1}, {{440, -615}, 80, 4}, {{365, -700}, 50, 5},
        {{-380, 90}, 70, 3},  {{400, 60}, 80, 2},   {{505, -690}, 44, 5}, {{360, -610}, 40, 0},
    };
    const auto ramp = palette::BlockStrengths();
    for (const Block& b : kBlocks) {
        auto& rect = AddRect(world, "BackdropBlock", parent, b.position, {b.size, b.size});
        auto& img = rect.gameObject().AddComponent<engine::UIImage>();
        img.shape = engine::ImageShape::RoundedRect;
        img.cornerRadius = b.size * 0.18f;
        // The remainder keeps the index inside the ramp: with a ramp of 5 colours, strength 5
        // would wrap round to colour 0 instead of reading past the end.
        engine::Color c = ramp[static_cast<std::size_t>(b.strength) % ramp.size()];
        c.a = 0.22f;
        img.color = c;
        // Pure decoration, so it must not take presses meant for what lies at the same place.
        img.raycastTarget = false;
    }
}

// The name over a battlement of numbered blocks in the strength ramp: strongest in the
// middle, as a wave closes in.
void AddTitleArt(World& world, engine::RectTransform& area) {
    GameObject& title = area.gameObject();
    auto& element = title.AddComponent<MenuCustomizeObject>();
    // The shadow is made before the title so that it lies beneath, shifted 7 to the right and 8
    // down. It is not handed the customizing element; the title itself is.
    auto& shadow = AddLabel(world, "TitleShadow", title, "BULWARK", {7, 52}, 170);
    shadow.color = engine::Color::FromRGB(0x05060c, 0.85f);
    AddLabel(world, "TitleText", title, "BULWARK", {0, 60}, 170, &element);

    const auto ramp = palette::BlockStrengths();
    constexpr int kTiles = 9;
    // Tiles of 78 at steps of 96 leave gaps of 18. The odd count puts tile 4 at x = 0, with tile 0
    // at -384 and tile 8 at 384.
    constexpr float kTile = 78, kStep = 96;
    for (int i = 0; i < kTiles; ++i) {
        const int fromMiddle = std::abs(i - kTiles / 2);
        // Whole-number division makes the steps uneven: distances 0, 1, 2, 3, 4 from the middle
        // give strengths 0, 1, 3, 4, 6, before the remainder is taken.
        const std::size_t strength = static_cast<std::size_t>(fromMiddle * 3 / 2) % ramp.size();
        // Merlons and crenels: every other block stands a little higher.
        const Vec2 at{(static_cast<float>(i) - kTiles / 2) * kStep, i % 2 == 0 ? -62.0f : -78.0f};
        auto& tile = AddRect(world, "TitleBlock", title, at, {kTile, kTile}).gameObject();
        auto& face = tile.AddComponent<engine::UIImage>();
        face.shape = engine::ImageShape::RoundedRect;
        face.cornerRadius = kTile * 0.16f;
        face.color = ramp[strength];
        face.raycastTarget = false;
        // The number runs against the index: strength 0, in the middle, shows the ramp's full
        // size, and the last ramp colour shows 1. It cannot reach 0, because strength stays below
        // the size.
        const std::string digits = std::to_string(ramp.size() - strength);
        auto& label = AddLabel(world, "TitleBlockDigits", tile, digits, {0, 0}, 40, nullptr, {kTile, kTile});
        label.color = palette::kBlockDigits;
    }
    AddLabel(world, "Tagline", title, "Hold the centre.", {0, -160}, 46);
}

// The screen-shake switch of the settings: a picture button and its "Shake on/off" label.
void AddShakeSwitch(World& world, engine::RectTransform& slot) {
    // The click callback has to be passed in before the picture and its label exist. Both handles
    // therefore live in shared holders, which every copy of show sees once they are filled in
    // below.
    auto label = std::make_shared<Ref<engine::UIText>>();
    auto picture = std::make_shared<Ref<engine::UIImage>>();
    auto show = [label, picture](bool on) {
        if (auto* l = label->Get()) l->SetText(on ? "Shake on" : "Shake off");
        if (auto* p = picture->Get()) p->SetSprite(pictures::Shake(on));
    };
    engine::UIImage& image = AddPictureButton(world, slot.gameObject(), "ShakeSwitch", [show, &world] {
        // Starts from the stored setting at each click instead of a remembered flag, so the switch
        // turns over what is really in the store.
        const bool on = !ScreenShake::StoredEnabled(world);
        ScreenShake::StoreEnabled(world, on);
        show(on);
    });
    *picture = Ref<engine::UIImage>(&image);
    *label = Ref<engine::UIText>(&AddLabel(world, "ShakeSwitchLabel", slot.gameObject(), "", {0, -84}, 26, nullptr,
                                           {200, 36}));
    // Sets the first picture and caption. It must come after both holders are filled, since show
    // skips an empty handle and the label was made with no text.
    show(ScreenShake::StoredEnabled(world));
}

// Settings: a card that flies in from the left. Sound, music and screen shake switches,
// room for the feedback and reset entries, DONE.
MenuPanelFlyIn& AddSettingsPanel(World& world, GameObject& parent, MenuAreas& areas) {
    GameObject& panel = AddFullScreen(world, "SettingsPanel", parent).gameObject();
    auto& fly = panel.AddComponent<MenuPanelFlyIn>();
    fly.speed = 3.0f;
    fly.positionT = 1;  // rests off to the left until opened
    // The flight runs between these two places: Center, where the card is read, and Left, where it
    // waits. The two buttons name Left as well, so the side has to be changed in all these places
    // together.
    fly.startPosition = MenuPanelFlyIn::Position::Center;
    fly.targetPosition = MenuPanelFlyIn::Position::Left;
    // Made before the card, so the dimming lies behind it.
    auto& dim = AddFullScreen(world, "SettingsBackdrop", panel).gameObject().AddComponent<engine::UIImage>();
    dim.color = theme::kScreenDim;

    MenuCustomizeObject& card = AddCard(world, panel, "SettingsCard", {0, 0}, layout::kSettingsCardSize);
    GameObject& c = card.gameObject();
    AddLabel(world, "SettingsTitle", c, "SETTINGS", {0, layout::kSettingsCardSize.y * 0.5f - 120}, 90, &card);
    auto& row = AddArea(world, c, layout::kSettingsSwitches);
    // Every switch slot must exist before the switches are added; the shake slot is then found by
    // name, and a layout without it simply gets no shake switch.
    for (const layout::Area& slot : layout::kSwitchSlots) AddArea(world, row.gameObject(), slot);
    AddSoundSwitches(world, &row);
    if (GameObject* shake = row.gameObject().FindChild("ShakeSwitchSlot"))
        AddShakeSwitch(world, *shake->GetComponent<engine::RectTransform>());
    // These two areas stay empty here and are handed on through MenuAreas for AddMenuBehaviours to
    // fill.
    areas.feedback = &AddArea(world, c, layout::kFeedback);
    areas.resetData = &AddArea(world, c, layout::kResetData);
    auto& close = AddArea(world, c, layout::kSettingsClose);
    // The button has the size of its whole area, so resizing the area in the layout resizes the
    // button too.
    AddMenuButton(world, close.gameObject(), "SettingsCloseButton", "DONE", {0, 0}, layout::kSettingsClose.size,
                  [f = Ref<MenuPanelFlyIn>(&fly)] {
                      if (auto* p = f.Get()) p->MoveOut(MenuPanelFlyIn::Position::Left);
                  });
    return fly;
}

} // namespace

// The steps depend on each other: managers before buttons, areas before the features that fill
// them, and the covering panels after what they cover.
void BuildMainMenu(World& world) {
    // The persistent managers first: the menu's buttons reach them through Instance.
    AddLevelManager(world);
    world.CreateObject("ScoreManager").AddComponent<ScoreManager>();
    world.CreateObject("GameSaver").AddComponent<GameSaver>();
    world.CreateObject("DailyChallenge").AddComponent<DailyChallenge>();
    theme::AddMenuCustomizer(world);
    AddMenuMusic(world);
    world.CreateObject("IdleFrameRate").AddComponent<IdleFrameRate>();

    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag(engine::Camera::kMainCameraTag);
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    // Both colours match the canvas background, so any bars beside the picture blend into the
    // menu.
    camera.backgroundColor = palette::kBackground;
    camera.letterboxColor = palette::kBackground;

    // A local bundle of plain pointers to objects made in the world. It ends with this function,
    // so a callback that runs later must capture its own handles, not the bundle.
    MenuAreas areas;
    GameObject& canvas = AddCanvas(world, "MenuCanvas", 0);
    auto& background = AddFullScreen(world, "MenuBackground", canvas).gameObject().AddComponent<engine::UIImage>();
    background.color = palette::kBackground;
    background.raycastTarget = false;
    areas.background = &background;
    // Placed between the background and the title, so drifting pieces pass behind the text and
    // buttons.
    areas.decorations = &AddFullScreen(world, "MenuDecorations", canvas).gameObject();
    AddBackdropBlocks(world, *areas.decorations);

    areas.title = &AddArea(world, canvas, layout::kTitle);
    AddTitleArt(world, *areas.title);

    GameObject& best = AddArea(world, canvas, layout::kBest).gameObject();
    auto& bestElement = best.AddComponent<MenuCustomizeObject>();
    AddLabel(world, "HighscoreCaption", best, "BEST", {0, 55}, 52);
    AddLabel(world, "HighscoreValue", best, "0", {0, -35}, 120, &bestElement).gameObject().AddComponent<HighscoreText>();

    AddPlayButtons(world, AddArea(world, canvas, layout::kPlay), AddArea(world, canvas, layout::kQuit));
    AddModeButtons(world, AddArea(world, canvas, layout::kModeRow));

    // Kept for the features that come with their own content files.
    areas.serviceRow = &AddArea(world, canvas, layout::kServiceRow);
    areas.serviceRow->gameObject().AddComponent<RowLayout>().spacing = layout::kServiceSlotStep;
    // The layout table sets the number of slots, so areas.serviceSlots must have room for at least
    // that many.
    for (std::size_t i = 0; i < layout::kServiceSlots.size(); ++i)
        areas.serviceSlots[i] = &AddArea(world, areas.serviceRow->gameObject(), layout::kServiceSlots[i]);
    areas.moreGames = &AddArea(world, canvas, layout::kMoreGames);
    areas.noAds = &AddArea(world, canvas, layout::kNoAds);
    areas.devButtons = &AddArea(world, canvas, layout::kDevButtons);
    areas.banner = &AddArea(world, canvas, layout::kBanner);

    GameObject& version = AddArea(world, canvas, layout::kVersion).gameObject();
    // The two literals are joined at compile time, so BULWARK_VERSION has to be a quoted string:
    // "1.2" would show as v1.2.
    AddLabel(world, "Version", version, "v" BULWARK_VERSION, {0, 0}, 30, nullptr, layout::kVersion.size);

    areas.settingsButton = &AddArea(world, canvas, layout::kSettingsButton);
    // Added after the menu's areas so that an open panel covers them, the settings button
    // included.
    areas.panels = &AddFullScreen(world, "MenuPanels", canvas).gameObject();
    // Also sets areas.feedback and areas.resetData, so it has to run before AddMenuBehaviours.
    MenuPanelFlyIn& settings = AddSettingsPanel(world, *areas.panels, areas);
    // The button's area was made before the panels, but the button itself waits until now because
    // its callback needs the finished settings panel.
    engine::UIImage& gear = AddPictureButton(world, areas.settingsButton->gameObject(), "SettingsButton",
                                             [f = Ref<MenuPanelFlyIn>(&settings)] {
                                                 if (auto* p = f.Get()) p->MoveIn(MenuPanelFlyIn::Position::Left);
                                             });
    gear.SetSprite(pictures::Gear());

    // The features that fill the areas, one line each (their own content files).
    AddMenuServices(world, areas);
    AddMenuAds(world, areas);
    // Needs areas.panels and areas.moreGames to be set. It also reorders the children of the
    // panels object, putting its own card beneath the panels already there.
    AddMenuPromotion(world, areas);
    AddMenuBehaviours(world, areas);  // moving decorations, holiday snow, feedback and data reset
    // Its two buttons come from two features; as one row they show one caption size.
    ShareCaptionSize({&areas.moreGames->gameObject(), &areas.noAds->gameObject()});

    // Last, so it draws over everything; never together with the first-start invitation.
    GameObject& notice = AddUpdateNoticePanel(world, canvas);
    // Nothing in this function sets areas.invitation, so it is read after the feature calls, which
    // have had their chance to do so.
    if (auto* info = notice.GetComponent<UpdateInfoPanel>()) info->waitWhileActive = areas.invitation;
}

} // namespace bulwark::content
