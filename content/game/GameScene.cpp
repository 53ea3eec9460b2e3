#include "content/game/GameScene.h"

#include "content/ads/AdsContent.h"
#include "content/audio/AudioContent.h"
#include "content/behaviours/BehavioursContent.h"
#include "content/game/AimGuide.h"
#include "content/game/BallTrail.h"
#include "content/game/DailyChallenge.h"
#include "content/game/GameSaver.h"
#include "content/game/Panels.h"
#include "content/game/ScreenShake.h"
#include "content/game/TileFace.h"
#include "content/sounds/GameSounds.h"
#include "content/ui/Palette.h"
#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/CompositeCollider2D.h"
#include "engine/physics/PhysicsSystem2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIText.h"
#include "game/BonusBallBlock.h"
#include "game/EnemyBlock.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/HighscoreText.h"
#include "game/NewHighscoreText.h"
#include "game/ObjectOnField.h"
#include "game/Player_Ball.h"
#include "game/Player_Fortress.h"
#include "game/RecallButton.h"
#include "game/ScoreManager.h"
#include "game/ScoreText.h"
#include "game/TimeManager.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace bulwark::content {

using engine::Color;
using engine::GameObject;
using engine::ShapeRenderer;
using engine::Vec2;
using engine::Vec3;
using engine::World;
namespace pal = palette;

namespace {

constexpr int kXBlocks = 7, kYBlocks = 10, kSaveZone = 2;
// Cells between a block's square and its neighbour's: enough to read the grid, small
// enough that the field still looks like a wall.
constexpr float kBlockFace = 0.9f;
// What a ball looks like: a little larger than it collides, so it can be followed at a
// glance; the glow larger still.
constexpr float kBallLook = 0.21f;
constexpr float kBallGlowSize = 0.7f;
// Canvas units per world unit: the camera and the canvas frame the same 9:16 area.
constexpr float kCanvasPerUnit = 1920.0f / kViewSize.y;

// Draw order inside the default sorting layer.
enum Order : int {
    kOrderFieldFill = -100,
    kOrderSaveZone = -90,
    kOrderGrid = -80,
    kOrderFrame = -70,
    kOrderBlock = 0,
    kOrderBlockText = 3,
    kOrderAimLine = 10,
    kOrderFortress = 15,
    kOrderCannon = 17,
    kOrderBallModel = 18,
    kOrderBallTrail = 19,
    kOrderBallGlow = 19,
    kOrderBall = 20,
    kOrderEffects = 30,
};

const engine::PhysicsMaterial2D kBouncy{0.0f, 1.0f, 0.0f};

// The first wave enters over the border like every wave, but the field stands frozen
// until the first touch, which would leave it outside the field (and the window) until
// then. At the end of the scene's first frame, before anything is drawn, a frozen field
// gets its objects at their cells, as if their slides had run.
class FirstWaveInPlace : public engine::Component {
public:
    void LateUpdate() override {
        SetEnabled(false);
        if (world().time().timeScale() != 0) return;
        slides_.clear();
        world().FindObjectsOfType(slides_);
        for (ObjectOnField* slide : slides_) {
            if (slide->moveT >= 1) continue;
            slide->transform().SetPosition(slide->targetPosition);
            slide->moveT = 1;
        }
    }

private:
    std::vector<ObjectOnField*> slides_;
};

ShapeRenderer& AddShape(GameObject& o, ShapeRenderer::Shape shape, Vec2 size, Color color, int order) {
    auto& s = o.AddComponent<ShapeRenderer>();
    s.shape = shape;
    s.size = size;
    s.color = color;
    s.orderInLayer = order;
    return s;
}

GameObject& Child(World& world, GameObject& parent, std::string name, Vec3 localPosition = {0, 0, 0}) {
    GameObject& o = world.CreateObject(std::move(name), &parent);
    o.transform().SetLocalPosition(localPosition);
    return o;
}

// The short punch a block plays when hit, and the slow breathing of a pickup. Built
// once, shared by every clone.
engine::AnimState State(std::string name, std::vector<engine::AnimTrack> tracks, bool loop = false) {
    engine::AnimState state;
    state.name = std::move(name);
    state.tracks = std::move(tracks);
    state.loop = loop;
    return state;
}

engine::AnimTrack Flash() {
    engine::AnimTrack flash =
        engine::AnimTrack::Vectors(engine::AnimProperty::Custom, {{0.0f, {1, 0, 0}}, {0.12f, {0, 0, 0}}}, "Visual/Face");
    flash.apply = [](GameObject& face, Vec3 v) {
        if (auto* tile = face.GetComponent<TileFace>()) tile->flash = v.x;
    };
    return flash;
}

std::shared_ptr<const engine::AnimatorController> BlockAnimations() {
    static const auto controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->AddState(State("Idle", {}));
        // The punch, and a white flash over the face that is gone before the punch is.
        c->AddState(State("EnemyBlock_Hit",
                          {engine::AnimTrack::UniformScale({{0.0f, 1.0f}, {0.05f, 1.16f}, {0.16f, 1.0f}}, "Visual"),
                           Flash()}));
        c->AddTransition("EnemyBlock_Hit", "Idle", {}, true, 1.0f);
        return std::shared_ptr<const engine::AnimatorController>(std::move(c));
    }();
    return controller;
}

std::shared_ptr<const engine::AnimatorController> PickupAnimations() {
    static const auto controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        engine::AnimTrack pulse = engine::AnimTrack::UniformScale({{0.0f, 1.0f}, {0.7f, 1.09f}, {1.4f, 1.0f}}, "Visual");
        pulse.curve = engine::AnimCurve::Smooth;
        c->AddState(State("Pulse", {pulse}, true));
        return std::shared_ptr<const engine::AnimatorController>(std::move(c));
    }();
    return controller;
}

engine::LineRenderer& AddOutline(World& world, GameObject& parent, std::string name, engine::RectF r, float width,
                                 Color color, int order) {
    auto& line = Child(world, parent, std::move(name)).AddComponent<engine::LineRenderer>();
    const std::array<Vec3, 5> points = {Vec3(r.x, r.y, 0), Vec3(r.x + r.w, r.y, 0), Vec3(r.x + r.w, r.y + r.h, 0),
                                        Vec3(r.x, r.y + r.h, 0), Vec3(r.x, r.y, 0)};
    line.useWorldSpace = true;
    line.SetPositions(points);
    line.width = width;
    line.color = color;
    line.orderInLayer = order;
    return line;
}

void AddCamera(World& world) {
    GameObject& o = world.CreateObject("Main Camera");
    o.SetTag(engine::Camera::kMainCameraTag);
    o.transform().SetPosition({0, 0, -10});
    auto& camera = o.AddComponent<engine::Camera>();
    camera.viewSize = kViewSize;
    camera.margin = 0;
    camera.backgroundColor = pal::kBackground;
    camera.letterboxColor = pal::kBackground;
    o.AddComponent<ScreenShake>();
}

// The field's floor: a slightly lighter panel, a faint cell grid, the save zone marked
// and a frame around it all. Drawing only; none of it collides.
void AddFloor(World& world, GameObject& field) {
    const float halfW = kXBlocks + 0.5f, halfH = kYBlocks + 0.5f;
    GameObject& floor = Child(world, field, "Floor");
    AddShape(floor, ShapeRenderer::Shape::Rect, {2 * halfW, 2 * halfH}, pal::kFieldFill, kOrderFieldFill);

    const float zone = kSaveZone + 0.5f;
    auto& zoneFill = AddShape(Child(world, floor, "SaveZone"), ShapeRenderer::Shape::RoundedRect, {2 * zone, 2 * zone},
                              pal::kSaveZoneFill, kOrderSaveZone);
    zoneFill.cornerRadius = 0.18f;

    constexpr float kLine = 0.03f;
    for (int i = -kXBlocks; i <= kXBlocks + 1; ++i) {
        GameObject& l = Child(world, floor, "GridX", {static_cast<float>(i) - 0.5f, 0, 0});
        AddShape(l, ShapeRenderer::Shape::Rect, {kLine, 2 * halfH}, pal::kGridLine, kOrderGrid);
    }
    for (int j = -kYBlocks; j <= kYBlocks + 1; ++j) {
        GameObject& l = Child(world, floor, "GridY", {0, static_cast<float>(j) - 0.5f, 0});
        AddShape(l, ShapeRenderer::Shape::Rect, {2 * halfW, kLine}, pal::kGridLine, kOrderGrid);
    }
    AddOutline(world, floor, "SaveZoneEdge", {-zone, -zone, 2 * zone, 2 * zone}, 0.05f, pal::kSaveZoneEdge, kOrderFrame);
    AddOutline(world, floor, "FieldFrame", {-halfW, -halfH, 2 * halfW, 2 * halfH}, 0.08f, pal::kSaveZoneEdge,
               kOrderFrame);
}

// Trigger zones just outside the field on all four sides; the top and bottom ones run
// past the corners. A ball that reaches one has left the field.
void AddBorders(World& world) {
    constexpr float kGap = 0.25f, kDepth = 3.0f;
    const float halfW = kXBlocks + 0.5f, halfH = kYBlocks + 0.5f;
    struct Zone {
        const char* name;
        Vec2 centre, size;
    };
    const Zone zones[] = {
        {"BorderTop", {0, halfH + kGap + kDepth / 2}, {2 * (halfW + kGap + kDepth), kDepth}},
        {"BorderBottom", {0, -(halfH + kGap + kDepth / 2)}, {2 * (halfW + kGap + kDepth), kDepth}},
        {"BorderLeft", {-(halfW + kGap + kDepth / 2), 0}, {kDepth, 2 * (halfH + kGap)}},
        {"BorderRight", {halfW + kGap + kDepth / 2, 0}, {kDepth, 2 * (halfH + kGap)}},
    };
    for (const Zone& z : zones) {
        GameObject& o = world.CreateObject(z.name);
        o.SetTag("Border");
        o.transform().SetPosition({z.centre, 0});
        auto& box = o.AddComponent<engine::BoxCollider2D>();
        box.size = z.size;
        box.isTrigger = true;
    }
}

void AddField(World& world) {
    GameObject& o = world.CreateObject("Field");
    o.SetTag("FieldManager");
    auto& field = o.AddComponent<FieldManager>();
    field.xBlockCount = kXBlocks;
    field.yBlockCount = kYBlocks;
    field.saveZoneSize = kSaveZone;
    field.enemyPrefab = BlockPrefab();
    field.bonusBallPrefab = BonusBallPrefab();
    const auto ramp = pal::BlockStrengths();
    field.dangerColors.assign(ramp.begin(), ramp.end());
    const auto& hits = GameSounds::Get().blockHits;  // weakest first; the field wants strongest first
    field.blockHitClips.assign(hits.rbegin(), hits.rend());
    o.AddComponent<engine::AudioSource>().SetOutputGroup("Effects");
    AddPitchVariation(o);
    auto& shape = o.AddComponent<engine::CompositeCollider2D>();
    shape.sharedMaterial = kBouncy;
    AddFloor(world, o);
}

void AddFortress(World& world, bool daily) {
    GameObject& o = world.CreateObject("Fortress");
    o.SetTag("Player");
    auto& fortress = o.AddComponent<Player_Fortress>();
    fortress.takesBallBonus = !daily;
    o.AddComponent<engine::AudioSource>().SetOutputGroup("Effects");
    AddPitchVariation(o);

    GameObject& base = Child(world, o, "Base");
    auto& plate = AddShape(base, ShapeRenderer::Shape::RoundedRect, {0.86f, 0.86f}, pal::kFortress, kOrderFortress);
    plate.cornerRadius = 0.22f;
    auto& rim = AddShape(Child(world, base, "Rim"), ShapeRenderer::Shape::Ring, {0.62f, 0.62f}, pal::kFortressRim,
                         kOrderFortress + 1);
    rim.thickness = 0.07f;

    // The cannon turns with a look rotation (forward +z in the field's plane), so its
    // pieces are drawn in their x-z plane and stand along +z.
    GameObject& cannon = Child(world, o, "Cannon");
    cannon.transform().SetLocalRotation(Player_Fortress::AimRotation({0, 1}));
    auto& barrel = AddShape(cannon, ShapeRenderer::Shape::RoundedRect, {0.24f, 0.62f}, pal::kCannon, kOrderCannon);
    barrel.plane = ShapeRenderer::Plane::XZ;
    barrel.offset = {0, 0.22f};
    barrel.cornerRadius = 0.08f;

    GameObject& gun = Child(world, cannon, "GunPoint", {0, 0, 0.5f});
    GameObject& model = Child(world, cannon, "BallModel", {0, 0, 0.5f});
    auto& modelShape = AddShape(model, ShapeRenderer::Shape::Circle, {2 * kBallLook, 2 * kBallLook}, pal::kBall,
                                kOrderBallModel);
    modelShape.plane = ShapeRenderer::Plane::XZ;

    GameObject& aim = Child(world, cannon, "AimLine", {0, 0, 0.5f});
    auto& line = aim.AddComponent<engine::LineRenderer>();
    line.width = 0.05f;
    line.color = pal::kAimLine;
    line.orderInLayer = kOrderAimLine;
    line.SetEnabled(false);  // the guide draws it: dotted, glowing, stopping at the field's edge
    auto& guide = aim.AddComponent<AimGuide>();
    guide.fieldHalfSize = {kXBlocks + 0.5f, kYBlocks + 0.5f};
    guide.dotColor = pal::kAimDots;
    guide.glowColor = pal::kAimGlow;
    guide.orderInLayer = kOrderAimLine;

    fortress.ballPrefab = BallPrefab();
    fortress.ballForce = kBallForce;
    fortress.cannon = engine::Ref<GameObject>(cannon);
    fortress.gunPoint = engine::Ref<GameObject>(gun);
    fortress.directionLineRenderer = engine::Ref<engine::LineRenderer>(line);
    fortress.fortressBallModel = engine::Ref<GameObject>(model);
    fortress.shootBallClip = GameSounds::Get().shot;
    fortress.bonusBallsGainedPrefab = BonusGainedPrefab();
}

// Score (top centre), best score (top left), the new-best note (top right) and the ball
// count just under the fortress, on a canvas that lines up with the field.
void AddHud(World& world) {
    Player_Fortress* fortress = world.FindObjectOfType<Player_Fortress>(true);
    GameObject& canvas = AddCanvas(world, "HudCanvas", 0);
    const float top = (kYBlocks + 0.5f) * kCanvasPerUnit;  // the field's top edge, from the centre
    const float band = 960.0f - top;                        // height of the band above the field

    auto& score = AddLabel(world, "ScoreLabel", canvas, "0", {0, top + band * 0.5f}, 118);
    score.color = pal::kText;
    score.gameObject().AddComponent<ScoreText>();

    auto& bestCaption = AddLabel(world, "BestCaption", canvas, "BEST", {-380, top + band * 0.66f}, 34, nullptr, {260, 0});
    bestCaption.color = pal::kTextDim;
    auto& best = AddLabel(world, "BestLabel", canvas, "0", {-380, top + band * 0.36f}, 56, nullptr, {260, 0});
    best.color = pal::kTextDim;
    best.gameObject().AddComponent<HighscoreText>();

    auto& newBest = AddLabel(world, "NewBestLabel", canvas, "NEW BEST", {380, top + band * 0.5f}, 40, nullptr, {280, 0});
    newBest.color = pal::kAccent;
    newBest.gameObject().AddComponent<NewHighscoreText>();
    // Over it, which day's board a daily challenge plays (DailyChallenge fills it in).
    auto& daily = AddLabel(world, kDailyLabel, canvas, "", {330, top + band * 0.8f}, 30, nullptr, {340, 0});
    daily.color = pal::kTextDim;

    auto& balls = AddLabel(world, "BallsText", canvas, "x5", {0, -0.98f * kCanvasPerUnit}, 40, nullptr, {200, 0});
    balls.color = pal::kText;
    if (fortress) fortress->ballsTextMesh = engine::Ref<engine::UIText>(balls);

    // Below the field, shown while a volley flies: the balls come home and the turn moves on.
    auto& recall = AddMenuButton(world, canvas, "RecallButton", "RECALL", {0, -(top + band * 0.5f)}, {360, 110},
                                 [&world] {
                                     if (auto* gsm = world.Instance<GameStateManager>()) gsm->RecallBalls();
                                 });
    recall.gameObject().SetActive(false);
    canvas.AddComponent<RecallButton>().button = &recall.gameObject();
}

} // namespace

engine::Prefab BlockBurstPrefab() {
    return {"BlockBurst", [](GameObject& o) {
                auto& burst = o.AddComponent<engine::ParticleBurst>();
                burst.count = 14;
                burst.lifetime = 0.5f;
                burst.minSpeed = 2.0f;
                burst.maxSpeed = 6.0f;
                burst.drag = 3.0f;
                burst.size = 0.18f;
                burst.endSize = 0.04f;
                burst.color = pal::kAccent;
                burst.orderInLayer = kOrderEffects;
                burst.destroyWhenDone = true;
                // Every destroyed block bursts here: the moment for the camera's small shake.
                if (ScreenShake* shake = o.world().Instance<ScreenShake>()) shake->Kick();
            }};
}

engine::Prefab BonusGainedPrefab() {
    return {"BonusGained", [](GameObject& o) {
                auto& burst = o.AddComponent<engine::ParticleBurst>();
                burst.count = 28;
                burst.lifetime = 0.9f;
                burst.minSpeed = 3.0f;
                burst.maxSpeed = 7.0f;
                burst.shape = engine::ParticleBurst::Shape::Circle;
                burst.color = pal::kPickup;
                burst.orderInLayer = kOrderEffects;
                burst.destroyWhenDone = true;
            }};
}

engine::Prefab BlockPrefab() {
    return {"Block", [](GameObject& o) {
                World& world = o.world();
                // The collider fills the cell so neighbours merge into one wall.
                o.AddComponent<engine::BoxCollider2D>().usedByComposite = true;
                o.AddComponent<ObjectOnField>();
                GameObject& visual = Child(world, o, "Visual");
                GameObject& face = Child(world, visual, "Face");
                auto& square = face.AddComponent<TileFace>();
                square.shape = ShapeRenderer::Shape::RoundedRect;
                square.size = {kBlockFace, kBlockFace};
                square.color = pal::BlockStrengths().back();
                square.orderInLayer = kOrderBlock;
                square.cornerRadius = 0.12f;
                square.sheen = pal::kBlockShine;
                square.shade = pal::kBlockShade;
                square.flashColor = pal::kHitFlash;
                GameObject& digits = Child(world, visual, "Health");
                auto& label = digits.AddComponent<engine::TextLabel>();
                label.size = 0.46f;
                label.bold = true;
                label.color = pal::kBlockDigits;
                label.orderInLayer = kOrderBlockText;
                o.AddComponent<engine::Animator>().SetController(BlockAnimations());
                auto& block = o.AddComponent<EnemyBlock>();
                block.dangerColorObj = engine::Ref<GameObject>(face);
                block.healthTextMesh = engine::Ref<engine::TextLabel>(label);
                block.deathParticles = BlockBurstPrefab();
            }};
}

engine::Prefab BonusBallPrefab() {
    return {"BonusBall", [](GameObject& o) {
                World& world = o.world();
                o.AddComponent<engine::BoxCollider2D>().size = {0.7f, 0.7f};
                o.GetComponent<engine::BoxCollider2D>()->usedByComposite = true;
                o.AddComponent<ObjectOnField>();
                o.AddComponent<BonusBallBlock>();
                GameObject& visual = Child(world, o, "Visual");
                auto& ring = AddShape(visual, ShapeRenderer::Shape::Ring, {0.72f, 0.72f}, pal::kPickup, kOrderBlock);
                ring.thickness = 0.09f;
                auto& label = Child(world, visual, "Plus").AddComponent<engine::TextLabel>();
                label.SetText("+1");
                label.size = 0.32f;
                label.bold = true;
                label.color = pal::kPickup;
                label.orderInLayer = kOrderBlockText;
                o.AddComponent<engine::Animator>().SetController(PickupAnimations());
            }};
}

engine::Prefab BallPrefab() {
    return {"Ball", [](GameObject& o) {
                o.SetLayer(kBallLayer);
                auto& body = o.AddComponent<engine::Rigidbody2D>();
                body.bodyType = engine::RigidbodyType2D::Dynamic;
                body.mass = 1.0f;
                body.gravityScale = 0.0f;
                body.linearDrag = 0.0f;
                body.freezeRotation = true;
                body.collisionDetectionMode = engine::CollisionDetectionMode2D::Continuous;
                auto& circle = o.AddComponent<engine::CircleCollider2D>();
                circle.radius = kBallRadius;
                circle.sharedMaterial = kBouncy;
                o.AddComponent<Player_Ball>();
                auto& trail = o.AddComponent<BallTrail>();
                trail.radius = kBallLook * 0.9f;
                trail.color = pal::kBallTrail;
                trail.orderInLayer = kOrderBallTrail;
                AddShape(Child(o.world(), o, "Glow"), ShapeRenderer::Shape::Circle, {kBallGlowSize, kBallGlowSize},
                         pal::kBallGlow, kOrderBallGlow);
                AddShape(o, ShapeRenderer::Shape::Circle, {2 * kBallLook, 2 * kBallLook}, pal::kBall, kOrderBall);
            }};
}

void BuildGameScene(World& world) {
    engine::PhysicsSystem2D::Of(world).SetLayerCollision(kBallLayer, kBallLayer, false);

    // Persistent managers first (the first copy wins, so a game started from the menu
    // keeps the menu's), then the camera, so everything that looks for it finds it.
    world.CreateObject("ScoreManager").AddComponent<ScoreManager>();
    AddGameMusic(world);
    AddCamera(world);

    GameObject& state = world.CreateObject("GameStateManager");
    auto& gsm = state.AddComponent<GameStateManager>();
    gsm.currentGameState = GameStateManager::GameState::ChooseDirection;
    gsm.gameOverClip = GameSounds::Get().gameOver;
    state.AddComponent<engine::AudioSource>().SetOutputGroup("Effects");

    AddField(world);
    AddBorders(world);
    const auto* challenge = world.Instance<DailyChallenge>();
    const bool daily = challenge && challenge->GameDay();
    AddFortress(world, daily);
    auto& time = world.CreateObject("TimeManager").AddComponent<TimeManager>();
    world.CreateObject("FirstWaveInPlace").AddComponent<FirstWaveInPlace>();
    AddHud(world);
    AddGamePanels(world);
    AddGameAds(world, !daily);
    AddGameBehaviours(world);  // the ball count swells as it grows, points float up from broken blocks
    // Last: a resumed game is put into the scene once everything above has started.
    if (auto* saver = world.Instance<GameSaver>())
        if (auto* field = world.FindObjectOfType<FieldManager>(true)) saver->PrepareResume(*field, time);
}

} // namespace bulwark::content
