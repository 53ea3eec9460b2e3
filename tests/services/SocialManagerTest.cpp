/*
 * Plays whole launches of the game against a recording game service and checks what signing in and
 * out does to the label, the two canvases, the login buttons and the stored preferences. The
 * fixture's player file outlives the launches built on it, so what one launch stores is there for
 * the next. A sign-in shows its waiting state at once and its outcome only after a frame has run,
 * so the tests step frames between acting and checking. The last two tests check buttons and score
 * reports that depend on the same signed-in state.
 */
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/GameService.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/ScoreManager.h"
#include "services/LeaderboardsGeneralButton.h"
#include "services/ShowAchievements.h"
#include "services/SocialLoginButton.h"
#include "services/SocialManager.h"
#include "tests/PlayerFile.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace bulwark {
namespace {

using engine::Color;
using engine::GameObject;
using engine::World;

// One launch of the game: a recording game service (signed in as the last launch left
// it), the manager with its info label and its two screens, and two login buttons.
struct Launch {
    test::TestWorld t;
    std::shared_ptr<engine::RecordingGameService> service = std::make_shared<engine::RecordingGameService>();
    SocialManager* manager = nullptr;
    engine::UIText* info = nullptr;
    GameObject* invitation = nullptr;
    GameObject* failure = nullptr;
    engine::UIText* failureText = nullptr;
    SocialLoginButton* buttons[2] = {};

    // Opens the player file before any component is created, so preferences written by a test or
    // an earlier launch are already there when the manager is built. The succeeds argument fixes
    // how the service answers sign-in requests.
    explicit Launch(const test::PlayerFile& file, bool succeeds = true) {
        file.OpenIn(t.world);
        service->signInSucceeds = succeeds;
        t.world.services().gameService = service;
        // The manager's fields are assigned only after AddComponent returns, so everything is
        // wired up inside this scope, before the first frame runs.
        World::BuildScope scope(t.world);
        invitation = &t.world.CreateObject("Invitation");
        invitation->SetActive(false);
        failure = &t.world.CreateObject("Failure");
        failure->SetActive(false);
        info = &t.world.CreateObject("Info").AddComponent<engine::UIText>();
        manager = &t.world.CreateObject("SocialManager").AddComponent<SocialManager>();
        manager->infoText = info;
        manager->firstStartCanvas = invitation;
        manager->failedLoginCanvas = failure;
        failureText = &failure->AddComponent<engine::UIText>();
        // A known starting text, so the failure test can tell that the service's reason has
        // replaced it.
        failureText->SetText("general");
        manager->failedLoginText = failureText;
        for (auto*& b : buttons) {
            GameObject& o = t.world.CreateObject("LoginButton");
            o.AddComponent<engine::UIImage>();
            o.AddComponent<engine::Button>();
            b = &o.AddComponent<SocialLoginButton>();
        }
    }
    Color ColorOf(int i) const { return buttons[i]->GetComponent<engine::UIImage>()->color; }
};

class SignIn : public ::testing::Test {
protected:
    test::PlayerFile file;
};

TEST_F(SignIn, FirstStartInvitesOnceAndASuccessSignsInByItselfNextTime) {
    {
        Launch first(file);
        first.t.Frames(2);
        EXPECT_EQ(first.service->signInRequests, 0);
        EXPECT_TRUE(first.invitation->activeSelf());
        // The fallback is 1, so a missing key would fail here: the 0 must really have been
        // written.
        EXPECT_EQ(file.store().GetInt("FirstSignIn", 1), 0);
        EXPECT_FALSE(first.info->enabled()) << "the label is hidden";

        engine::LogCapture log;
        first.manager->SignInNow();  // the invitation's SIGN IN
        EXPECT_EQ(first.info->text(), "Connecting...");
        EXPECT_EQ(first.ColorOf(0), SocialLoginButton::kWaiting);
        EXPECT_TRUE(first.service->active);
        EXPECT_TRUE(log.Contains("logging in"));
        first.t.Frames(1);
        EXPECT_TRUE(log.Contains("logged in: True"));
        EXPECT_EQ(first.info->text(), "Connected");
        EXPECT_EQ(first.ColorOf(0), SocialLoginButton::kSignedIn);
        EXPECT_EQ(first.ColorOf(1), SocialLoginButton::kSignedIn) << "both buttons follow";
        EXPECT_EQ(file.store().GetInt("AuthenticateUser"), 1);
    }
    Launch second(file);
    // This launch has a new service whose count starts afresh, so the one request below comes from
    // the stored AuthenticateUser value of 1, not from a call to SignInNow.
    second.t.Frames(2);
    EXPECT_EQ(second.service->signInRequests, 1) << "signed in at start";
    EXPECT_TRUE(second.service->signedIn);
    EXPECT_FALSE(second.invitation->activeSelf());
}

TEST_F(SignIn, SignInWhileSignedInOnlyClearsTheInvitationFlag) {
    Launch l(file);
    l.t.Frames(1);
    l.service->signedIn = true;
    // Put back to 1 after the first frame, so that the 0 checked below can only have been written
    // from SignInNow onwards.
    file.store().SetInt("FirstSignIn", 1);
    l.info->SetText("before");
    int waiting = 0;
    auto c = l.t.world.events().Connect<SignInStateChanged>([&](const SignInStateChanged& e) {
        waiting += e.state == SignInStateChanged::State::SigningIn;
    });
    l.manager->SignInNow();
    l.t.Frames(1);
    EXPECT_EQ(file.store().GetInt("FirstSignIn", 1), 0);
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(l.service->signInRequests, 0);
    EXPECT_EQ(l.info->text(), "before");
}

TEST_F(SignIn, FailureShowsItsScreenWithTheServicesReasonAndKeepsTheWish) {
    file.store().SetInt("AuthenticateUser", 1);
    Launch l(file, false);
    l.service->signInProblem = "The score book cannot be written.";
    engine::LogCapture log;
    l.t.Frames(2);
    EXPECT_EQ(l.failureText->text(), "The score book cannot be written.");
    EXPECT_TRUE(log.Contains("logged in: False"));
    EXPECT_EQ(l.info->text(), "Connecting failed");
    EXPECT_EQ(l.ColorOf(0), SocialLoginButton::kSignedOut);
    EXPECT_EQ(l.ColorOf(1), SocialLoginButton::kSignedOut);
    EXPECT_TRUE(l.failure->activeSelf());
    EXPECT_EQ(file.store().GetInt("AuthenticateUser"), 1) << "tried again next start";
}

TEST_F(SignIn, SignOutTurnsButtonsRedAndTheNextStartStaysSignedOut) {
    file.store().SetInt("AuthenticateUser", 1);
    file.store().SetInt("FirstSignIn", 0);
    {
        Launch l(file);
        l.t.Frames(2);
        ASSERT_TRUE(l.service->signedIn);
        // The same call signs in or out depending on the state. Unlike a sign-in, a sign-out is
        // complete at once, so everything is checked without stepping a frame.
        l.buttons[0]->SignInOrOutOnSocialManager();
        EXPECT_FALSE(l.service->signedIn);
        EXPECT_EQ(l.info->text(), "Disconnected");
        EXPECT_EQ(file.store().GetInt("AuthenticateUser"), 0);
        EXPECT_EQ(l.ColorOf(0), SocialLoginButton::kSignedOut);
        EXPECT_EQ(l.ColorOf(1), SocialLoginButton::kSignedOut);
    }
    Launch next(file);
    next.t.Frames(2);
    EXPECT_EQ(next.service->signInRequests, 0);
    EXPECT_FALSE(next.invitation->activeSelf());
}

// Guards the button that was switched off and on again: it must still follow.
TEST_F(SignIn, ReenabledLoginButtonStillFollowsTheState) {
    Launch l(file);
    l.t.Frames(1);
    l.buttons[0]->SetEnabled(false);
    l.t.Frames(1);
    l.buttons[0]->SetEnabled(true);
    l.manager->SignInNow();
    EXPECT_EQ(l.ColorOf(0), SocialLoginButton::kWaiting);
    l.t.Frames(1);
    EXPECT_EQ(l.ColorOf(0), SocialLoginButton::kSignedIn);
    // Button 1 goes inactive while it still has the signed-in colour, and must keep it through the
    // sign-out that follows.
    l.buttons[1]->gameObject().SetActive(false);
    l.manager->SignOutNow();
    EXPECT_EQ(l.ColorOf(0), SocialLoginButton::kSignedOut);
    EXPECT_EQ(l.ColorOf(1), SocialLoginButton::kSignedIn) << "a disabled button hears nothing";
    // No frame runs before the check, so the button has to pick up the current state while it is
    // being activated.
    l.buttons[1]->gameObject().SetActive(true);
    EXPECT_EQ(l.ColorOf(1), SocialLoginButton::kSignedOut) << "shows the state as it is";
}

TEST_F(SignIn, BoardAndAchievementButtonsOpenScreensOnlyWhenSignedIn) {
    Launch l(file);
    GameObject& boardObject = l.t.world.CreateObject("Board");
    auto& press = boardObject.AddComponent<engine::Button>();
    auto& board = boardObject.AddComponent<LeaderboardsGeneralButton>();
    auto& achievements = l.t.world.CreateObject("Achievements").AddComponent<ShowAchievements>();
    l.t.Frames(2);

    // Each of these two calls makes its own request, although the first is still pending, hence
    // the count of 2.
    press.Click();
    achievements.ShowAchievementsNow();
    EXPECT_EQ(l.service->signInRequests, 2) << "signed out: a sign-in instead";
    l.t.Frames(1);
    EXPECT_TRUE(l.service->screens.empty()) << "not opened after that sign-in";

    press.Click();
    // Set only after the first signed-in click, so the first recorded entry has no id behind its
    // colon and the second has weekly.
    board.leaderboardID = "weekly";
    board.ShowAllLeaderboards();
    achievements.ShowAchievementsNow();
    EXPECT_EQ(l.service->screens, (std::vector<std::string>{"leaderboards:", "leaderboards:weekly", "achievements"}));
}

TEST_F(SignIn, ScoresAreReportedWhileSignedInUnderTheGamesId) {
    test::TestWorld t;
    auto service = std::make_shared<engine::RecordingGameService>();
    t.world.services().gameService = service;
    auto build = [](World& w) {
        // The score manager is created once and its pointer is used again after the second load,
        // so it has to survive the scene change. The social manager is made anew by each load.
        if (!w.Instance<ScoreManager>()) w.CreateObject("Score").AddComponent<ScoreManager>().leaderboardID = "main";
        w.CreateObject("SocialManager").AddComponent<SocialManager>();
    };
    t.world.RegisterScene("Game", build);
    t.world.LoadSceneNow("Game");
    t.Frames(1);
    ScoreManager* scores = t.world.Instance<ScoreManager>();
    const auto check = [scores](int score) {  // the score manager offers the score at every check
        scores->score = score;
        scores->TryToSetNewHighscore();
    };
    check(10);
    EXPECT_TRUE(service->reports.empty()) << "signed out";
    t.world.Instance<SocialManager>()->SignInNow();
    t.Frames(1);
    check(20);
    check(30);
    // The service stays signed in across the load, so 5 is reported without another SignInNow,
    // even though 30 came before it. With 10 left out, the reports are 20, 30 and 5.
    t.world.LoadScene("Game");
    t.Frames(2);
    check(5);
    // An assertion, because the lines below index up to 2 and must not run on a shorter list.
    ASSERT_EQ(service->reports.size(), 3u);
    EXPECT_EQ(service->reports[0].game, service->reports[1].game);
    EXPECT_NE(service->reports[1].game, service->reports[2].game) << "a scene load begins another game";
    EXPECT_EQ(service->reports[2].game, scores->gameId);
    EXPECT_EQ(service->reports[2].score, 5);
    EXPECT_EQ(service->reports[2].board, "main");
}

} // namespace
} // namespace bulwark
