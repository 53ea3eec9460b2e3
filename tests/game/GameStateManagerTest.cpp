/*
 * Drives a GameStateManager through its states in a GameScene and checks what follows from each
 * change: the score check, the event to listeners, the time scale, the end of a volley, the recall
 * and the game over. The scenes here have no field, and their balls count only because they
 * register with the manager. Simulated time moves only when a test runs frames, so a delay is
 * measured by stepping frames and reading the world's clock. A volley ends through a delayed
 * check: something asks for it, it waits, and it moves the turn on to SpawnEnemies only if no ball
 * is left by then.
 */
#include "engine/Log.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace bulwark;
using bulwark::test::GameScene;
using bulwark::test::TestBall;
using State = GameStateManager::GameState;

namespace {

GameScene::Options NoField() {
    GameScene::Options o;
    o.withField = false;
    return o;
}

// Records every state the listeners were told of.
struct StateRecord {
    // Declared before the connection, so it exists before the first event can arrive and outlives
    // the connection on the way out.
    std::vector<State> seen;
    engine::ScopedConnection heard;
    // The listener holds this record's own address, so a record has to stay where it was built;
    // the tests keep it as a local.
    explicit StateRecord(GameScene& s)
        : heard(s.t.world.events().Connect<GameStateChanged>([this](const GameStateChanged& e) { seen.push_back(e.state); })) {}
};

} // namespace

TEST(GameStateManagerTest, EveryChangeChecksTheScoreFirstThenTellsListenersThenSetsTheScale) {
    GameScene::Options o = NoField();
    o.withScore = true;
    GameScene s(o);
    int reports = 0;
    engine::Dispatcher& events = s.t.world.events();
    engine::ScopedConnection heard = events.Connect<ScoreForLeaderboard>([&](const ScoreForLeaderboard&) { ++reports; });
    // The listener below reads highscore during the event. Finding 50 there already at the first
    // change shows that the score check ran before the listeners were told.
    s.score->IncreaseScore(50);
    std::vector<int> highscoreSeenByListener;
    engine::ScopedConnection changed = events.Connect<GameStateChanged>(
        [&](const GameStateChanged&) { highscoreSeenByListener.push_back(s.t.world.Instance<ScoreManager>()->highscore); });
    for (State st : {State::Shooting, State::WaitingForBallsToEscape, State::SpawnEnemies, State::ChooseDirection})
        s.gsm->SetGameState(st);
    // The score stays at 50 over the four changes, so a report goes out even when nothing was
    // gained since the last one.
    EXPECT_EQ(reports, 4) << "one score check per change";
    EXPECT_EQ(highscoreSeenByListener, (std::vector<int>{50, 50, 50, 50}));
}

// Each case gets a fresh scene, so no scale or state carries over from the case before.
TEST(GameStateManagerTest, TimeScaleAfterEachChange) {
    struct Case {
        State state;
        float want;
    };
    const Case cases[] = {
        {State::SpawnEnemies, 1}, {State::ChooseDirection, 1}, {State::Shooting, 1},
        {State::WaitingForBallsToEscape, 3}, {State::GameOver, 1},
    };
    for (const auto& c : cases) {
        GameScene s(NoField());
        // Starting at 3 makes a reset visible: from the usual 1, the cases that want 1 would pass
        // without one. Waiting must keep the 3, since the speed-up goes on while the last balls
        // fly.
        s.t.world.time().SetTimeScale(3);
        s.gsm->SetGameState(c.state);
        EXPECT_EQ(s.t.world.time().timeScale(), c.want) << ToString(c.state);
        EXPECT_EQ(s.gsm->currentGameState, c.state);
    }
}

// A step comes after five scaled seconds and adds 1 to the scale, so in real time the waits
// shrink: 5/1, 5/2, 5/3, then 5/4 seconds.
TEST(GameStateManagerTest, SpeedUpStepsComeAt5ThenAfter2Point5ThenAfter1Point67RealSeconds) {
    GameScene s(NoField());
    s.AddBall({2, 2, 0});  // still flying: the volley does not end under the test
    s.gsm->SetGameState(State::Shooting);
    std::vector<float> stepTimes;  // real seconds since Shooting began
    const float begin = s.t.world.time().unscaledTime();
    float scale = 1;
    for (int frame = 0; frame < 60 * 11; ++frame) {
        // The change comes at 3 s, before the first step. If it restarted the count, that step
        // would come at 8 s and not at 5.
        if (frame == 60 * 3) s.gsm->SetGameState(State::WaitingForBallsToEscape);  // carries on
        s.t.Frames(1);
        if (s.t.world.time().timeScale() != scale) {
            // Only changes are noted, with the real time at which the frame that made them ended.
            scale = s.t.world.time().timeScale();
            stepTimes.push_back(s.t.world.time().unscaledTime() - begin);
        }
    }
    // Running sums of the waits: 5, 7.5, 9.17 and 10.42 s. A fifth step would be due at 11.42 s,
    // after the 11 s the loop runs.
    const std::vector<float> want = {5.0f, 7.5f, 7.5f + 5.0f / 3, 7.5f + 5.0f / 3 + 1.25f};
    // Stops the test here if steps are lacking, as the loop below indexes stepTimes by the wanted
    // count.
    ASSERT_GE(stepTimes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(stepTimes[i], want[i], 0.04f) << "step " << i + 1;
    EXPECT_EQ(s.t.world.time().timeScale(), 1.0f + stepTimes.size());
    s.gsm->SetGameState(State::SpawnEnemies);
    EXPECT_EQ(s.t.world.time().timeScale(), 1.0f);
}

// With a step of 2 and a cap of 4 the scale goes 1, 3, 4: the second step would reach 5 and is cut
// to the cap.
TEST(GameStateManagerTest, SpeedUpStopsAtTheGameCapAndOnlyWhileBallsFly) {
    GameScene s(NoField());
    s.gsm->maxTimeScale = 4;
    s.gsm->addToTimeScale = 2;
    // Longer than the five seconds of a first step, so a count that also ran in ChooseDirection
    // would show.
    s.t.RunFor(6);
    EXPECT_EQ(s.t.world.time().timeScale(), 1.0f) << "no speed-up while aiming";
    s.gsm->SetGameState(State::Shooting);
    s.t.RunFor(5.1f);
    EXPECT_EQ(s.t.world.time().timeScale(), 3.0f);
    s.t.RunFor(5.0f);
    EXPECT_EQ(s.t.world.time().timeScale(), 4.0f) << "a step that would pass the cap stops at it";
    s.t.RunFor(5.0f);
    EXPECT_EQ(s.t.world.time().timeScale(), 4.0f);
}

// However the last ball goes, the turn moves on to SpawnEnemies exactly once, by the
// first check that finds no ball (0.3 s of scaled time after that check began).
TEST(GameStateManagerTest, AVolleyAlwaysEnds) {
    struct Case {
        const char* name;
        int balls;
        float minDelay;  // after the last ball went
        std::function<void(GameScene&, std::vector<TestBall*>&)> removeAll;
    };
    const Case cases[] = {
        {"one per frame through the border", 5, 0.2f,
         [](GameScene& s, std::vector<TestBall*>& b) {
             // The first ball leaves with five counted and asks for no check; the second sees four
             // and starts one. That check began about four frames before the last ball went, so
             // the turn moves on about 0.3 - 4/60 = 0.23 s after it, hence the lower minimum of
             // 0.2.
             for (auto* ball : b) {
                 s.BallReachesBorder(*ball);
                 s.t.Frames(1);
             }
         }},
        {"five through the border in one frame", 5, 0.28f,
         [](GameScene& s, std::vector<TestBall*>& b) {
             // A destroyed ball is counted until the frame ends, so none of the five calls sees
             // four or fewer and none asks for a check. The manager has to notice the empty field
             // by itself.
             for (auto* ball : b) s.BallReachesBorder(*ball);
             EXPECT_EQ(s.gsm->PendingBallChecks(), 0) << "each still saw five balls";
             s.t.Frames(1);
         }},
        {"last ball removed by a death line", 5, 0.28f,
         [](GameScene& s, std::vector<TestBall*>& b) {
             // Balls two to four see 4, 3 and 2 balls and each start a check.
             for (int i = 0; i < 4; ++i) {
                 s.BallReachesBorder(*b[static_cast<std::size_t>(i)]);
                 s.t.Frames(1);
             }
             // Outlasts the 0.3 s of those three checks. They have run, found the fifth ball and
             // left the state alone, so none is pending when it goes.
             s.t.RunFor(0.5f);
             EXPECT_EQ(s.gsm->currentGameState, State::WaitingForBallsToEscape);
             // Destroyed without the border call: no check is asked for on its behalf.
             s.t.world.Destroy(b[4]->gameObject());
             s.t.Frames(1);
         }},
        {"ball escaped far past the border zones", 1, 0.28f,
         [](GameScene& s, std::vector<TestBall*>& b) {
             engine::LogCapture log;
             // TestBall has no code that looks at its position, so finding the stray ball and
             // removing it is up to the game.
             b[0]->transform().SetPosition({0, 60, 0});
             s.t.Frames(2);
             EXPECT_TRUE(log.Contains("escaped"));
         }},
        {"volley with no ball left at all", 0, 0.28f, [](GameScene& s, std::vector<TestBall*>&) { s.t.Frames(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene s(NoField());
        StateRecord record(s);
        const auto& seen = record.seen;
        s.gsm->SetGameState(State::Shooting);
        std::vector<TestBall*> balls;
        for (int i = 0; i < c.balls; ++i) balls.push_back(&s.AddBall());
        // Set after the balls are added, as in a real volley: the cannon has finished and the
        // balls are still out.
        s.gsm->SetGameState(State::WaitingForBallsToEscape);
        c.removeAll(s, balls);
        const float gone = s.t.world.time().time();
        // Stays at -1 if the turn does not move on within the 120 frames, which then fails the
        // minimum below.
        float movedOn = -1;
        for (int i = 0; i < 120 && movedOn < 0; ++i) {
            s.t.Frames(1);
            if (s.gsm->currentGameState == State::SpawnEnemies) movedOn = s.t.world.time().time() - gone;
        }
        // Gives checks still pending time to run out, so a second move to SpawnEnemies would show
        // in the count.
        s.t.RunFor(1);
        EXPECT_GE(movedOn, c.minDelay);
        EXPECT_LE(movedOn, 0.4f);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), State::SpawnEnemies), 1);
        EXPECT_EQ(s.gsm->CountBalls(), 0);
    }
}

// The recall moves the turn on as the last ball leaving would, from either state of a
// volley; no ball is fired after it, the points stay and the next volley is whole.
TEST(GameStateManagerTest, RecallEndsTheVolleyFromShootingAndFromWaitingAsTheLastBallLeavingWould) {
    struct Case {
        const char* name;
        bool stillFiring;  // Shooting: the cannon has balls to fire yet
        bool byKey;        // R through the input, or the button's call
    };
    const Case cases[] = {
        {"while the cannon fires, by the R key", true, true},
        {"while the cannon fires, by the button", true, false},
        {"once every ball is out, by the R key", false, true},
        {"once every ball is out, by the button", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene::Options o = NoField();
        o.withScore = true;
        GameScene s(o);
        Player_Fortress& fortress = s.AddFortress();
        fortress.ballPrefab = {"Ball", [](engine::GameObject& b) { b.AddComponent<TestBall>(); }};
        fortress.ballCount = 5;
        s.t.Frames(1);
        s.score->IncreaseScore(30);
        s.gsm->SetGameState(State::Shooting);
        if (c.stillFiring) {
            fortress.Shoot();
            // At one ball per 0.2 s, two are out by now (at 0 and 0.2 s) and three are still to
            // come.
            s.t.RunFor(0.25f);
        } else {
            for (int i = 0; i < 3; ++i) s.AddBall({1.0f * i, 2, 0});
            s.gsm->SetGameState(State::WaitingForBallsToEscape);
        }
        // Connected only now, so it holds just the changes that follow the recall.
        StateRecord record(s);
        const std::vector<State>& seen = record.seen;
        ASSERT_GT(s.gsm->CountBalls(), 0);
        if (c.byKey) {
            // The frame is stepped by hand so that the key goes down within it; it is released
            // afterwards so that it is not held through the frames below.
            s.t.world.input().BeginFrame();
            s.t.world.input().PressKey(engine::Key::R);
            s.t.world.Frame(s.t.frameTime);
            s.t.world.input().ReleaseKey(engine::Key::R);
        } else {
            EXPECT_TRUE(s.gsm->RecallBalls());
            s.t.Frames(1);
        }
        EXPECT_EQ(s.gsm->CountBalls(), 0) << "every ball removed at once";
        // The recall empties the field at once but leaves the state: the turn moves on through the
        // same delayed check as after an ordinary last ball.
        EXPECT_EQ(s.gsm->currentGameState, State::WaitingForBallsToEscape);
        const float recalled = s.t.world.time().time();
        float movedOn = -1;
        // Runs all 90 frames, also after the turn has moved on. The three unfired balls would have
        // left within that time if the volley were still running.
        for (int i = 0; i < 90; ++i) {
            s.t.Frames(1);
            EXPECT_EQ(s.gsm->CountBalls(), 0) << "no ball fired after the recall";
            if (movedOn < 0 && s.gsm->currentGameState == State::SpawnEnemies) movedOn = s.t.world.time().time() - recalled;
        }
        // The recall took place inside the frame that ended at the recalled time, so the measured
        // wait may fall a little short of the full delay.
        EXPECT_GE(movedOn, GameStateManager::kBallsGoneCheckDelay - 0.05f);
        EXPECT_LE(movedOn, 0.4f);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), State::SpawnEnemies), 1);
        EXPECT_EQ(s.score->score, 30) << "points stay";

        s.gsm->SetGameState(State::ChooseDirection);
        EXPECT_FALSE(s.gsm->RecallBalls()) << "nothing to recall while aiming";
        EXPECT_EQ(s.gsm->currentGameState, State::ChooseDirection);
        s.gsm->SetGameState(State::Shooting);
        // Shoot is ignored while a volley runs, so a recall that left the old one marked as
        // running would fire nothing here.
        fortress.Shoot();
        s.t.RunFor(1.2f);
        EXPECT_EQ(s.gsm->CountBalls(), 5) << "the next volley fires every ball";
    }
}

TEST(GameStateManagerTest, ChecksDoNothingWhileStillShootingOrWhileABallRemains) {
    GameScene s(NoField());
    s.gsm->SetGameState(State::Shooting);
    // No ball exists, yet the check must not end the turn: in Shooting the cannon may still have
    // balls to fire.
    s.gsm->WaitAndCheckAllBallsGone();
    s.t.RunFor(1);
    EXPECT_EQ(s.gsm->currentGameState, State::Shooting);

    auto& ball = s.AddBall({3, 3, 0});
    s.gsm->SetGameState(State::WaitingForBallsToEscape);
    s.gsm->WaitAndCheckAllBallsGone();
    s.t.RunFor(2);
    EXPECT_EQ(s.gsm->currentGameState, State::WaitingForBallsToEscape) << "a ball still flies";
    EXPECT_EQ(s.gsm->CountBalls(), 1);
    // The count drops only when OnDestroy unregisters the ball, and Destroy puts that off to the
    // end of the frame.
    s.t.world.Destroy(ball.gameObject());
    EXPECT_EQ(s.gsm->CountBalls(), 1) << "a ball being destroyed counts until the frame's end";
}

// Order is read from the number of busy voices at each event: 0 means the clip has not started, 1
// that it has. No frame runs after the state is set, so the whole sequence must happen inside
// SetGameState.
TEST(GameStateManagerTest, EndGameAnnouncesThePanelThenPlaysThenTellsOfTheGameOver) {
    for (bool withPanel : {true, false}) {
        GameScene::Options o = NoField();
        o.withAudio = true;
        GameScene s(o);
        s.gsm->gameOverClip = GameScene::Clip("game over");
        engine::GameObject* panel = nullptr;
        if (withPanel) {
            panel = &s.t.world.CreateObject("ScorePanel");
            // The panel is looked up by this tag. Without one, no ScorePanelDue may be sent, as
            // the event refers to a panel object.
            panel->SetTag("ScorePanel");
        }
        std::vector<std::string> heard;
        engine::ScopedConnection panelDue = s.t.world.events().Connect<ScorePanelDue>([&](const ScorePanelDue& e) {
            EXPECT_EQ(&e.panel, panel);
            heard.push_back("panel, voices " + std::to_string(s.audio->busyVoices()));
        });
        engine::ScopedConnection over = s.t.world.events().Connect<GameOver>([&](const GameOver&) {
            heard.push_back("game over, voices " + std::to_string(s.audio->busyVoices()));
        });
        s.gsm->SetGameState(State::GameOver);
        EXPECT_EQ(s.gsm->currentGameState, State::GameOver);
        const std::vector<std::string> want =
            withPanel ? std::vector<std::string>{"panel, voices 0", "game over, voices 1"}
                      : std::vector<std::string>{"game over, voices 1"};  // no panel: sound and the rest still run
        EXPECT_EQ(heard, want);
    }
}
