/*
 * Builds the panels of the game scene in code: the score panel, the template of the escape panel,
 * the level manager and the start prompt. AddGamePanels ties them together: it makes the canvas,
 * hangs the score panel on it, passes both to AddGameServices and then sets up one of the two
 * start flows. Buttons that start, restart or leave a game carry the component that does the work,
 * and their click handlers reach it through a Ref that is checked before use.
 */
#include "content/game/Panels.h"

#include "content/services/ServicesContent.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/HighscoreText.h"
#include "game/NewHighscoreText.h"
#include "game/ScoreManager.h"
#include "game/ScoreText.h"
#include "game/TimeManager.h"
#include "scenes/LevelManager.h"
#include "scenes/LoadLevel.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuCustomizer.h"
#include "scenes/MenuPanelFlyIn.h"
#include "scenes/QuitApplication.h"
#include "scenes/ReadyButton.h"
#include "scenes/RestartLevel.h"
#include "scenes/ScorePanelAtGameOver.h"

#include <memory>
#include <vector>

namespace bulwark::content {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::World;

namespace {

// The how-to-play line of a frozen field: gone once the scene's TimeManager has seen
// the first input.
class StartHint : public engine::Component {
public:
    void Update() override {
        // Emptied and filled again each frame, so no pointer found in an earlier frame is ever
        // followed; keeping the vector as a member lets it reuse its memory.
        managers_.clear();
        world().FindObjectsOfType(managers_, true);
        for (const TimeManager* tm : managers_)
            if (tm->hasMadeInput) gameObject().SetActive(false);
    }

private:
    std::vector<TimeManager*> managers_;
};

} // namespace

// Nothing here moves the panel: whatever depends on how the game went waits in methodsOnMoveIn.
// The "0" texts are placeholders for ScoreText and HighscoreText.
GameObject& AddScorePanel(World& world, GameObject& canvas) {
    GameObject& panel = AddFullScreen(world, "ScorePanel", canvas).gameObject();
    panel.SetTag("ScorePanel");
    auto& fly = panel.AddComponent<MenuPanelFlyIn>();
    panel.AddComponent<ScorePanelAtGameOver>();
    fly.positionT = 1;  // rests hidden above until the game ends
    fly.startPosition = MenuPanelFlyIn::Position::Center;
    fly.targetPosition = MenuPanelFlyIn::Position::Up;
    AddBackdrop(world, panel, "ScoreBackdrop");

    MenuCustomizeObject& card = AddCard(world, panel, "ScoreCard", {0, 20}, {880, 1220});  // MENU keeps clear of the rounded foot
    GameObject& c = card.gameObject();
    AddLabel(world, "GameOverTitle", c, "GAME OVER", {0, 460}, 110, &card);
    AddLabel(world, "ScoreCaption", c, "SCORE", {0, 320}, 50);
    AddLabel(world, "FinalScore", c, "0", {0, 215}, 150, &card).gameObject().AddComponent<ScoreText>();
    auto& newBest = AddLabel(world, "NewHighscoreLabel", c, "NEW HIGHSCORE!", {0, 85}, 64);
    // Coloured once, from the default theme; unlike the title and the two numbers, this label is
    // not handed the card.
    newBest.color = theme::Default().tertiary;
    auto& newBestMarker = newBest.gameObject().AddComponent<NewHighscoreText>();
    AddLabel(world, "BestCaption", c, "BEST", {0, -25}, 50);
    AddLabel(world, "BestScore", c, "0", {0, -115}, 96, &card).gameObject().AddComponent<HighscoreText>();

    auto& restart = AddMenuButton(world, c, "RestartButton", "RESTART", {0, -325}, {640, 160}, {});
    auto& restarter = restart.gameObject().AddComponent<RestartLevel>();
    // The handler keeps a Ref, not a pointer, and does nothing when Get() returns null.
    restart.onClick.Add([r = Ref<RestartLevel>(restarter)] {
        if (auto* p = r.Get()) p->RestartNow();
    });
    auto& menu = AddMenuButton(world, c, "ScoreMenuButton", "MENU", {0, -500}, {640, 130}, {});
    auto& loader = menu.gameObject().AddComponent<LoadLevel>();
    menu.onClick.Add([l = Ref<LoadLevel>(loader)] {
        if (auto* p = l.Get()) p->LoadLevelNow("MainMenu");
    });

    // As the panel comes in: the best labels show the best as it now stands, and the
    // new-highscore label shows when this game beat the best it started with (the
    // score manager's own switching hides it again at the last state change).
    const int bestAtStart = world.prefs().GetInt(ScoreManager::kHighscoreKey, 0);
    // bestAtStart is a copy taken while the scene is built, because the stored best may already
    // include this game's score when the panel comes in. With a best of 40 at the start, a score
    // of 41 shows the label and a score of 40 does not; with no stored best the limit is 0, so the
    // first point is enough.
    fly.methodsOnMoveIn.Add([&world, label = Ref<NewHighscoreText>(newBestMarker), bestAtStart] {
        ScoreManager* scores = world.Instance<ScoreManager>();
        if (!scores) return;
        scores->UpdateHighScoreTexts();
        if (scores->score > bestAtStart)
            if (auto* l = label.Get()) l->ShowNewHighscoreText();
    });
    return panel;
}

// Returns a name and a function that fills in a root object; no panel exists until that function
// runs. It captures nothing and takes the world from the root, so the template is not tied to the
// world it was made in.
engine::Prefab EscapePanelPrefab() {
    return {"EscapePanel", [](GameObject& root) {
                World& world = root.world();
                root.SetLayer(engine::kUILayer);
                // Above the canvas of AddGamePanels, which sorts at 10, so an open escape panel
                // also covers the score panel and the ready button.
                root.AddComponent<engine::Canvas>().sortingOrder = 100;
                AddBackdrop(world, root, "EscapeBackdrop");
                MenuCustomizeObject& card = AddCard(world, root, "EscapeCard", {0, 0}, {800, 860});
                GameObject& c = card.gameObject();
                AddLabel(world, "EscapeTitle", c, "MENU", {0, 290}, 100, &card);
                // Destroys the whole panel, not just hides it, so the next one is built from the
                // template again. The three buttons step down by 185 (100, -85, -270) at a height
                // of 150, which leaves 35 between them.
                AddMenuButton(world, c, "ContinueButton", "CONTINUE", {0, 100}, {620, 150},
                              [&world, panel = Ref<GameObject>(root)] {
                                  if (GameObject* p = panel.Get()) world.Destroy(*p);
                              });
                auto& menu = AddMenuButton(world, c, "EscapeMenuButton", "MAIN MENU", {0, -85}, {620, 150}, {});
                auto& loader = menu.gameObject().AddComponent<LoadLevel>();
                menu.onClick.Add([l = Ref<LoadLevel>(loader)] {
                    if (auto* p = l.Get()) p->LoadLevelNow("MainMenu");
                });
                auto& quit = AddMenuButton(world, c, "EscapeQuitButton", "QUIT", {0, -270}, {620, 150}, {});
                auto& quitter = quit.gameObject().AddComponent<QuitApplication>();
                quit.onClick.Add([q = Ref<QuitApplication>(quitter)] {
                    if (auto* p = q.Get()) p->QuitApp();
                });
            }};
}

LevelManager& AddLevelManager(World& world) {
    GameObject& o = world.CreateObject("LevelManager");
    auto& manager = o.AddComponent<LevelManager>();
    // The same text as kGameScene, written out here: renaming the scene means changing both.
    manager.availableGameLevels = {"Game"};
    manager.escapeCanvasPrefab = EscapePanelPrefab();
    o.AddComponent<engine::AudioSource>().SetOutputGroup("Effects");
    return manager;
}

void AddGamePanels(World& world, const GamePanelOptions& options) {
    AddLevelManager(world);
    // Added only when the search finds none, so a customizer that is already there keeps its
    // theme.
    if (!world.FindObjectOfType<MenuCustomizer>(true)) theme::AddMenuCustomizer(world);

    GameObject& canvas = AddCanvas(world, "PanelsCanvas", 10);
    GameObject& scorePanel = AddScorePanel(world, canvas);
    AddGameServices(world, canvas, scorePanel);

    // This flow ends here: no ready button is made and the TimeManagers keep their own settings,
    // so the first input thaws the field and StartHint then hides the line.
    if (options.start == StartFlow::FirstTouch) {
        engine::UIText& hint =
            AddLabel(world, "StartHint", canvas, "DRAG TO AIM  \u00B7  RELEASE TO FIRE", {0, -850}, 46);
        hint.gameObject().AddComponent<StartHint>();
        return;
    }
    GameObject& ready = AddFullScreen(world, "ReadyButton", canvas).gameObject();
    // Black at 35 percent opacity: the waiting field is dimmed but can still be seen.
    ready.AddComponent<engine::UIImage>().color = Color(0, 0, 0, 0.35f);
    auto& button = ready.AddComponent<engine::Button>();
    auto& readyButton = ready.AddComponent<ReadyButton>();
    auto& element = ready.AddComponent<MenuCustomizeObject>();
    AddLabel(world, "ReadyPrompt", ready, "TAP TO START", {0, -560}, 80, &element);
    button.onClick.Add([&world, r = Ref<ReadyButton>(readyButton)] {
        PlayClick(world);
        if (auto* p = r.Get()) p->SetReady();
    });
    // Only the ready button thaws the field.
    std::vector<TimeManager*> timeManagers;
    world.FindObjectsOfType(timeManagers, true);
    // Without a TimeManager there would be nothing to hold the field still, so one is made.
    // Calling this function before the scene has built its own would therefore leave the scene
    // with two.
    if (timeManagers.empty()) timeManagers.push_back(&world.CreateObject("TimeManager").AddComponent<TimeManager>());
    for (TimeManager* tm : timeManagers) {
        // Both settings are needed: the scale of 0 freezes the field from the start, and the
        // cleared flag stops an ordinary touch from thawing it before the button is pressed.
        tm->startTimeScale = 0;
        tm->normalTimeScaleOnInput = false;
    }
}

} // namespace bulwark::content
