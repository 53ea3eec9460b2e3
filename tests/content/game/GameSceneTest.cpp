/*
 * Plays the assembled game scene from the outside and checks its turn cycle: aiming in frozen
 * time, a press and release that fires, balls flying until they leave or are recalled, then a new
 * wave and aiming again. The fixture loads the scene into a fresh world for each test. Input is
 * set between BeginFrame and the world's frame, either directly or as SDL events that the
 * platform's translator turns into the same input. Tests then step frame by frame and watch the
 * state in GameStateManager, with a limit on each wait so that a stuck turn fails. The last test
 * needs no world and checks the block colours alone.
 */
#include "content/game/GameScene.h"
#include "content/ui/Palette.h"
#include "content/Scenes.h"
#include "engine/Log.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/CompositeCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UISystem.h"
#include "game/FieldManager.h"
#include "game/GameStateManager.h"
#include "game/Player_Ball.h"
#include "game/Player_Fortress.h"
#include "game/ScoreManager.h"
#include "platform/SdlEventTranslator.h"
#include "tests/Contrast.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

using namespace bulwark;
using bulwark::test::TestWorld;
using engine::GameObject;
using engine::Vec2;

namespace {

struct GameSceneTest : ::testing::Test {
    TestWorld t;
    // Exists before SetUp runs, so messages logged while the scene loads are captured as well.
    engine::LogCapture log;
    void SetUp() override {
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a half-loaded scene.
        ASSERT_TRUE(t.world.LoadSceneNow(content::kGameScene));
    }
    // Presses at a field point and releases on the next frame, through the real input.
    void PressAndReleaseAt(engine::Vec3 fieldPoint) {
        engine::Input& in = t.world.input();
        in.BeginFrame();
        // Goes through the main camera, so the field point stays right whatever the view's size or
        // scale.
        in.SetPointerPosition(engine::Camera::Main(t.world)->WorldToScreen(fieldPoint));
        in.PressPointer();
        // The press gets a frame of its own and the release the next one, which makes this the
        // shortest click: the button is down for a single frame.
        t.world.Frame(t.frameTime);
        in.BeginFrame();
        in.ReleasePointer();
        t.world.Frame(t.frameTime);
    }
};

} // namespace

TEST_F(GameSceneTest, StartsFrozenInAimingWithTheFieldBorderedAndFramed) {
    t.Frames(1);
    auto* gsm = t.world.Instance<GameStateManager>();
    ASSERT_NE(gsm, nullptr);
    EXPECT_EQ(gsm->currentGameState, GameStateManager::GameState::ChooseDirection);
    EXPECT_EQ(t.world.time().timeScale(), 0.0f) << "frozen until the first touch";

    GameObject* fieldObject = t.world.FindWithTag("FieldManager");
    ASSERT_NE(fieldObject, nullptr);
    auto* field = fieldObject->GetComponent<FieldManager>();
    ASSERT_NE(field, nullptr);
    // 15 columns by 21 rows make 315 cells. The 68 brick entries match the outer ring of that
    // grid: 2 * 15 + 2 * 19.
    EXPECT_EQ(field->allFields.size(), 315u);
    EXPECT_EQ(field->allBricks.size(), 68u);
    EXPECT_GE(field->dangerColors.size(), 6u);
    EXPECT_NE(fieldObject->GetComponent<engine::CompositeCollider2D>(), nullptr);

    // The border zones lie wholly outside the field and close it on all four sides.
    std::vector<engine::BoxCollider2D*> boxes;
    t.world.FindObjectsOfType(boxes);
    int zones = 0;
    float left = 0, right = 0, bottom = 0, top = 0;
    for (auto* b : boxes) {
        // The search returns every box in the scene, so the border zones are picked out by their
        // tag.
        if (!b->gameObject().CompareTag("Border")) continue;
        ++zones;
        // A trigger reports the ball without bouncing it, so balls can leave the field here.
        EXPECT_TRUE(b->isTrigger);
        const Vec2 c(b->transform().position());
        const Vec2 lo = c - b->size * 0.5f, hi = c + b->size * 0.5f;
        // Lying wholly beyond one edge is enough to be outside. The top zone, for instance, may
        // span the full width as long as its lower edge is at 10.5 or higher.
        const bool outside = lo.x >= 7.5f || hi.x <= -7.5f || lo.y >= 10.5f || hi.y <= -10.5f;
        EXPECT_TRUE(outside) << b->gameObject().name();
        // The extremes start at the centre, so each of the four checks below passes only if some
        // zone really reaches past that side, by more than one unit.
        left = std::min(left, lo.x), right = std::max(right, hi.x), bottom = std::min(bottom, lo.y), top = std::max(top, hi.y);
    }
    EXPECT_EQ(zones, 4);
    EXPECT_LT(left, -8.5f);
    EXPECT_GT(right, 8.5f);
    EXPECT_LT(bottom, -11.5f);
    EXPECT_GT(top, 11.5f);

    auto* fortress = t.world.Instance<Player_Fortress>();
    ASSERT_NE(fortress, nullptr);
    EXPECT_EQ(fortress->transform().position(), engine::Vec3(0, 0, 0));
    ASSERT_NE(fortress->ballsTextMesh.Get(), nullptr);
    // Five balls to begin with; the volley test counts the same five at the border.
    EXPECT_EQ(fortress->ballsTextMesh->text(), "x5");

    // The camera shows the whole field with room around it, in portrait.
    engine::Camera* camera = engine::Camera::Main(t.world);
    ASSERT_NE(camera, nullptr);
    // Screen y grows downwards, so the field's top edge has the smaller y. In a view 960 high the
    // field must lie between 76.8 and 883.2.
    const Vec2 topLeft = camera->WorldToScreen({-7.5f, 10.5f, 0});
    const Vec2 bottomRight = camera->WorldToScreen({7.5f, -10.5f, 0});
    const engine::RectF view = camera->Viewport();
    EXPECT_GT(topLeft.x, view.x);
    EXPECT_GT(topLeft.y, view.y + 0.08f * view.h) << "a band above the field for the score";
    EXPECT_LT(bottomRight.x, view.x + view.w);
    EXPECT_LT(bottomRight.y, view.y + 0.92f * view.h);

    // The first wave stands in its cells from the first frame drawn, although the frozen
    // field lets nothing slide: every block's face is inside the field and the window.
    for (const auto& brick : field->allBricks) {
        const GameObject* block = brick.Get();
        // An entry may hold no block, so the list's size is not the number of blocks standing.
        if (!block) continue;
        const engine::Vec3 p = block->transform().position();
        // A position equal to its own rounding is exactly on a cell centre; a block still sliding
        // in would have a fraction or another depth.
        EXPECT_EQ(p, engine::Vec3(std::round(p.x), std::round(p.y), 0)) << block->name() << " stands on a cell";
        EXPECT_LE(std::abs(p.x), 7.0f);
        EXPECT_LE(std::abs(p.y), 10.0f);
        // Tests the outward side of the face: a block at x = -7 is checked at -7.5, one at x = 7
        // at 7.5. If that side is in view, the rest of its width is too.
        const Vec2 corner = camera->WorldToScreen({p.x + 0.5f * std::copysign(1.0f, p.x), p.y, 0});
        EXPECT_TRUE(view.Contains(corner)) << block->name() << " at " << p.x << ", " << p.y;
    }
    EXPECT_FALSE(log.Contains("error"));
}

TEST_F(GameSceneTest, HowToPlayLineShowsUntilTheFirstTouch) {
    t.Frames(2);
    // Fetched while visible, since Find skips inactive objects. The pointer is then used to see
    // that the object was switched off.
    GameObject* hint = t.world.Find("StartHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->activeInHierarchy());
    engine::Input& in = t.world.input();
    in.BeginFrame();
    in.SetPointerPosition({270, 300});
    // There is no release: the touch itself hides the line, before any shot is fired.
    in.PressPointer();
    t.world.Frame(t.frameTime);
    t.Frames(1);
    EXPECT_FALSE(hint->activeInHierarchy());
}

TEST_F(GameSceneTest, BallsBounceWithoutLosingSpeedAndLeaveThroughTheBorder) {
    // This ball serves only to read the prefab's settings.
    engine::GameObject& ball = t.world.Instantiate(content::BallPrefab(), {0, 0, 0});
    auto* body = ball.GetComponent<engine::Rigidbody2D>();
    auto* circle = ball.GetComponent<engine::CircleCollider2D>();
    ASSERT_TRUE(body && circle && ball.GetComponent<Player_Ball>());
    EXPECT_EQ(body->gravityScale, 0.0f);
    EXPECT_EQ(body->linearDrag, 0.0f);
    // Continuous detection keeps a fast ball from passing through a block between two physics
    // steps.
    EXPECT_EQ(body->collisionDetectionMode, engine::CollisionDetectionMode2D::Continuous);
    // Full bounce and no friction keep the speed at each hit, and the zero threshold makes slow
    // contacts bounce too. Together with no gravity or drag, nothing in flight slows a ball.
    EXPECT_EQ(circle->sharedMaterial.bounciness, 1.0f);
    EXPECT_EQ(circle->sharedMaterial.friction, 0.0f);
    EXPECT_EQ(circle->sharedMaterial.restitutionThreshold, 0.0f);
    // Removed before the volley, so that it is not measured or counted with the five real balls.
    t.world.Destroy(ball);

    // A real volley at normal speed: every ball comes back out, none slowed on the way.
    // (The score panel takes its place above the screen in its first update.)
    t.Frames(2);
    t.world.input().PressPointer();
    t.world.input().SetPointerPosition(engine::Camera::Main(t.world)->WorldToScreen({2, 7, 0}));
    // The pointer stays down for a second and a half, so this is a held aim, unlike the one-frame
    // clicks in the tests below.
    t.RunFor(1.5f);
    t.world.input().BeginFrame();
    t.world.input().ReleasePointer();
    t.world.Frame(t.frameTime);
    auto* gsm = t.world.Instance<GameStateManager>();
    EXPECT_EQ(gsm->currentGameState, GameStateManager::GameState::Shooting);
    // If no launched ball were ever seen this value would remain, and the comparison with
    // kBallForce would fail.
    float slowest = 1e9f;
    // At most 3600 frames, and it stops as soon as the turn moves on to the next wave.
    for (int i = 0; i < 60 * 60 && gsm->currentGameState != GameStateManager::GameState::SpawnEnemies; ++i) {
        t.Frames(1);
        std::vector<Player_Ball*> balls;
        t.world.FindObjectsOfType(balls);
        // Balls without a launch speed are passed over, because one still waiting to be fired
        // would pull the minimum down to zero.
        for (auto* b : balls)
            if (b->launchSpeed > 0) slowest = std::min(slowest, glm::length(b->myBody->velocity()));
    }
    EXPECT_EQ(gsm->currentGameState, GameStateManager::GameState::SpawnEnemies);
    EXPECT_NEAR(slowest, content::kBallForce, 0.5f);
    // One message for each ball, so five means that all came out and none was counted twice.
    EXPECT_EQ(log.Count("Ball reached border"), 5);
    ASSERT_NE(t.world.Instance<ScoreManager>(), nullptr);
    EXPECT_GT(t.world.Instance<ScoreManager>()->score, 0) << "the volley broke blocks";
}

// A click (press, then release in the next frame) fires toward its point even though the
// cannon had no time to turn there: in the frozen first turn and in a later one.
TEST_F(GameSceneTest, ClickFiresTowardItsPointInTheFirstTurnAndInALaterOne) {
    using State = GameStateManager::GameState;
    t.Frames(2);
    auto* gsm = t.world.Instance<GameStateManager>();
    auto* fortress = t.world.Instance<Player_Fortress>();
    ASSERT_TRUE(gsm && fortress);
    auto angle = [](Vec2 a, Vec2 b) {
        // The clamp matters: rounding can push the dot product of two equal directions just above
        // 1, where acos gives NaN and the comparison would fail.
        return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)) * engine::kRadToDeg;
    };
    // The fortress stands at the origin, so a target is also the direction to it. The two lie
    // about 155 degrees apart, so in the second turn the cannon still points far from the new
    // target when the click comes.
    const Vec2 targets[] = {{-5, 3}, {4, -6}};
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_EQ(gsm->currentGameState, State::ChooseDirection);
        const Vec2 target = targets[turn];
        PressAndReleaseAt({target, 0});
        ASSERT_EQ(gsm->currentGameState, State::Shooting);
        EXPECT_LT(angle(fortress->AimDirection(), target), 0.5f);
        std::vector<Player_Ball*> balls;
        t.world.FindObjectsOfType(balls);
        // Directly after the release only the first ball is out. Its velocity still is the launch
        // direction, since it has not yet hit anything.
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_LT(angle(balls[0]->GetComponent<engine::Rigidbody2D>()->velocity(), target), 0.5f);
        // Plays the turn out. The second pass then clicks with time running, and its first check
        // fails if the volley never ended.
        for (int i = 0; i < 60 * 60 && gsm->currentGameState != State::ChooseDirection; ++i) t.Frames(1);
    }
}

TEST_F(GameSceneTest, TheRecallButtonShowsDuringAVolleyAndBringsTheTurnOn) {
    using State = GameStateManager::GameState;
    t.Frames(2);
    auto* gsm = t.world.Instance<GameStateManager>();
    ASSERT_NE(gsm, nullptr);
    // Find returns only active objects, so null here means hidden and not missing from the scene.
    EXPECT_EQ(t.world.Find("RecallButton"), nullptr) << "hidden while aiming";
    PressAndReleaseAt({0, 9, 0});
    ASSERT_EQ(gsm->currentGameState, State::Shooting);
    t.Frames(3);
    ASSERT_NE(t.world.Find("RecallButton"), nullptr) << "shown while the balls fly";
    ASSERT_TRUE(t.TapWidget("RecallButton"));
    // Taken after the recall and compared once the next turn has begun: bringing the balls back
    // must earn no points.
    const int score = t.world.Instance<ScoreManager>()->score;
    std::vector<Player_Ball*> balls;
    t.world.FindObjectsOfType(balls);
    EXPECT_TRUE(balls.empty());
    // Five seconds' worth of frames at 60 a second, far less than the limit for a full volley,
    // because with the balls gone nothing is left to wait for.
    for (int i = 0; i < 60 * 5 && gsm->currentGameState != State::ChooseDirection; ++i) t.Frames(1);
    EXPECT_EQ(gsm->currentGameState, State::ChooseDirection);
    EXPECT_EQ(t.world.Instance<ScoreManager>()->score, score);
    EXPECT_EQ(t.world.Find("RecallButton"), nullptr);
}

// Keys and a controller through the platform's event path, as SDL delivers them.
struct GameSceneInputTest : GameSceneTest {
    // One translator serves the whole test, so anything it remembers between events carries over
    // from frame to frame.
    platform::SdlEventTranslator translator;
    platform::SdlEventTranslator::Geometry geometry{{540, 960}, {540, 960}};

    // Events are handled in list order within a single frame. An empty list is a frame in which
    // nothing new happens, while keys pressed earlier stay down.
    void Frame(std::initializer_list<SDL_Event> events) {
        t.world.input().BeginFrame();
        for (const SDL_Event& e : events) translator.Handle(e, t.world.input(), geometry);
        t.world.Frame(t.frameTime);
    }
    static SDL_Event KeyEvent(SDL_Keycode key, bool down) {
        // Zeroed first, so the fields not set here have a defined value when the translator reads
        // the event.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        return e;
    }
    static SDL_Event Button(Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = button;
        return e;
    }
    // SDL's axis values run from -32768 to 32767, with negative meaning left or up.
    static SDL_Event Axis(Uint8 axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = axis;
        e.caxis.value = value;
        return e;
    }
    float AimDegrees() const {
        const Vec2 d = t.world.Instance<Player_Fortress>()->AimDirection();
        // Degrees counter-clockwise from the right, between -180 and 180. Nothing unwraps the
        // angle, so comparisons hold only while the aim stays clear of the jump at 180.
        return std::atan2(d.y, d.x) * engine::kRadToDeg;
    }
    // The first ball's flight, in degrees.
    float ShotDegrees() const {
        std::vector<Player_Ball*> balls;
        t.world.FindObjectsOfType(balls);
        // NaN fails every comparison, so a shot that never happened fails the caller's check and
        // is not read as an angle of zero.
        if (balls.empty()) return NAN;
        const Vec2 v = balls[0]->GetComponent<engine::Rigidbody2D>()->velocity();
        return std::atan2(v.y, v.x) * engine::kRadToDeg;
    }
};

TEST_F(GameSceneInputTest, ArrowsTurnTheCannonByFineStepsAndEnterFiresWhereItPoints) {
    using State = GameStateManager::GameState;
    t.Frames(2);
    const float start = AimDegrees();
    // 45 degrees a second, but at least half a degree a frame. A frame of 1/60 s turns 0.75
    // degrees; at 1/120 s the product is only 0.375 and the minimum of 0.5 applies.
    const float perFrame = std::max(45.0f * t.frameTime, 0.5f);
    struct Step {
        SDL_Keycode key;
        int heldFrames;
        float turn;  // degrees, counter-clockwise
    };
    const Step steps[] = {{SDLK_LEFT, 1, perFrame}, {SDLK_RIGHT, 1, -perFrame}, {SDLK_a, 60, 60 * perFrame},
                          {SDLK_d, 20, -20 * perFrame}};
    // The expected angle is carried from step to step, so small errors would add up and show.
    float want = start;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Frame({KeyEvent(s.key, true)});
        // Starts at 1 because the frame of the press already turns the cannon. A hold of 60 is the
        // press and 59 empty frames; the frame of the release adds no turn.
        for (int i = 1; i < s.heldFrames; ++i) Frame({});
        Frame({KeyEvent(s.key, false)});
        want += s.turn;
        EXPECT_NEAR(AimDegrees(), want, 0.05f);
    }
    Frame({});
    EXPECT_NEAR(AimDegrees(), want, 0.05f) << "a pointer that did not move leaves the keys' aim alone";
    auto* gsm = t.world.Instance<GameStateManager>();
    EXPECT_EQ(gsm->currentGameState, State::ChooseDirection) << "turning fires nothing";
    Frame({KeyEvent(SDLK_RETURN, true)});
    Frame({KeyEvent(SDLK_RETURN, false)});
    ASSERT_EQ(gsm->currentGameState, State::Shooting);
    EXPECT_NEAR(ShotDegrees(), want, 0.5f);
}

TEST_F(GameSceneInputTest, TheLeftStickAimsTheSouthButtonFiresAndStartPauses) {
    using State = GameStateManager::GameState;
    t.Frames(2);
    // 23170 is 32768 divided by the square root of 2, so the two axes together give a full push on
    // the diagonal. SDL's negative y is up and the field's y grows upwards, hence 135 degrees.
    Frame({Axis(SDL_CONTROLLER_AXIS_LEFTX, -23170), Axis(SDL_CONTROLLER_AXIS_LEFTY, -23170)});  // up and left
    EXPECT_NEAR(AimDegrees(), 135, 0.5f);
    // A push of about 7 % of the range, as from a stick that does not quite return to zero. Taken
    // as an aim it would point down and to the right.
    Frame({Axis(SDL_CONTROLLER_AXIS_LEFTX, 2000), Axis(SDL_CONTROLLER_AXIS_LEFTY, 1000)});  // let go: near the centre
    EXPECT_NEAR(AimDegrees(), 135, 0.5f) << "a resting stick keeps the aim";
    Frame({Button(SDL_CONTROLLER_BUTTON_A, true)});
    Frame({Button(SDL_CONTROLLER_BUTTON_A, false)});
    ASSERT_EQ(t.world.Instance<GameStateManager>()->currentGameState, State::Shooting);
    EXPECT_NEAR(ShotDegrees(), 135, 0.5f);
    // Shows that firing did not open the panel, so its appearance below is due to the start
    // button.
    EXPECT_EQ(t.world.Find("EscapePanel"), nullptr);
    Frame({Button(SDL_CONTROLLER_BUTTON_START, true)});
    Frame({Button(SDL_CONTROLLER_BUTTON_START, false)});
    t.Frames(2);
    EXPECT_NE(t.world.Find("EscapePanel"), nullptr) << "start opens the pause panel";
}

TEST(PaletteTest, BlockRampKeepsNeighboursApartByLightnessAlone) {
    const auto ramp = content::palette::BlockStrengths();
    // Also keeps the loops below from passing on an empty ramp.
    ASSERT_GE(ramp.size(), 6u);
    for (std::size_t i = 1; i < ramp.size(); ++i) {
        // The check uses the contrast ratio's form, with 0.05 added to both luminances. From 0.10
        // to 0.12 gives 0.17 / 0.15 = 1.13 and passes; from 0.10 to 0.11 gives 1.07 and fails. Hue
        // plays no part, so neighbours stay distinct without colour vision.
        const float a = test::Luminance(ramp[i - 1]), b = test::Luminance(ramp[i]);
        // Strongest first, each weaker one lighter: by at least 12 % in contrast terms.
        EXPECT_GT((b + 0.05f) / (a + 0.05f), 1.12f) << "entries " << i - 1 << " and " << i;
    }
    for (const auto& c : ramp) {
        // The digits have one colour for the whole ramp, so both the darkest and the lightest
        // block must keep 3 to 1 against it.
        EXPECT_GE(test::ContrastRatio(c, content::palette::kBlockDigits), 3.0f) << "the digits stay readable on every block";
    }
}
