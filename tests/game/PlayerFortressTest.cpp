/*
 * Plays the fortress as a player would: point, press, release, then watch the cannon, the ball
 * count, the label and the game state. FortressScene wires a fortress to its parts and a camera,
 * so world points can be turned into pointer positions. A release while aiming starts a volley,
 * which takes the state from ChooseDirection to Shooting and, one interval after its last ball, to
 * WaitingForBallsToEscape. The balls have no physics and stay until destroyed, so the manager's
 * count is the number fired so far.
 */
#include "engine/PreferenceStore.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/Player_Fortress.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace bulwark;
using bulwark::test::GameScene;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using State = GameStateManager::GameState;

namespace {

// A fortress at the origin with cannon, gun point, aim line, ball model and label, the
// main camera looking at the field, and balls that only register (no physics).
struct FortressScene {
    // Comes first because the constructor builds everything else in its world; the pointers below
    // only refer to objects there.
    GameScene s;
    engine::Camera* camera = nullptr;
    Player_Fortress* fortress = nullptr;
    engine::LineRenderer* line = nullptr;
    engine::UIText* label = nullptr;
    GameObject* model = nullptr;

    // Static because it is called to initialise s, before the other members are set.
    static GameScene::Options Options() {
        GameScene::Options o;
        o.withField = false;
        return o;
    }

    explicit FortressScene(std::optional<int> storedBonus = std::nullopt, bool withUi = false) : s(Options()) {
        engine::World& w = s.t.world;
        // Written before the fortress exists, since the bonus is read when the fortress starts.
        if (storedBonus) w.prefs().SetInt(Player_Fortress::kBallBonusKey, *storedBonus);
        if (withUi) w.AddSystem<engine::UISystem>();
        engine::World::BuildScope scope(w);
        GameObject& cam = w.CreateObject("Main Camera");
        cam.SetTag(engine::Camera::kMainCameraTag);
        cam.transform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<engine::Camera>();

        GameObject& o = w.CreateObject("Fortress");
        fortress = &o.AddComponent<Player_Fortress>();
        GameObject& cannon = w.CreateObject("Cannon", &o);
        // The barrel is the cannon's local z axis. This rotation lays it in the field plane
        // pointing up, so the 0.5 offsets along z below end up 0.5 in front of the fortress.
        cannon.transform().SetLocalRotation(Player_Fortress::AimRotation({0, 1}));
        GameObject& gun = w.CreateObject("GunPoint", &cannon);
        gun.transform().SetLocalPosition({0, 0, 0.5f});
        GameObject& aim = w.CreateObject("AimLine", &cannon);
        aim.transform().SetLocalPosition({0, 0, 0.5f});
        line = &aim.AddComponent<engine::LineRenderer>();
        model = &w.CreateObject("BallModel", &cannon);
        label = &w.CreateObject("BallsText").AddComponent<engine::UIText>();

        fortress->ballPrefab = {"Ball", [](GameObject& b) { b.AddComponent<test::TestBall>(); }};
        // The parts are handed over by hand, and still before the first frame runs.
        fortress->cannon = &cannon;
        fortress->gunPoint = &gun;
        fortress->directionLineRenderer = line;
        fortress->fortressBallModel = model;
        fortress->ballsTextMesh = label;
    }

    engine::World& world() { return s.t.world; }
    void Frames(int n) { s.t.Frames(n); }
    int Balls() const { return s.gsm->CountBalls(); }
    Vec2 ScreenOf(Vec2 p) const { return camera->WorldToScreen(Vec3(p, 0)); }

    // Takes a point on the field. The camera must be set up already, as the pointer works in
    // screen pixels.
    void PointAt(Vec2 worldPoint) { world().input().SetPointerPosition(ScreenOf(worldPoint)); }
    // One frame with the pointer pressed, one with it released.
    void Tap() {
        // Press and release each get a frame of their own, because the shot comes on the release.
        // A tap therefore uses up two frames, and the first ball is out when it returns.
        world().input().BeginFrame();
        world().input().PressPointer();
        world().Frame(s.t.frameTime);
        world().input().BeginFrame();
        world().input().ReleasePointer();
        world().Frame(s.t.frameTime);
    }
};

// Rounding can push the dot product of two equal directions just past 1, where acos gives NaN,
// hence the clamp. Neither vector may have zero length.
float AngleDegrees(Vec2 a, Vec2 b) {
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)) * engine::kRadToDeg;
}

} // namespace

// Only a stored 1 adds the three balls, 5 + 3 = 8; an absent key, 0, 2 and -1 all leave 5.
TEST(PlayerFortressTest, StoredBallBonusCountsOnlyWhenExactlyOne) {
    struct Case {
        std::optional<int> stored;
        int balls;
        const char* label;
    };
    const Case cases[] = {{std::nullopt, 5, "x5"}, {0, 5, "x5"}, {1, 8, "x8"}, {2, 5, "x5"}, {-1, 5, "x5"}};
    for (const Case& c : cases) {
        FortressScene f(c.stored);
        const std::string what = c.stored ? std::to_string(*c.stored) : "absent";
        EXPECT_EQ(f.fortress->ballCount, c.balls) << what;
        EXPECT_EQ(f.fortress->remainingBallsToShoot, c.balls) << what;
        EXPECT_EQ(f.label->text(), c.label) << what;
        EXPECT_EQ(f.fortress->HasBonusBallsBonus(), c.balls == 8) << what;
        // Winning the bonus now: granted unless it already was at the start, never twice.
        f.fortress->GainExtraBallBonus();
        // From 5 the gain adds three; from 8 it must add nothing, or the stored bonus would give
        // 11.
        EXPECT_EQ(f.fortress->ballCount, 8) << what;
    }
}

TEST(PlayerFortressTest, BonusWonDuringAGameAddsThreeAtOnceAndLosingItKeepsTheBalls) {
    FortressScene f;
    EXPECT_FALSE(f.fortress->HasBonusBallsBonus());
    f.fortress->GainExtraBallBonus();
    EXPECT_EQ(f.fortress->ballCount, 8);
    EXPECT_EQ(f.fortress->remainingBallsToShoot, 8);
    EXPECT_EQ(f.label->text(), "x8");
    EXPECT_TRUE(f.fortress->HasBonusBallsBonus());

    f.fortress->LoseBonusBalls();
    EXPECT_FALSE(f.fortress->HasBonusBallsBonus());
    // The default of -1 tells a key that was written as 0 from one that is missing.
    EXPECT_EQ(f.s.t.world.prefs().GetInt(Player_Fortress::kBallBonusKey, -1), 0);
    EXPECT_EQ(f.fortress->ballCount, 8);

    f.PointAt({0, 5});
    f.Frames(2);
    f.Tap();
    // Eight balls at 0.2 s apart need 1.4 s, so a ninth would also have had time to leave.
    f.s.t.RunFor(2.0f);
    EXPECT_EQ(f.Balls(), 8) << "the whole new count flies in the next volley";
}

TEST(PlayerFortressTest, VolleyFiresOneBallPerIntervalThenWaitsForTheBalls) {
    FortressScene f;
    f.PointAt({0, 5});
    f.Frames(2);
    EXPECT_EQ(f.line->positionCount(), 2);
    f.Tap();
    EXPECT_EQ(f.s.gsm->currentGameState, State::Shooting);
    EXPECT_TRUE(f.fortress->isShooting);
    EXPECT_EQ(f.Balls(), 1);

    // Balls leave at 0, 0.2, 0.4, 0.6 and 0.8 s; the state changes at 1.0 s.
    std::vector<float> shotTimes;
    const float start = f.world().time().time();  // the release frame fired the first ball
    // Starts at 1 for the ball fired by the release frame, so the loop records only the four after
    // it.
    int seen = 1;
    bool pickupHit = false;
    // The limit of 3 s ends the loop if the state never changes.
    while (f.s.gsm->currentGameState == State::Shooting && f.world().time().time() - start < 3.0f) {
        f.Frames(1);
        if (!pickupHit) {  // a pickup hit during the volley: shown at once, next volley only
            // Raises the count while balls are still leaving. This volley must still fire five,
            // and only the label shows the sixth.
            f.fortress->IncreaseBallCount(1);
            EXPECT_EQ(f.label->text(), "x6");
            EXPECT_EQ(f.line->positionCount(), 0) << "no aim line outside aiming";
            pickupHit = true;
        }
        if (f.Balls() > seen) {
            seen = f.Balls();
            shotTimes.push_back(f.world().time().time() - start);
        }
    }
    const float waitingAt = f.world().time().time() - start;
    ASSERT_EQ(shotTimes.size(), 4u);
    for (std::size_t i = 0; i < shotTimes.size(); ++i)
        EXPECT_NEAR(shotTimes[i], 0.2f * static_cast<float>(i + 1), 0.02f) << "ball " << i + 2;
    EXPECT_EQ(f.s.gsm->currentGameState, State::WaitingForBallsToEscape);
    // The state waits one more interval after the fifth ball at 0.8 s.
    EXPECT_NEAR(waitingAt, 1.0f, 0.02f);
    EXPECT_EQ(f.Balls(), 5);
    EXPECT_FALSE(f.fortress->isShooting);
    EXPECT_FALSE(f.model->activeSelf());
    EXPECT_EQ(f.fortress->remainingBallsToShoot, 0);

    // A second Shoot while one runs does nothing; the next turn fires the new count.
    f.s.gsm->SetGameState(State::ChooseDirection);
    f.Frames(1);
    EXPECT_TRUE(f.model->activeSelf());
    f.Tap();
    // The tap has already started the volley. If this call started another, more than six new
    // balls would be out.
    f.fortress->Shoot();
    f.s.t.RunFor(1.5f);
    // The five balls of the first volley are never destroyed, so they are still in the count.
    EXPECT_EQ(f.Balls(), 5 + 6);
}

TEST(PlayerFortressTest, CannonTurnsTowardThePointerAndKeepsItsAimAtTheExactCentre) {
    FortressScene f;
    f.PointAt({3, 4});
    // Enough for the turn to settle: with a third of the rest covered per frame, almost nothing
    // remains after sixty.
    f.Frames(60);
    const Vec2 aim = f.fortress->AimDirection();
    EXPECT_LT(AngleDegrees(aim, {3, 4}), 0.1f);
    ASSERT_EQ(f.line->positionCount(), 2);
    const Vec3 end = f.line->GetPosition(1);
    // The direction (3, 4) has length 5, so 20 units along it end at (12, 16).
    EXPECT_NEAR(end.x, 12.0f, 0.05f) << "the far end is the forward axis times 20";
    EXPECT_NEAR(end.y, 16.0f, 0.05f);
    EXPECT_NEAR(glm::length(Vec2(f.line->GetPosition(0))), 0.5f, 1e-3f) << "the line starts at the gun";

    // The first frames cover a third of the remaining turn each (rotationSpeed 20, 60 fps).
    f.PointAt({-4, 3});
    f.Frames(1);
    const float before = AngleDegrees(aim, {-4, 3});
    // The two directions are 90 degrees apart. One frame covers 20/60 of that, a third, which
    // leaves about 60.
    EXPECT_NEAR(AngleDegrees(f.fortress->AimDirection(), {-4, 3}), before * 2 / 3, 0.5f);

    // The pointer now lies on the fortress itself, so the direction to it has no length and cannot
    // be normalised. The cannon must stop turning and keep the aim it has, here in the middle of a
    // turn.
    f.world().input().SetPointerPosition(f.camera->WorldToScreen({0, 0, 0}));
    const Vec2 kept = f.fortress->AimDirection();
    f.Frames(10);
    const Vec2 now = f.fortress->AimDirection();
    EXPECT_TRUE(std::isfinite(now.x) && std::isfinite(now.y));
    EXPECT_LT(AngleDegrees(now, kept), 1e-3f);
    f.Tap();
    EXPECT_EQ(f.s.gsm->currentGameState, State::Shooting) << "a release on the centre still fires, along the kept aim";
}

TEST(PlayerFortressTest, ReleaseTakenByAWidgetFiresNothing) {
    // The second button hides itself when clicked: the release still counts as taken.
    for (bool hidesOnClick : {false, true}) {
        // Needs the UI system, since it is what lets the button take the release.
        FortressScene f(std::nullopt, true);
        engine::World& w = f.world();
        GameObject* canvas = nullptr;
        {
            engine::World::BuildScope scope(w);
            canvas = &w.CreateObject("Canvas");
            canvas->SetLayer(engine::kUILayer);
            canvas->AddComponent<engine::Canvas>();
            auto& rect = engine::RectTransform::Create(w, "Button", canvas);
            rect.SetAnchoredPosition({0, -600});
            rect.SetSizeDelta({400, 200});
            rect.gameObject().AddComponent<engine::UIImage>();
            auto& button = rect.gameObject().AddComponent<engine::Button>();
            // A hidden button could look like no button to code that asks again after the click,
            // so this case catches a release that is handed on to the cannon.
            if (hidesOnClick)
                button.onClick.Add([b = engine::Ref<GameObject>(rect.gameObject())] { b->SetActive(false); });
        }
        f.Frames(1);
        // The canvas frames the same 1080 x 1920 pixels as the camera: its centre is the
        // fortress, and the button sits 600 units below it.
        w.input().SetPointerPosition({540, 960 + 600});
        // The pointer is at (540, 1560), inside a button that covers y 1460 to 1660, as pixels
        // count downward from the top.
        f.Tap();
        EXPECT_EQ(f.s.gsm->currentGameState, State::ChooseDirection) << "hidesOnClick " << hidesOnClick;
        f.Frames(30);
        // Half a second would be enough for a volley started late to show its balls.
        EXPECT_EQ(f.Balls(), 0) << "hidesOnClick " << hidesOnClick;

        // The same tap elsewhere does fire, so it was the button that held back the first one.
        f.PointAt({0, 5});  // off the widget the same tap fires
        f.Tap();
        EXPECT_EQ(f.s.gsm->currentGameState, State::Shooting) << "hidesOnClick " << hidesOnClick;
    }
}

// A volley whose routine ends early (its object switched off mid-volley) must not leave
// the game in Shooting: the turn goes on once the balls in flight are gone, and the next
// release fires a whole new volley.
TEST(PlayerFortressTest, AVolleyCutShortStillEndsTheTurnAndTheNextOneFires) {
    FortressScene f;
    f.PointAt({0, 5});
    f.Frames(2);
    f.Tap();
    // With the two frames of the tap before it, this passes the second ball at 0.2 s but not the
    // third at 0.4 s.
    f.Frames(15);  // two balls out
    ASSERT_EQ(f.s.gsm->currentGameState, State::Shooting);
    ASSERT_EQ(f.Balls(), 2);
    // Switching the object off ends its routine with three balls unfired, so the routine never
    // reaches its own change of state.
    f.fortress->gameObject().SetActive(false);
    f.Frames(1);
    f.fortress->gameObject().SetActive(true);
    f.Frames(2);
    // The change has to come without the routine, though two balls still fly.
    EXPECT_EQ(f.s.gsm->currentGameState, State::WaitingForBallsToEscape);

    std::vector<test::TestBall*> balls;
    f.world().FindObjectsOfType(balls);
    // No border call is made for them; the manager must see by itself that the last ball has gone.
    for (test::TestBall* b : balls) f.world().Destroy(b->gameObject());
    f.s.t.RunFor(1);
    EXPECT_EQ(f.s.gsm->currentGameState, State::SpawnEnemies);

    f.s.gsm->SetGameState(State::ChooseDirection);
    f.Frames(1);
    f.Tap();
    f.s.t.RunFor(2);
    // Five and not three: the balls left over from the cut volley are not carried into this one.
    EXPECT_EQ(f.Balls(), 5) << "the next volley is whole";
    EXPECT_EQ(f.s.gsm->currentGameState, State::WaitingForBallsToEscape);
}
