/*
 * Plays the deeds that earn achievements in a small game scene and checks which unlocks reach a
 * recording game service. The scene's bricks, score, field and state manager announce what
 * happens, and the AchievementManager added by the fixture turns that into unlock calls. What is
 * earned while signed out is dropped, so one test plays everything twice, and the other stays one
 * below each mark.
 */
#include "engine/PreferenceStore.h"
#include "engine/services/GameService.h"
#include "game/EnemyBlock.h"
#include "game/Player_Fortress.h"
#include "services/AchievementManager.h"
#include "services/Achievements.h"
#include "tests/game/GameScene.h"

#include <gtest/gtest.h>

namespace bulwark {
namespace {

using State = GameStateManager::GameState;

struct Achieving : ::testing::Test {
    test::GameScene s{[] {
        test::GameScene::Options o;
        o.withScore = true;
        return o;
    }()};
    std::shared_ptr<engine::RecordingGameService> service = std::make_shared<engine::RecordingGameService>();
    void SetUp() override {
        // The service goes in before the manager exists, so the manager cannot meet a world
        // without it.
        s.t.world.services().gameService = service;
        s.t.world.CreateObject("AchievementManager").AddComponent<AchievementManager>();
        s.t.Frames(1);
    }
    // Each way of earning one, in the order of achievements::kAll.
    void EarnEverything() {
        for (auto& r : s.field->allBricks)
            if (auto* block = r.Get() ? r->GetComponent<EnemyBlock>() : nullptr) {
                block->RemoveHealth(block->health);
                break;
            }
        s.score->IncreaseScore(1000);
        // A plain field announces nothing by itself, so it is set before the state change that
        // follows.
        s.field->enemyLives = 50;
        s.gsm->SetGameState(State::ChooseDirection);
        // EndGame adds one to the stored count, so 9 becomes the tenth game.
        s.t.world.prefs().SetInt(AchievementManager::kGamesPlayedKey, 9);
        s.gsm->EndGame();
        s.AddFortress().ballCount = 20;
        s.gsm->SetGameState(State::Shooting);
    }
};

TEST_F(Achieving, TheGamesAnnouncementsUnlockEachAchievementWhileSignedIn) {
    EarnEverything();
    EXPECT_TRUE(service->unlocked.empty()) << "signed out: dropped";
    service->signedIn = true;
    EarnEverything();
    std::vector<std::string> all;
    for (const auto& a : achievements::kAll) all.emplace_back(a.id);
    std::vector<std::string> got = service->unlocked;
    // An achievement may be reported more than once, and unique drops only neighbours, hence the
    // sort first.
    std::sort(got.begin(), got.end());
    got.erase(std::unique(got.begin(), got.end()), got.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(got, all);
}

TEST_F(Achieving, NothingBelowTheMarks) {
    service->signedIn = true;
    s.score->IncreaseScore(999);
    s.field->enemyLives = 49;
    s.gsm->SetGameState(State::ChooseDirection);
    s.gsm->EndGame();  // the first game
    s.AddFortress().ballCount = 19;
    s.gsm->SetGameState(State::Shooting);
    EXPECT_TRUE(service->unlocked.empty());
    EXPECT_EQ(s.t.world.prefs().GetInt(AchievementManager::kGamesPlayedKey), 1);
}

} // namespace
} // namespace bulwark
