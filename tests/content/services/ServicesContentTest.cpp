// The player services as the scenes build them: panels, buttons and where they lead.
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/ui/MenuLayout.h"
#include "content/Scenes.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "game/ScoreManager.h"
#include "services/LeaderboardScreen.h"
#include "services/NativeShareScript.h"
#include "tests/Contrast.h"
#include "tests/PlayerFile.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark {
namespace {

using engine::RectF;

// Scene rects are measured against a 1080 by 1920 screen with one unit of slack on each side, so a
// card at x = 0 with width 1080 passes and one that starts at x = 1080 fails. A name that is not
// found, or an object without a RectTransform, counts as off screen, so a false result does not
// prove that the object exists.
bool OnScreen(engine::World& world, const char* name) {
    engine::GameObject* o = world.Find(name);
    auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return false;
    const RectF r = rect->ScreenRect();
    return r.x >= -1 && r.y >= -1 && r.x + r.w <= 1081 && r.y + r.h <= 1921;
}

// A fixture for tests of the loaded main menu: the recording opener stands where links would be
// opened, and the tests read the addresses back from it.
struct MenuWithServices : ::testing::Test {
    test::TestWorld t;
    std::shared_ptr<engine::RecordingUrlOpener> opener = std::make_shared<engine::RecordingUrlOpener>();
    engine::PreferenceStore& Prefs() { return t.world.prefs(); }
    // The opener and the UI system have to be in the world before the scene loads. A test that
    // needs other preferences writes them before it calls Start, so the menu is built with them in
    // place.
    void Start() {
        t.world.services().urlOpener = opener;
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        Prefs().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
        ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
    }
};

TEST_F(MenuWithServices, RatePromptFliesInFromTheRightAndItsButtonsAnswer) {
    // Written ahead of Start, so the menu loads with the counter already at 14.
    Prefs().SetInt("AppRateCounter", 14);
    Start();
    // Two looks at the same flight: at 0.3 s the card is still outside the screen, and by 1.8 s it
    // has arrived and can be tapped.
    t.RunFor(0.3f);
    EXPECT_FALSE(OnScreen(t.world, "RateCard"));
    t.RunFor(1.5f);
    ASSERT_TRUE(OnScreen(t.world, "RateCard"));

    ASSERT_TRUE(t.TapWidget("RateNowButton"));
    t.RunFor(1.5f);
    EXPECT_FALSE(OnScreen(t.world, "RateCard"));
    EXPECT_EQ(Prefs().GetInt("AppWasRated"), 1);
    EXPECT_EQ(Prefs().GetInt("AppAlreadyRated"), 1);
    // Comparing the whole list proves that one address was opened, and no second one.
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.example.bulwark"});
}

TEST(MenuServices, RateButtonWaitsForTheTenthStart) {
    test::PlayerFile file;
    // The counter is written once, at 8, and not touched again by the test. The two loads of the
    // menu have to bring it to 9 and then 10 through the shared player file.
    file.store().SetInt("AppButtonDelayedCounter", 8);
    file.store().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
    auto opener = std::make_shared<engine::RecordingUrlOpener>();
    // A fresh world for each pass stands for a restart of the game; the player file and the opener
    // outlive it and carry over what must persist.
    for (int start = 9; start <= 10; ++start) {
        test::TestWorld t;
        file.OpenIn(t.world);
        t.world.services().urlOpener = opener;
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        ASSERT_TRUE(t.world.LoadSceneNow(content::kMainMenuScene));
        t.Frames(2);
        // The buttons shown stand evenly in the row, centred on it: no hole where the
        // rate button will come.
        std::vector<float> centres;
        // The names are listed from left to right, because the spacing check below expects each
        // centre to lie one positive step after the one before. A hidden rate button is skipped,
        // so the share button must then follow the achievements button directly.
        for (const char* name : {"LoginButton", "LeaderboardButton", "AchievementsButton", "RateButton", "ShareButton"})
            if (engine::GameObject* o = t.world.Find(name); o && o->activeInHierarchy()) {
                const RectF r = o->GetComponent<engine::RectTransform>()->ScreenRect();
                centres.push_back(r.x + r.w / 2);
            }
        ASSERT_EQ(centres.size(), start == 10 ? 5u : 4u) << "start " << start;
        for (std::size_t i = 1; i < centres.size(); ++i)
            EXPECT_NEAR(centres[i] - centres[i - 1], content::menu_layout::kServiceSlotStep, 0.5f) << "start " << start;
        // With step s, five buttons have centres from 540 - 2s to 540 + 2s and four from 540 -
        // 1.5s to 540 + 1.5s. Both average to 540, the middle of a 1080 wide screen, so the row
        // has to shift when the fifth button joins.
        EXPECT_NEAR((centres.front() + centres.back()) / 2, 540, 0.5f) << "start " << start;
        EXPECT_EQ(t.TapWidget("RateButton"), start == 10) << "start " << start;
    }
    // The tap on the ninth start must have opened nothing, which leaves the single address from
    // the tenth.
    EXPECT_EQ(opener->opened.size(), 1u);
}

// What a share says first: the score played or the best there is, never a new score
// that was not made.
TEST(ShareTexts, SayOnlyWhatWasPlayed) {
    struct Case {
        const char* scene;
        int storedBest;
        int score;  // of the game that ends
        const char* expected;
    };
    // The game rows cover a score below the stored best, one above it, and 0 against 0, where
    // equalling the best does not count as a new one.
    const Case cases[] = {
        {content::kMainMenuScene, 0, 0, "Hi! Can you hold the centre? Play Bulwark with me.\n"},
        {content::kMainMenuScene, 12040, 0, "Hi! My best in Bulwark is 12040. Can you beat it?\n"},
        {content::kGameScene, 500, 340, "Hi! I just scored 340 in Bulwark.\n"},
        {content::kGameScene, 500, 900, "Hi! A new best in Bulwark: 900!\n"},
        {content::kGameScene, 0, 0, "Hi! I just scored 0 in Bulwark.\n"},
    };
    for (const Case& c : cases) {
        test::TestWorld t;
        t.world.AddSystem<engine::UISystem>();
        content::RegisterScenes(t.world);
        t.world.prefs().SetInt("FirstSignIn", 0);
        t.world.prefs().SetInt(ScoreManager::kHighscoreKey, c.storedBest);
        ASSERT_TRUE(t.world.LoadSceneNow(c.scene));
        t.Frames(2);
        // Wrapping the name in a string_view makes this a comparison of characters, not of
        // pointers.
        const bool menu = std::string_view(c.scene) == content::kMainMenuScene;
        engine::GameObject* button = t.world.Find(menu ? "ShareButton" : "ScoreShareButton");
        ASSERT_NE(button, nullptr) << c.scene;
        ScoreManager* scores = t.world.Instance<ScoreManager>();
        ASSERT_NE(scores, nullptr);
        // The score is set after the scene has loaded, so the message has to take it when
        // MessageNow is called and not when the button is built.
        scores->score = c.score;
        const std::string text = button->GetComponent<NativeShareScript>()->MessageNow();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; whatever follows the first line is left open.
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.scene << " " << c.storedBest << "/" << c.score << ": " << text;
        EXPECT_EQ(text.find("new score"), std::string::npos) << text;
    }
}

// Readable rows: text against its row at WCAG AA contrast for body text, the player's
// best and the scores waiting for their check too, and columns apart from each other and clear
// of the rows' rounded ends.
TEST_F(MenuWithServices, EveryLeaderboardRowReadsAtTextContrastWithItsColumnsApart) {
    Start();
    auto* screen = t.world.FindObjectOfType<LeaderboardScreen>(true);
    ASSERT_NE(screen, nullptr);
    // One entry for each look a row can take here: plain, the player's best, and a pending score,
    // which has rank 0 and a word in place of its date.
    std::vector<LeaderboardScreen::Entry> entries(3);
    entries[0] = {1, "Someone", 900, "2026-12-24"};
    entries[1] = {2, "Player", 800, "2026-12-23"};
    entries[1].playersBest = true;
    entries[2] = {0, "Player", 700, "waiting"};
    entries[2].pending = true;
    screen->Show("LEADERBOARD", entries);
    const auto* card = t.world.Find("LeaderboardCard")->GetComponent<engine::UIImage>();
    ASSERT_EQ(card->color.a, 1.0f) << "the card is opaque: the rows are seen against it alone";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LeaderboardScreen::Row& row = screen->rows[i];
        // The row's own colour may be translucent, so it is blended over the card first; the ratio
        // is then taken against the colour the player sees.
        const engine::Color background = test::Over(row.background->color, card->color);
        for (const engine::UIText* text : {row.rank.Get(), row.name.Get(), row.score.Get(), row.date.Get()}) {
            // Opaque text needs no blending of its own, so its plain colour can go straight into
            // the ratio.
            EXPECT_EQ(text->color.a, 1.0f);
            EXPECT_GE(test::ContrastRatio(text->color, background), 4.5f)
                << "row " << i + 1 << " (" << text->text() << ")";
        }
    }
    // Generic, so that it takes the reference types of both the image and the texts; that makes
    // the call type-dependent, hence the template keyword.
    const auto box = [](const auto& ref) { return ref->template GetComponent<engine::RectTransform>()->ScreenRect(); };
    const LeaderboardScreen::Row& row = screen->rows[0];
    const RectF bar = box(row.background);
    const RectF columns[] = {box(row.rank), box(row.name), box(row.score), box(row.date)};
    // The margin grows with the row: a bar 80 units high asks for at least 20 units at either end.
    EXPECT_GE(columns[0].x - bar.x, bar.h / 4) << "the rank stays clear of the rounded end";
    EXPECT_GE(bar.x + bar.w - (columns[3].x + columns[3].w), bar.h / 4) << "the date stays clear of the rounded end";
    // Starts at the second column, as each is measured from the right edge of its left neighbour:
    // a rank that ends at x = 200 lets the name begin at 220 or later.
    for (std::size_t i = 1; i < std::size(columns); ++i)
        EXPECT_GE(columns[i].x - (columns[i - 1].x + columns[i - 1].w), 20.0f) << "gap before column " << i;
}

} // namespace
} // namespace bulwark
