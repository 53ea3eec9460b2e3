/*
 * Assembles the main menu from nothing in one pass: managers, camera, canvas, then the widgets
 * from top to bottom. Creation order matters twice, since buttons rely on managers made earlier
 * and later canvas children draw over earlier ones. Behaviour lives in components placed on the
 * buttons' own objects, and the click callbacks reach those through Ref handles.
 */
#include "content/MainMenuScene.h"

#include "content/AudioContent.h"
#include "content/Palette.h"
#include "content/Panels.h"
#include "content/Theme.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/HighscoreText.h"
#include "game/ScoreManager.h"
#include "scenes/LoadLevel.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/QuitApplication.h"

#include <span>

namespace bulwark::content {

using engine::GameObject;
using engine::Ref;
using engine::Vec2;
using engine::World;

namespace {

// A few blocks of the field's colours drifting behind the title: the game at a glance.
void AddBackdropBlocks(World& world, GameObject& canvas) {
    struct Block {
        Vec2 position;
        float size;
        int strength;
    };
    // Each entry is position, edge length and strength, the last being an index into the palette's
    // ramp. Positions are offsets from the canvas centre.
    static constexpr Block kBlocks[] = {
        {{-400, 820}, 120, 0}, {{-250, 860}, 90, 2},  {{390, 800}, 130, 1}, {{250, 870}, 80, 3},
        {{-430, -420}, 100, 4}, {{420, -380}, 110, 5}, {{-380, 380}, 70, 3}, {{400, 420}, 80, 2},
    };
    const auto ramp = palette::BlockStrengths();
    for (const Block& b : kBlocks) {
        auto& rect = AddRect(world, "BackdropBlock", canvas, b.position, {b.size, b.size});
        auto& img = rect.gameObject().AddComponent<engine::UIImage>();
        img.shape = engine::ImageShape::RoundedRect;
        // The radius scales with the block, so all sizes look alike: 120 units gives 21.6, 70
        // gives 12.6.
        img.cornerRadius = b.size * 0.18f;
        // The remainder keeps the index inside the ramp even if the palette has fewer strengths
        // than the table names; colours then repeat.
        engine::Color c = ramp[static_cast<std::size_t>(b.strength) % ramp.size()];
        c.a = 0.22f;
        img.color = c;
        img.raycastTarget = false;
    }
}

} // namespace

void BuildMainMenu(World& world) {
    // The persistent managers first: the menu's buttons reach them through Instance.
    AddLevelManager(world);
    world.CreateObject("ScoreManager").AddComponent<ScoreManager>();
    theme::AddMenuCustomizer(world);
    AddMenuMusic(world);

    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag(engine::Camera::kMainCameraTag);
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.backgroundColor = palette::kBackground;
    // Same colour as the background, so bars beside the view don't stand out from it.
    camera.letterboxColor = palette::kBackground;

    GameObject& canvas = AddCanvas(world, "MenuCanvas", 0);
    // First child of the canvas, hence beneath everything added later. It takes no taps, being
    // only a backdrop.
    auto& background = AddFullScreen(world, "MenuBackground", canvas).gameObject().AddComponent<engine::UIImage>();
    background.color = palette::kBackground;
    background.raycastTarget = false;
    AddBackdropBlocks(world, canvas);

    // Title.
    GameObject& title = AddRect(world, "Title", canvas, {0, 600}, {960, 300}).gameObject();
    auto& titleElement = title.AddComponent<MenuCustomizeObject>();
    AddLabel(world, "TitleText", title, "BULWARK", {0, 30}, 170, &titleElement);
    auto& bar = AddRect(world, "TitleBar", title, {0, -90}, {360, 14}).gameObject().AddComponent<engine::UIImage>();
    bar.shape = engine::ImageShape::RoundedRect;
    bar.cornerRadius = 7;
    bar.color = theme::Default().tertiary;
    bar.raycastTarget = false;
    // The bar is coloured directly above and also listed with the title's customizer, as the title
    // text is through the AddLabel argument.
    titleElement.tertiaryObjects = {&bar};
    AddLabel(world, "Tagline", title, "Hold the centre.", {0, -150}, 46);

    // Best score.
    GameObject& best = AddRect(world, "Highscore", canvas, {0, 250}, {700, 240}).gameObject();
    auto& bestElement = best.AddComponent<MenuCustomizeObject>();
    AddLabel(world, "HighscoreCaption", best, "BEST", {0, 70}, 52);
    AddLabel(world, "HighscoreValue", best, "0", {0, -30}, 120, &bestElement).gameObject().AddComponent<HighscoreText>();

    // PLAY and QUIT.
    auto& play = AddMenuButton(world, canvas, "PlayButton", "PLAY", {0, -40}, {680, 220}, {});
    auto& loader = play.gameObject().AddComponent<LoadLevel>();
    // The click callback is added afterwards because the loader sits on the button's own object,
    // which must exist first. The handle is resolved at each press, so a press after the loader is
    // gone does nothing.
    play.onClick.Add([l = Ref<LoadLevel>(loader)] {
        if (auto* p = l.Get()) p->LoadLevelNow("Game");
    });
    auto& quit = AddMenuButton(world, canvas, "QuitButton", "QUIT", {0, -310}, {680, 140}, {});
    auto& quitter = quit.gameObject().AddComponent<QuitApplication>();
    quit.onClick.Add([q = Ref<QuitApplication>(quitter)] {
        if (auto* p = q.Get()) p->QuitApp();
    });

    // Places kept for later features.
    GameObject& row = AddRect(world, "MoreButtons", canvas, {0, -560}, {980, 140}).gameObject();
    static constexpr const char* kSlots[] = {"SoundSwitchSlot", "MusicSwitchSlot", "LeaderboardSlot",
                                             "AchievementsSlot", "ShareSlot", "RateSlot"};
    constexpr float kSpacing = 160;
    // Centres the slots on the row: six of them span five gaps, so the first sits at -160 * 5 / 2
    // = -400 and the last at 400. Slots 120 wide leave 40 between neighbours, and the outer edges
    // at 460 stay inside the row's half width of 490. Adding a slot name widens the span without
    // other changes, but a seventh would overrun the row.
    const float first = -kSpacing * (std::size(kSlots) - 1) * 0.5f;
    for (std::size_t i = 0; i < std::size(kSlots); ++i)
        AddRect(world, kSlots[i], row, {first + kSpacing * static_cast<float>(i), 0}, {120, 120});
    AddSoundSwitches(world, row.GetComponent<engine::RectTransform>());
    AddRect(world, "PromotionSlot", canvas, {0, -770}, {900, 200});

    AddLabel(world, "Version", canvas, "v" BULWARK_VERSION, {440, -925}, 30, nullptr, {180, 44});

    // Last, so it draws over everything.
    AddUpdateNoticePanel(world, canvas);
}

} // namespace bulwark::content
