/*
 * Builds the buttons that start, resume or leave a game, and the row for the daily challenge and
 * statistics. One attempt to load the saved game, made while the menu is built, decides between
 * the two layouts. The clicks do their work later through Ref handles or fresh lookups in the
 * world, so a missing object makes a click do nothing or, for CONTINUE, start a new game.
 */
#include "content/menu/MenuPlay.h"

#include "content/game/DailyChallenge.h"
#include "content/game/GameSaver.h"
#include "content/game/GameScene.h"
#include "content/ui/MenuLayout.h"
#include "content/ui/Palette.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIText.h"
#include "scenes/LoadLevel.h"
#include "scenes/QuitApplication.h"
#include "services/StatisticsScreen.h"

#include <string>

namespace bulwark::content {

using engine::GameObject;
using engine::Ref;
using engine::Vec2;

void AddPlayButtons(engine::World& world, engine::RectTransform& playArea, engine::RectTransform& quitArea) {
    // The menu's first build makes the saver, which claims its slot only once awake.
    GameSaver* saver = world.Instance<GameSaver>();
    // The search passes true to reach a saver that is not awake yet, which Instance would miss on
    // the first build.
    if (!saver) saver = world.FindObjectOfType<GameSaver>(true);
    const std::optional<SavedGame> saved = saver ? saver->store().Load() : std::nullopt;

    // CONTINUE takes PLAY's place; NEW GAME shares QUIT's row.
    constexpr float kGap = 30;
    const Vec2 quitSize = menu_layout::kQuit.size;
    // With a QUIT area 600 wide, each half is 285 and side is 157.5, so the pair spans -300 to 300
    // with the gap of 30 in the middle.
    const Vec2 half{(quitSize.x - kGap) / 2, quitSize.y};
    const float side = (half.x + kGap) / 2;
    // Both forms are named PlayButton. The callback is left empty because it needs the LoadLevel
    // component, which can be added only once the button exists.
    auto& play = saved ? AddMenuButton(world, quitArea.gameObject(), "PlayButton", "NEW GAME", {-side, 0}, half, {})
                       : AddMenuButton(world, playArea.gameObject(), "PlayButton", "PLAY", {0, 0},
                                       menu_layout::kPlay.size, {});
    auto& loader = play.gameObject().AddComponent<LoadLevel>();
    // Leaves the daily challenge before loading, so that a plain new game does not start as one.
    // CONTINUE keeps a copy of this as its fallback.
    auto newGame = [&world, l = Ref<LoadLevel>(loader)] {
        if (auto* daily = world.Instance<DailyChallenge>()) daily->Leave();
        if (auto* p = l.Get()) p->LoadLevelNow(kGameScene);
    };
    play.onClick.Add(newGame);
    auto& quit = AddMenuButton(world, quitArea.gameObject(), "QuitButton", "QUIT", {saved ? side : 0, 0},
                               saved ? half : quitSize, {});
    auto& quitter = quit.gameObject().AddComponent<QuitApplication>();
    quit.onClick.Add([q = Ref<QuitApplication>(quitter)] {
        if (auto* p = q.Get()) p->QuitApp();
    });
    if (!saved) return;
    ShareCaptionSize({&quitArea.gameObject()});  // NEW GAME and QUIT

    auto& resume = AddMenuButton(world, playArea.gameObject(), "ContinueButton", "CONTINUE", {0, 0},
                                 menu_layout::kPlay.size, {});
    resume.onClick.Add([&world, newGame] {
        // Gone or damaged since the menu was built: a new game rather than nothing.
        if (auto* s = world.Instance<GameSaver>(); !s || !s->Continue()) newGame();
    });
    // The caption moves up to make room for the note (a UI object goes by its anchored position).
    if (engine::GameObject* caption = resume.gameObject().FindChild("ContinueButtonCaption"))
        if (auto* rect = caption->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition({0, 24});
    // The text is fixed when the menu is built: turn 12 with score 340 reads "turn 12 · score
    // 340", the two escaped bytes being the middle dot in UTF-8.
    auto& note = AddLabel(world, "ContinueNote", resume.gameObject(),
                          "turn " + std::to_string(saved->turn) + "  \xc2\xb7  score " + std::to_string(saved->score),
                          {0, -40}, 32, nullptr, {menu_layout::kPlay.size.x - 40, 40});
    note.color = palette::kTextDim;
}

void AddModeButtons(engine::World& world, engine::RectTransform& modeRow) {
    const auto& slots = menu_layout::kModeSlots;
    engine::RectTransform& daily = AddArea(world, modeRow.gameObject(), slots[0]);
    auto& button = AddMenuButton(world, daily.gameObject(), "DailyButton", "Daily challenge", {0, 0}, slots[0].size,
                                 [&world] {
                                     if (auto* d = world.Instance<DailyChallenge>()) d->Play();
                                 });
    // The longest caption of the menu: a size smaller, to keep a margin inside the button.
    if (engine::GameObject* caption = button.gameObject().FindChild("DailyButtonCaption"))
        if (auto* text = caption->GetComponent<engine::UIText>()) text->fontSize *= 0.88f;
    engine::RectTransform& stats = AddArea(world, modeRow.gameObject(), slots[1]);
    // Looks the screen up at the click, inactive ones included, so it need not exist when this row
    // is built.
    AddMenuButton(world, stats.gameObject(), "StatisticsButton", "Statistics", {0, 0}, slots[1].size, [&world] {
        if (auto* screen = world.FindObjectOfType<StatisticsScreen>(true)) screen->Open();
    });
    // Comes last, after both captions exist and the daily one has been made smaller.
    ShareCaptionSize({&modeRow.gameObject()});
}

} // namespace bulwark::content
