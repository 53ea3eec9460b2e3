/*
 * Checks how a best score is kept, stored and announced, by giving a ScoreManager points and then
 * changing the game state, which is when it compares its score with the best. Most tests build
 * their scene through ScoreScene, which puts a best into the preference store before the manager
 * reads it. Results are then read from the manager's fields, from the store and from the events it
 * sends. Points must be added, and listeners connected, before the state change that is meant to
 * count them.
 */
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/ui/UIText.h"
#include "game/HighscoreText.h"
#include "game/NewHighscoreText.h"
#include "game/ScoreText.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace bulwark;
using bulwark::test::GameScene;
using State = GameStateManager::GameState;

namespace {

// What the manager announced: 'g' good, 'b' bad time to rate, in order.
struct RateMarks {
    std::vector<char> marks;
    // Declared after marks, so it is destroyed first and the handler is gone before the vector it
    // writes to. The handler holds this, so the object has to stay where it was built.
    engine::ScopedConnection connection;
    explicit RateMarks(ScoreManager& score)
        : connection(score.world().events().Connect<RateTimeMarked>(
              [this](const RateTimeMarked& e) { marks.push_back(e.goodTime ? 'g' : 'b'); })) {}
};

// file: the preference file to open first; empty for a memory store.
GameScene::Options ScoreScene(int storedHighscore, std::filesystem::path file = {}) {
    GameScene::Options o;
    // Both values are captured by copy because the callback runs after this function has returned.
    o.stored = [storedHighscore, file](engine::PreferenceStore& store) {
        if (!file.empty()) {
            // A failed assertion returns from this lambda only: the best is then not written, but
            // the calling test still goes on.
            ASSERT_TRUE(store.Open(file));
        }
        store.SetInt(ScoreManager::kHighscoreKey, storedHighscore);
    };
    o.withScore = true;
    o.withField = false;
    return o;
}

// Label and text share one object, so a test can get from the returned label to its text with
// GetComponent.
NewHighscoreText& AddNewHighscoreLabel(GameScene& s) {
    auto& o = s.t.world.CreateObject("NewHighscore");
    o.AddComponent<engine::UIText>();
    return o.AddComponent<NewHighscoreText>();
}

} // namespace

// With 120 stored, 130 points beat the best at the first change: 130 is stored, the streak goes to
// 1 and the label shows. At the second change 130 no longer beats 130, so the label hides while
// the streak stays at 1.
TEST(ScoreManagerTest, ANewBestIsStoredAtTheNextChangeAndItsLabelShownUntilTheChangeAfter) {
    GameScene s(ScoreScene(120));
    RateMarks rate(*s.score);
    NewHighscoreText& label = AddNewHighscoreLabel(s);
    // The label hides itself when it first runs, so one frame has to pass before the text is
    // checked.
    s.t.Frames(1);
    auto* text = label.GetComponent<engine::UIText>();
    EXPECT_FALSE(text->enabled()) << "hidden when it first runs";
    EXPECT_EQ(s.score->highscore, 120);
    s.score->IncreaseScore(130);
    s.gsm->SetGameState(State::WaitingForBallsToEscape);
    EXPECT_EQ(s.t.world.prefs().GetInt(ScoreManager::kHighscoreKey), 130);
    EXPECT_EQ(s.score->highscore, 130);
    EXPECT_EQ(s.score->currentHighscoreStreak, 1);
    EXPECT_EQ(rate.marks, std::vector<char>{'b'});
    EXPECT_TRUE(text->enabled());
    s.gsm->SetGameState(State::SpawnEnemies);
    EXPECT_FALSE(text->enabled());
    EXPECT_EQ(s.score->currentHighscoreStreak, 1);
    EXPECT_EQ(rate.marks, std::vector<char>{'b'}) << "no new best: nothing marked";
}

// The comparison is strict: 40 points against a stored 40 leave the streak at 0 and send no rate
// mark.
TEST(ScoreManagerTest, ScoreEqualToTheBestIsNoNewBest) {
    GameScene s(ScoreScene(40));
    RateMarks rate(*s.score);
    s.score->IncreaseScore(40);
    s.gsm->SetGameState(State::Shooting);
    EXPECT_EQ(s.score->currentHighscoreStreak, 0);
    EXPECT_TRUE(rate.marks.empty());
}

// A good mark needs both a streak of at least three and at least 10000 points. At 2000 per turn
// the streak reaches four, but the score ends at 8000, so every mark stays bad.
TEST(ScoreManagerTest, TheThirdNewBestOfAGameIsAGoodTimeToAskForARatingFrom10000Points) {
    struct Case {
        int pointsPerTurn;
        std::vector<char> want;
    };
    const Case cases[] = {
        {4000, {'b', 'b', 'g', 'g'}},  // 4000, 8000, 12000, 16000: third and on are good
        {3000, {'b', 'b', 'b', 'g'}},  // 9000 at the third: still bad; 12000 at the fourth
        {2000, {'b', 'b', 'b', 'b'}},
    };
    for (const auto& c : cases) {
        // A new scene for each case puts score, best and streak back to 0.
        GameScene s(ScoreScene(0));
        RateMarks rate(*s.score);
        for (int turn = 0; turn < 4; ++turn) {
            s.score->IncreaseScore(c.pointsPerTurn);
            s.gsm->SetGameState(State::WaitingForBallsToEscape);
            // If this second change marked anything, eight marks would be heard instead of four.
            s.gsm->SetGameState(State::SpawnEnemies);  // no new points: no mark
        }
        EXPECT_EQ(rate.marks, c.want) << c.pointsPerTurn << " per turn";
    }
}

TEST(ScoreManagerTest, EveryChangeOffersTheScoreForTheBoardAfterTheNewBestAndItsRateMark) {
    GameScene s(ScoreScene(5));
    s.score->leaderboardID = "board";
    // All three handlers append to this one list, so the final comparison also proves the order
    // between different event types. It is declared before the connections and so outlives them.
    std::vector<std::string> heard;
    engine::Dispatcher& events = s.t.world.events();
    engine::ScopedConnection stored = events.Connect<NewHighscoreStored>([&](const NewHighscoreStored& e) {
        heard.push_back("best " + std::to_string(e.highscore) + " streak " + std::to_string(e.streak));
    });
    engine::ScopedConnection marked =
        events.Connect<RateTimeMarked>([&](const RateTimeMarked& e) { heard.push_back(e.goodTime ? "good" : "bad"); });
    engine::ScopedConnection offered = events.Connect<ScoreForLeaderboard>(
        [&](const ScoreForLeaderboard& e) { heard.push_back(e.board + " " + std::to_string(e.score)); });
    // With 0 points against a best of 5 nothing new is stored, yet the score is still offered to
    // the board.
    s.gsm->SetGameState(State::Shooting);
    s.score->IncreaseScore(7);
    s.gsm->SetGameState(State::WaitingForBallsToEscape);
    EXPECT_EQ(heard, (std::vector<std::string>{"board 0", "best 7 streak 1", "bad", "board 7"}));
}

TEST(ScoreManagerTest, OneManagerSurvivesSceneLoadsAndEveryLoadStartsAFreshGame) {
    test::TestWorld t;
    t.world.prefs().SetInt(ScoreManager::kHighscoreKey, 55);
    // Both scenes create their own ScoreManager, so the second load would leave two of them unless
    // the newcomer gives way to the survivor.
    auto build = [](engine::World& w) {
        w.CreateObject("Score").AddComponent<ScoreManager>();
        auto& best = w.CreateObject("Best");
        best.AddComponent<engine::UIText>();
        best.AddComponent<HighscoreText>();
        auto& now = w.CreateObject("Now");
        now.AddComponent<engine::UIText>().SetText("-");
        now.AddComponent<ScoreText>();
    };
    t.world.RegisterScene("MainMenu", build);
    t.world.RegisterScene("Game", build);
    t.world.LoadSceneNow("MainMenu");
    ScoreManager* first = t.world.Instance<ScoreManager>();
    ASSERT_NE(first, nullptr);
    // Looks the object up by name on each call, so after a load it reads the new scene's label and
    // not a pointer into the old scene.
    auto label = [&](const char* name) { return t.world.Find(name)->GetComponent<engine::UIText>()->text(); };
    EXPECT_EQ(label("Best"), "55");
    first->IncreaseScore(80);
    EXPECT_EQ(label("Now"), "80");
    // The build function adds no GameStateManager, so the best is stored by a direct call instead
    // of a state change.
    first->TryToSetNewHighscore();
    EXPECT_EQ(first->currentHighscoreStreak, 1);

    t.world.LoadScene("Game");
    t.Frames(2);
    std::vector<ScoreManager*> all;
    t.world.FindObjectsOfType(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(first->score, 0);
    EXPECT_EQ(first->currentHighscoreStreak, 0);
    EXPECT_EQ(first->highscore, 80);
    EXPECT_EQ(label("Best"), "80") << "the new scene's labels show the best";
    EXPECT_EQ(label("Now"), "-") << "score labels keep their text until the first points";
}

TEST(ScoreManagerTest, ANegativeStoredBestReadsAsZero) {
    // The capture starts before the scene is built because the negative value is read, and logged,
    // during the build.
    engine::LogCapture log;
    GameScene s(ScoreScene(-5));
    EXPECT_EQ(s.score->highscore, 0);
    EXPECT_TRUE(log.Contains("negative"));
    s.score->IncreaseScore(3);
    s.gsm->SetGameState(State::Shooting);
    EXPECT_EQ(s.t.world.prefs().GetInt(ScoreManager::kHighscoreKey), 3);
}

// Two instances on one data folder: this one read its best (100) at scene load; the other
// then stored 427. A final 145 beats what this one read but not what is stored now.
TEST(ScoreManagerTest, ALowerScoreNeverOverwritesABestAnotherInstanceStoredMeanwhile) {
    // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards it
    // holds the folder's real name.
    char pattern[] = "/tmp/bulwark-score-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path file = std::filesystem::path(pattern) / "preferences.sqlite";
    {
        // The inner block closes both stores before the folder is removed.
        GameScene s(ScoreScene(100, file));
        RateMarks rate(*s.score);
        // A second store open on the same file plays the other instance.
        engine::PreferenceStore other;
        ASSERT_TRUE(other.Open(file));
        ASSERT_TRUE(other.SetInt(ScoreManager::kHighscoreKey, 427));
        s.score->IncreaseScore(145);
        s.gsm->SetGameState(State::WaitingForBallsToEscape);
        EXPECT_EQ(other.GetInt(ScoreManager::kHighscoreKey), 427);
        EXPECT_EQ(s.score->highscore, 427) << "the stored best is the one shown";
        EXPECT_EQ(s.score->currentHighscoreStreak, 0);
        EXPECT_TRUE(rate.marks.empty());
        // Beating the stored best still counts.
        s.score->IncreaseScore(300);
        s.gsm->SetGameState(State::SpawnEnemies);
        // The score adds up to 145 + 300 = 445, above 427. Reading it through the second store
        // shows that the value reached the shared file.
        EXPECT_EQ(other.GetInt(ScoreManager::kHighscoreKey), 445);
        EXPECT_EQ(s.score->currentHighscoreStreak, 1);
    }
    std::filesystem::remove_all(pattern);
}
