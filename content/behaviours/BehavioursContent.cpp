#include "content/behaviours/BehavioursContent.h"

#include "behaviours/DisableAfterDate.h"
#include "behaviours/DisableBeforeDate.h"
#include "behaviours/LookAtObject2D.h"
#include "behaviours/MoveInDirection.h"
#include "behaviours/MovingPlatform.h"
#include "behaviours/OrbitAroundObject.h"
#include "behaviours/RandomStartRotation.h"
#include "behaviours/RandomStartRotationDimension.h"
#include "behaviours/RandomStartScale.h"
#include "behaviours/RandomStartTranslation.h"
#include "behaviours/RotateAroundInSteps.h"
#include "behaviours/SendAnalyticsMessage.h"
#include "behaviours/SizePingPong.h"
#include "behaviours/SpriteOutline.h"
#include "behaviours/WaitAndDestroy.h"
#include "behaviours/WaitAndEnableObject.h"
#include "behaviours/WrapBelowView.h"
#include "content/behaviours/BallCountPulse.h"
#include "content/ui/MenuLayout.h"
#include "content/ui/Palette.h"
#include "content/ui/Theme.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/Player_Fortress.h"
#include "scenes/LoadLevel.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuPanelFlyIn.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bulwark::content {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::ShapeRenderer;
using engine::Vec2;
using engine::Vec3;
using engine::World;
namespace pal = palette;

SnowSeason SnowSeasonAround(LocalTime now) {
    using namespace std::chrono;
    const year_month_day today{floor<days>(now)};
    const int y = static_cast<int>(today.year());
    // Early January still belongs to the season that began the December before.
    const int startYear = today.month() == January ? y - 1 : y;
    return {20, 12, startYear, 7, 1, startYear + 1};
}

namespace {

// The menu's world layer is framed like its canvas: one world unit is 100 canvas units
// at every window shape, so decorations keep their places among the widgets.
constexpr Vec2 kMenuWorldSize{10.8f, 19.2f};

ShapeRenderer& AddShape(World& world, GameObject& parent, const char* name, Vec3 at, ShapeRenderer::Shape shape,
                        Vec2 size, Color color, int order) {
    GameObject& o = world.CreateObject(name, &parent);
    o.transform().SetLocalPosition(at);
    auto& s = o.AddComponent<ShapeRenderer>();
    s.shape = shape;
    s.size = size;
    s.color = color;
    s.cornerRadius = size.x * 0.18f;
    s.orderInLayer = order;
    return s;
}

engine::TextLabel& AddDigits(World& world, GameObject& block, const char* digits, float size) {
    auto& label = world.CreateObject("Digits", &block).AddComponent<engine::TextLabel>();
    label.SetText(digits);
    label.size = size;
    label.bold = true;
    label.color = pal::kBlockDigits;
    label.orderInLayer = 2;
    return label;
}

// Two numbered blocks at the sides of PLAY and QUIT, bobbing gently; their tilt, size
// and phase are drawn at start so no two menus look alike.
void AddSwingingBlocks(World& world, GameObject& layer) {
    struct Piece {
        Vec3 at;
        std::size_t strength;
        const char* digits;
    };
    const auto ramp = pal::BlockStrengths();
    const Piece pieces[] = {{{-4.45f, -1.6f, 0}, 1, "7"}, {{4.45f, -1.5f, 0}, 3, "4"}};
    for (const Piece& p : pieces) {
        ShapeRenderer& face = AddShape(world, layer, "SwingingBlock", p.at, ShapeRenderer::Shape::RoundedRect,
                                       {0.62f, 0.62f}, ramp[p.strength % ramp.size()], 0);
        GameObject& block = face.gameObject();
        AddDigits(world, block, p.digits, 0.3f);
        auto& swing = block.AddComponent<MovingPlatform>();
        swing.distance = 0.4f;
        swing.speed = 1.3f;
        auto& tilt = block.AddComponent<RandomStartRotationDimension>();
        tilt.minZRotation = -18;
        tilt.maxZRotation = 18;
        auto& size = block.AddComponent<RandomStartScale>();
        size.minScale = {0.85f, 0.85f, 1};
        size.maxScale = {1.15f, 1.15f, 1};
    }
}

// A little fortress in the free band under the buttons: a block circles it without
// spinning and its cannon turns to follow the block.
void AddOrbit(World& world, GameObject& layer) {
    ShapeRenderer& plate = AddShape(world, layer, "OrbitFortress", {-2.9f, -6.25f, 0},
                                    ShapeRenderer::Shape::RoundedRect, {0.66f, 0.66f}, pal::kFortress, 0);
    plate.outlineWidth = 0.06f;
    plate.gameObject().AddComponent<SpriteOutline>().color = pal::kFortressRim;  // the fortress's rim
    ShapeRenderer& barrel = AddShape(world, plate.gameObject(), "OrbitCannon", {0, 0, 0},
                                     ShapeRenderer::Shape::RoundedRect, {0.52f, 0.15f}, pal::kCannon, 1);
    barrel.offset = {0.26f, 0};  // points along its x axis, which LookAtObject2D aims

    const auto ramp = pal::BlockStrengths();
    ShapeRenderer& moon = AddShape(world, layer, "OrbitBlock", {-1.85f, -6.25f, 0}, ShapeRenderer::Shape::RoundedRect,
                                   {0.4f, 0.4f}, ramp[0], 0);
    moon.gameObject().AddComponent<RandomStartRotation>();
    auto& orbit = moon.gameObject().AddComponent<OrbitAroundObject>();
    orbit.objectToOrbit = &plate.gameObject();
    orbit.speed = 40;
    auto& aim = barrel.gameObject().AddComponent<LookAtObject2D>();
    aim.lookAtObject = &moon.gameObject();
}

// A block at the other side that ticks round like a clock hand, 15 degrees a step.
void AddTicker(World& world, GameObject& layer) {
    const auto ramp = pal::BlockStrengths();
    ShapeRenderer& face = AddShape(world, layer, "TickingBlock", {2.9f, -6.3f, 0}, ShapeRenderer::Shape::RoundedRect,
                                   {0.66f, 0.66f}, ramp[ramp.size() - 2], 0);
    AddDigits(world, face.gameObject(), "2", 0.32f);
    face.gameObject().AddComponent<RandomStartRotation>();
    auto& tick = face.gameObject().AddComponent<RotateAroundInSteps>();
    tick.direction = {0, 0, -1};  // clockwise
    tick.angle = 15;
    tick.stepTime = 0.5f;
}

// Snow for the holidays: a fixed set of flakes falling at their own speeds and coming
// back at the top. Shown only from 20 December to 6 January, by the device's date.
void AddSnow(World& world, GameObject& layer) {
    GameObject& snow = world.CreateObject("SeasonalSnow", &layer);
    const SnowSeason season = SnowSeasonAround(LocalNow(*world.services().clock));
    auto& from = snow.AddComponent<DisableBeforeDate>();
    from.day = season.startDay, from.month = season.startMonth, from.year = season.startYear;
    auto& until = snow.AddComponent<DisableAfterDate>();
    until.day = season.endDay, until.month = season.endMonth, until.year = season.endYear;

    constexpr int kFlakes = 42;
    constexpr int kColumns = 7;
    const float cellW = kMenuWorldSize.x / kColumns, cellH = kMenuWorldSize.y / (kFlakes / kColumns);
    for (int i = 0; i < kFlakes; ++i) {
        const int column = i % kColumns, row = i / kColumns;
        const Vec3 at{-kMenuWorldSize.x / 2 + cellW * (column + 0.5f), -kMenuWorldSize.y / 2 + cellH * (row + 0.5f), 0};
        ShapeRenderer& flake = AddShape(world, snow, "Flake", at, ShapeRenderer::Shape::Circle, {0.13f, 0.13f},
                                        Color(1, 1, 1, 0.6f + 0.06f * static_cast<float>(i % 7)), 5);
        GameObject& o = flake.gameObject();
        auto& spread = o.AddComponent<RandomStartTranslation>();  // out of the grid they start on
        spread.minTranslation = {-cellW * 0.5f, -cellH * 0.5f, 0};
        spread.maxTranslation = {cellW * 0.5f, cellH * 0.5f, 0};
        auto& size = o.AddComponent<RandomStartScale>();
        size.minScale = {0.6f, 0.6f, 1};
        size.maxScale = {1.5f, 1.5f, 1};
        auto& fall = o.AddComponent<MoveInDirection>();
        fall.direction = {0.12f, -1, 0};
        fall.useWorldCoordinates = true;
        fall.speed = 0.45f + 0.08f * static_cast<float>((i * 5) % 9);
        auto& wrap = o.AddComponent<WrapBelowView>();
        wrap.bottom = -kMenuWorldSize.y / 2 - 0.2f;
        wrap.height = kMenuWorldSize.y + 0.4f;
    }
}

void AddWorldDecorations(World& world, MenuAreas& areas) {
    if (auto* camera = world.FindObjectOfType<engine::Camera>()) {
        camera->viewSize = kMenuWorldSize;
        camera->margin = 0;
    }
    // The world layer draws under the whole canvas; the camera clears to the same
    // colour as the menu's backdrop, so the backdrop steps aside for it.
    if (areas.background) areas.background->color.a = 0;

    GameObject& layer = world.CreateObject("MenuWorldDecorations");
    AddSwingingBlocks(world, layer);
    AddOrbit(world, layer);
    AddTicker(world, layer);
    AddSnow(world, layer);
    // Switched on a frame after the menu opens: a run that goes straight through the
    // menu (autoplay) never starts them, so their random draws leave its games alone.
    layer.SetActive(false);
    auto& show = world.CreateObject("ShowMenuDecorations").AddComponent<WaitAndEnableObject>();
    show.objectsToEnable = {&layer};
    show.useRealtime = true;
}

// The title breathes slowly. It starts at rest, not from a random point of its cycle:
// it runs from the menu's first frame, when no draw may be taken (see above).
void AddTitlePulse(MenuAreas& areas) {
    if (!areas.title) return;
    auto& pulse = areas.title->gameObject().AddComponent<SizePingPong>();
    pulse.largerScale = 1.035f;
    pulse.speed = 0.2f;
}

// A full-screen panel resting off to the right, a card on it, and the card's object.
GameObject& AddSidePanel(World& world, GameObject& parent, const char* name, const char* title, Vec2 cardSize,
                         MenuPanelFlyIn*& fly) {
    GameObject& panel = AddFullScreen(world, name, parent).gameObject();
    fly = &panel.AddComponent<MenuPanelFlyIn>();
    fly->speed = 3.0f;
    fly->positionT = 1;  // off to the right until opened
    fly->startPosition = MenuPanelFlyIn::Position::Center;
    fly->targetPosition = MenuPanelFlyIn::Position::Right;
    auto& dim = AddFullScreen(world, std::string(name) + "Backdrop", panel).gameObject().AddComponent<engine::UIImage>();
    dim.color = theme::kScreenDim;
    MenuCustomizeObject& card = AddCard(world, panel, std::string(name) + "Card", {0, 0}, cardSize);
    AddLabel(world, std::string(name) + "Title", card.gameObject(), title, {0, cardSize.y * 0.5f - 110}, 80, &card);
    return card.gameObject();
}

std::function<void()> Open(MenuPanelFlyIn& fly) {
    return [f = Ref<MenuPanelFlyIn>(&fly)] {
        if (auto* p = f.Get()) p->MoveIn(MenuPanelFlyIn::Position::Right);
    };
}
std::function<void()> Close(MenuPanelFlyIn& fly) {
    return [f = Ref<MenuPanelFlyIn>(&fly)] {
        if (auto* p = f.Get()) p->MoveOut(MenuPanelFlyIn::Position::Right);
    };
}

constexpr const char* kFeedbackSent = "Thank you, sent.";
constexpr const char* kFeedbackTooShort = "A little more, please.";

// FEEDBACK on the settings card opens a panel where a player can type what went wrong;
// SEND hands it to SendAnalyticsMessage (a "BugReport" of 16 characters or more).
void AddFeedbackPanel(World& world, MenuAreas& areas) {
    if (!areas.feedback || !areas.panels) return;
    MenuPanelFlyIn* fly = nullptr;
    GameObject& card = AddSidePanel(world, *areas.panels, "FeedbackPanel", "FEEDBACK", {900, 820}, fly);
    AddLabel(world, "FeedbackHint", card, "Found a bug? Tell us what happened.", {0, 170}, 38, nullptr, {800, 0});

    GameObject& fieldObject = AddRect(world, "FeedbackField", card, {0, 40}, {780, 130}).gameObject();
    auto& fieldFace = fieldObject.AddComponent<engine::UIImage>();
    fieldFace.shape = engine::ImageShape::RoundedRect;
    fieldFace.cornerRadius = 22;
    fieldFace.color = pal::kText;
    auto& field = fieldObject.AddComponent<engine::InputField>();
    field.placeholder = "16 characters or more";
    field.fontSize = 40;
    field.characterLimit = 500;
    auto& sender = fieldObject.AddComponent<SendAnalyticsMessage>();

    auto& status = AddLabel(world, "FeedbackStatus", card, "", {0, -70}, 34, nullptr, {800, 0});
    // The status answers SEND and then follows the typing: the hint to write more goes
    // once the text is long enough, the thanks once a new report is begun. SEND hands
    // the keyboard back to the field, so typing on goes where it can be seen.
    const auto longEnough = [s = Ref<SendAnalyticsMessage>(&sender)](const std::string& text) {
        const SendAnalyticsMessage* message = s.Get();
        return message && SendAnalyticsMessage::Utf16Length(text) >
                              static_cast<std::size_t>(std::max(message->minCharacterCount, 0));
    };
    field.onValueChanged.Add([longEnough, l = Ref<engine::UIText>(&status)](const std::string& text) {
        engine::UIText* label = l.Get();
        if (!label) return;
        if ((label->text() == kFeedbackTooShort && longEnough(text)) || (label->text() == kFeedbackSent && !text.empty()))
            label->SetText("");
    });
    AddMenuButton(world, card, "FeedbackSendButton", "SEND", {-190, -220}, {340, 130},
                  [longEnough, s = Ref<SendAnalyticsMessage>(&sender), f = Ref<engine::InputField>(&field),
                   l = Ref<engine::UIText>(&status)] {
                      auto* message = s.Get();
                      auto* input = f.Get();
                      if (!message || !input) return;
                      const bool sent = longEnough(input->text());
                      message->SendAnalyticsInfo();
                      if (sent) input->SetText("");
                      if (auto* label = l.Get()) label->SetText(sent ? kFeedbackSent : kFeedbackTooShort);
                      input->ActivateInputField();
                  });
    AddMenuButton(world, card, "FeedbackCloseButton", "CLOSE", {190, -220}, {340, 130}, Close(*fly));
    AddMenuButton(world, areas.feedback->gameObject(), "FeedbackButton", "FEEDBACK", {0, 0}, menu_layout::kFeedback.size,
                  Open(*fly));
}

// RESET ALL DATA on the settings card asks first; yes loads the reset scene.
void AddResetEntry(World& world, MenuAreas& areas) {
    if (!areas.resetData || !areas.panels) return;
    MenuPanelFlyIn* fly = nullptr;
    GameObject& card = AddSidePanel(world, *areas.panels, "ResetConfirmPanel", "RESET ALL DATA?", {900, 720}, fly);
    AddLabel(world, "ResetConfirmText", card, "Best score, settings and every\nstored choice start over.", {0, 70},
             40, nullptr, {800, 120});
    auto& loader = card.AddComponent<LoadLevel>();
    AddMenuButton(world, card, "ResetConfirmButton", "RESET", {-190, -170}, {340, 130},
                  [l = Ref<LoadLevel>(&loader)] {
                      if (auto* p = l.Get()) p->LoadLevelNow(kResetDataScene);
                  });
    AddMenuButton(world, card, "ResetCancelButton", "CANCEL", {190, -170}, {340, 130}, Close(*fly));
    AddMenuButton(world, areas.resetData->gameObject(), "ResetDataButton", "RESET ALL DATA", {0, 0},
                  menu_layout::kResetData.size, Open(*fly));
}

// The points a destroyed block scores, rising from where it stood and gone in 0.7 s.
engine::Prefab ScorePopupPrefab(int points) {
    return {"ScorePopup", [points](GameObject& o) {
                auto& label = o.AddComponent<engine::TextLabel>();
                label.SetText("+" + std::to_string(points));
                label.size = 0.5f;
                label.bold = true;
                label.color = pal::kAccent;
                label.orderInLayer = 40;  // over the blocks and the effects
                auto& rise = o.AddComponent<MoveInDirection>();
                rise.direction = {0, 1, 0};
                rise.useWorldCoordinates = true;
                rise.speed = 1.4f;
                o.AddComponent<WaitAndDestroy>().timeToWait = 0.7f;
            }};
}

// Each block's death effect also leaves its points over the field.
engine::Prefab WithScorePopup(engine::Prefab block) {
    return {block.name, [build = block.build](GameObject& o) {
                if (build) build(o);
                auto* enemy = o.GetComponent<EnemyBlock>();
                if (!enemy) return;
                enemy->deathParticles = {enemy->deathParticles.name.empty() ? "BlockBurst" : enemy->deathParticles.name,
                                         [burst = enemy->deathParticles.build, e = Ref<EnemyBlock>(enemy)](GameObject& b) {
                                             if (burst) burst(b);
                                             if (const EnemyBlock* dead = e.Get())
                                                 b.world().Instantiate(ScorePopupPrefab(dead->maxHealth),
                                                                       dead->transform().position());
                                         }};
            }};
}

} // namespace

void AddMenuBehaviours(World& world, MenuAreas& areas) {
    AddWorldDecorations(world, areas);
    AddTitlePulse(areas);
    AddFeedbackPanel(world, areas);
    AddResetEntry(world, areas);
}

void AddGameBehaviours(World& world) {
    if (Player_Fortress* fortress = world.FindObjectOfType<Player_Fortress>(true)) {
        if (engine::UIText* label = fortress->ballsTextMesh.Get()) {
            auto& pulse = label->gameObject().AddComponent<SizePingPong>();
            pulse.largerScale = 1.45f;
            pulse.speed = 5;  // one swell in 0.4 s
            pulse.SetEnabled(false);
            label->gameObject().AddComponent<BallCountPulse>().fortress = fortress;
        }
    }
    if (FieldManager* field = world.FindObjectOfType<FieldManager>(true)) field->enemyPrefab = WithScorePopup(field->enemyPrefab);
}

} // namespace bulwark::content
