#include "content/game/Panels.h"

#include "content/services/ServicesContent.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/HighscoreText.h"
#include "game/NewHighscoreText.h"
#include "game/ScoreManager.h"
#include "game/ScoreText.h"
#include "game/TimeManager.h"
#include "scenes/AnimationManager.h"
#include "scenes/LevelManager.h"
#include "scenes/LoadLevel.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuCustomizer.h"
#include "scenes/MenuPanelFlyIn.h"
#include "scenes/QuitApplication.h"
#include "scenes/ReadyButton.h"
#include "scenes/RestartLevel.h"
#include "scenes/ScorePanelAtGameOver.h"
#include "scenes/UpdateInfoPanel.h"

#include <memory>
#include <vector>

namespace bulwark::content {

using engine::AnimKey;
using engine::AnimProperty;
using engine::AnimState;
using engine::AnimTrack;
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
        managers_.clear();
        world().FindObjectsOfType(managers_, true);
        for (const TimeManager* tm : managers_)
            if (tm->hasMadeInput) gameObject().SetActive(false);
    }

private:
    std::vector<TimeManager*> managers_;
};

// Hidden (shrunk to nothing: neither drawn nor hit) -> Open (fades in, the card grows a
// little) -> Closing (fades out, then shrinks to nothing). "isOpen" drives it.
std::shared_ptr<const engine::AnimatorController> NoticeController() {
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->AddBool(std::string(AnimationManager::kIsOpen), false);
        AnimState hidden;
        hidden.name = "Hidden";
        hidden.tracks = {AnimTrack::UniformScale({{0, 0}}), AnimTrack::Alpha({{0, 0}})};
        AnimState open;
        open.name = "Open";
        open.tracks = {AnimTrack::UniformScale({{0, 1}}), AnimTrack::Alpha({{0, 0}, {0.2f, 1}}),
                       AnimTrack::UniformScale({{0, 0.85f}, {0.25f, 1}}, "UpdateNoticeCard")};
        open.tracks.back().curve = engine::AnimCurve::Smooth;
        AnimState closing;
        closing.name = "Closing";
        closing.tracks = {AnimTrack::UniformScale({{0, 1}, {0.15f, 1}, {0.16f, 0}}),
                          AnimTrack::Alpha({{0, 1}, {0.15f, 0}}),
                          AnimTrack::UniformScale({{0, 1}, {0.15f, 0.92f}}, "UpdateNoticeCard")};
        c->AddState(hidden);
        c->AddState(open);
        c->AddState(closing);
        c->AddTransition("Hidden", "Open", {{std::string(AnimationManager::kIsOpen), true}});
        c->AddTransition("Open", "Closing", {{std::string(AnimationManager::kIsOpen), false}});
        c->AddTransition("Closing", "Open", {{std::string(AnimationManager::kIsOpen), true}});
        return c;
    }();
    return controller;
}

} // namespace


GameObject& AddScorePanel(World& world, GameObject& canvas) {
    GameObject& panel = AddFullScreen(world, "ScorePanel", canvas).gameObject();
    panel.SetTag("ScorePanel");
    auto& fly = panel.AddComponent<MenuPanelFlyIn>();
    panel.AddComponent<ScorePanelAtGameOver>();
    fly.positionT = 1;  // rests hidden above until the game ends
    fly.startPosition = MenuPanelFlyIn::Position::Center;
    fly.targetPosition = MenuPanelFlyIn::Position::Up;
    AddBackdrop(world, panel, "ScoreBackdrop");

    MenuCustomizeObject& card = AddCard(world, panel, "ScoreCard", {0, 40}, {880, 1180});
    GameObject& c = card.gameObject();
    AddLabel(world, "GameOverTitle", c, "GAME OVER", {0, 460}, 110, &card);
    AddLabel(world, "ScoreCaption", c, "SCORE", {0, 320}, 50);
    AddLabel(world, "FinalScore", c, "0", {0, 215}, 150, &card).gameObject().AddComponent<ScoreText>();
    auto& newBest = AddLabel(world, "NewHighscoreLabel", c, "NEW HIGHSCORE!", {0, 85}, 64);
    newBest.color = theme::Default().tertiary;
    auto& newBestMarker = newBest.gameObject().AddComponent<NewHighscoreText>();
    AddLabel(world, "BestCaption", c, "BEST", {0, -25}, 50);
    AddLabel(world, "BestScore", c, "0", {0, -115}, 96, &card).gameObject().AddComponent<HighscoreText>();

    auto& restart = AddMenuButton(world, c, "RestartButton", "RESTART", {0, -325}, {640, 160}, {});
    auto& restarter = restart.gameObject().AddComponent<RestartLevel>();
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
    fly.methodsOnMoveIn.Add([&world, label = Ref<NewHighscoreText>(newBestMarker), bestAtStart] {
        ScoreManager* scores = world.Instance<ScoreManager>();
        if (!scores) return;
        scores->UpdateHighScoreTexts();
        if (scores->score > bestAtStart)
            if (auto* l = label.Get()) l->ShowNewHighscoreText();
    });
    return panel;
}

engine::Prefab EscapePanelPrefab() {
    return {"EscapePanel", [](GameObject& root) {
                World& world = root.world();
                root.SetLayer(engine::kUILayer);
                root.AddComponent<engine::Canvas>().sortingOrder = 100;
                AddBackdrop(world, root, "EscapeBackdrop");
                MenuCustomizeObject& card = AddCard(world, root, "EscapeCard", {0, 0}, {800, 860});
                GameObject& c = card.gameObject();
                AddLabel(world, "EscapeTitle", c, "MENU", {0, 290}, 100, &card);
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

GameObject& AddUpdateNoticePanel(World& world, GameObject& canvas, std::string preferenceKey, float waitingTime) {
    GameObject& panel = AddFullScreen(world, "UpdateNotice", canvas).gameObject();
    panel.AddComponent<engine::CanvasGroup>();
    panel.transform().SetLocalScale({0, 0, 1});  // hidden from the first frame
    panel.AddComponent<engine::Animator>().SetController(NoticeController());
    auto& manager = panel.AddComponent<AnimationManager>();
    auto& notice = panel.AddComponent<UpdateInfoPanel>();
    notice.playerPrefUpdateString = std::move(preferenceKey);
    notice.initialWaitingTime = waitingTime;

    AddBackdrop(world, panel, "UpdateNoticeBackdrop");
    MenuCustomizeObject& card = AddCard(world, panel, "UpdateNoticeCard", {0, 0}, {880, 1040});
    GameObject& c = card.gameObject();
    AddLabel(world, "UpdateNoticeTitle", c, "WHAT'S NEW", {0, 390}, 90, &card);
    AddLabel(world, "UpdateNoticeBody", c,
             "Your best score now waits\non the main menu.\n\nHold Escape (or Back) in a game\nto pause it.",
             {0, 90}, 46, nullptr, {800, 380});
    AddMenuButton(world, c, "UpdateNoticeCloseButton", "GOT IT", {0, -370}, {560, 150},
                  [m = Ref<AnimationManager>(manager)] {
                      if (auto* p = m.Get()) p->ClosePanel();
                  });
    return panel;
}

LevelManager& AddLevelManager(World& world) {
    GameObject& o = world.CreateObject("LevelManager");
    auto& manager = o.AddComponent<LevelManager>();
    manager.availableGameLevels = {"Game"};
    manager.escapeCanvasPrefab = EscapePanelPrefab();
    o.AddComponent<engine::AudioSource>().SetOutputGroup("Effects");
    return manager;
}

void AddGamePanels(World& world, const GamePanelOptions& options) {
    AddLevelManager(world);
    if (!world.FindObjectOfType<MenuCustomizer>(true)) theme::AddMenuCustomizer(world);

    GameObject& canvas = AddCanvas(world, "PanelsCanvas", 10);
    GameObject& scorePanel = AddScorePanel(world, canvas);
    AddGameServices(world, canvas, scorePanel);

    if (options.start == StartFlow::FirstTouch) {
        engine::UIText& hint =
            AddLabel(world, "StartHint", canvas, "DRAG TO AIM  \u00B7  RELEASE TO FIRE", {0, -850}, 46);
        hint.gameObject().AddComponent<StartHint>();
        return;
    }
    GameObject& ready = AddFullScreen(world, "ReadyButton", canvas).gameObject();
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
    if (timeManagers.empty()) timeManagers.push_back(&world.CreateObject("TimeManager").AddComponent<TimeManager>());
    for (TimeManager* tm : timeManagers) {
        tm->startTimeScale = 0;
        tm->normalTimeScaleOnInput = false;
    }
}

} // namespace bulwark::content
