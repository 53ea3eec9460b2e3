// The item view: cross-fade placements, the store link and its three events.
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIText.h"
#include "promotion/CrossPromotionItem.h"
#include "tests/promotion/PromotionFixture.h"

#include <gtest/gtest.h>

using namespace bulwark;
using engine::RawImage;
using test::PromotionWorld;

namespace {

// An item with a chosen number of portrait frame pairs, front and behind, and one landscape pair,
// already filled with content. Nothing has run when the constructor returns: a test has to step
// frames before it looks at what is shown.
struct ItemView : PromotionWorld {
    CrossPromotionItem* item = nullptr;
    // Also the key for Shows, which recognises a screenshot by the address of its image, so these
    // pointers must stay the ones handed to the item.
    std::vector<PromotionTexture> shots;  // shots[i] is screenshot i
    engine::Button* button = nullptr;

    ItemView(int portraitFrames, int portraitShots, int landscapeShots = 1) {
        engine::GameObject& o = world.CreateObject("Item");
        item = &o.AddComponent<CrossPromotionItem>();
        button = &o.AddComponent<engine::Button>();
        item->crossPromotionButton = button;
        for (int i = 0; i < portraitFrames; ++i) {
            item->screenshotPortrait_Image.push_back(&world.CreateObject("front", &o).AddComponent<RawImage>());
            item->screenshotPortrait_ImageBehind.push_back(&world.CreateObject("behind", &o).AddComponent<RawImage>());
        }
        item->screenshotLandscape_Image.push_back(&world.CreateObject("lf", &o).AddComponent<RawImage>());
        item->screenshotLandscape_ImageBehind.push_back(&world.CreateObject("lb", &o).AddComponent<RawImage>());
        for (int i = 0; i < portraitShots; ++i) shots.push_back(std::make_shared<const engine::Image>(i + 1, 1));
        // The smaller of the two counts keeps the range inside shots: with no portrait shots the
        // landscape list is empty as well.
        std::vector<PromotionTexture> landscape(shots.begin(), shots.begin() + std::min(landscapeShots, portraitShots));
        item->SetContent("com.other.app", "S1", "Other App", nullptr, shots, landscape);
    }
    // Which screenshot a frame shows (-1: none).
    int Shows(const RawImage* frame) const {
        for (std::size_t i = 0; i < shots.size(); ++i)
            if (frame->texture() == shots[i].get()) return static_cast<int>(i);
        return -1;
    }
    // Steps one frame at a time until the item has counted that many switches, and runs no frame
    // if it already has. The limit of 1000 frames makes a fade that never comes fail in the checks
    // that follow instead of hanging the test.
    void UntilSwitch(int count) {
        for (int i = 0; i < 1000 && item->fadeCount() < count; ++i) Frames(1);
    }
};

} // namespace

TEST(CrossPromotionItem, ThreeScreenshotsInTwoFramesGoRoundInTurn) {
    ItemView v(2, 3);
    auto& front = v.item->screenshotPortrait_Image;
    auto& behind = v.item->screenshotPortrait_ImageBehind;
    v.Frames(1);
    EXPECT_EQ(v.Shows(front[0].Get()), 0);
    EXPECT_EQ(v.Shows(front[1].Get()), 1);
    EXPECT_FLOAT_EQ(front[0]->color.a, 1.0f) << "opaque from the start";
    v.UntilSwitch(1);
    // The screenshots are dealt out in one running order modulo 3, two for each switch: 0 and 1 at
    // the start, then 2 and 0, then 1 and 2, then 0 and 1 again. Odd switches deal to the frames
    // behind and even ones to the front.
    EXPECT_EQ(v.Shows(behind[0].Get()), 2) << "an odd switch fills the frames behind";
    EXPECT_EQ(v.Shows(behind[1].Get()), 0);
    EXPECT_FALSE(v.item->isFadingIn());
    v.UntilSwitch(2);
    EXPECT_EQ(v.Shows(front[0].Get()), 1);
    EXPECT_EQ(v.Shows(front[1].Get()), 2);
    v.UntilSwitch(3);
    EXPECT_EQ(v.Shows(behind[0].Get()), 0);
    EXPECT_EQ(v.Shows(behind[1].Get()), 1);
}

TEST(CrossPromotionItem, FrontFramesFadeOutThenInOverAboutPointEightSeconds) {
    ItemView v(1, 2);
    RawImage* front = v.item->screenshotPortrait_Image[0].Get();
    v.UntilSwitch(1);
    // Half of the 0.8 second fade should leave the alpha near 0.5; the wide range allows for whole
    // frame steps. The next 0.5 seconds bring the total to 0.9, past the end of the fade.
    v.RunFor(0.4f);
    EXPECT_GT(front->color.a, 0.3f);
    EXPECT_LT(front->color.a, 0.7f);
    v.RunFor(0.5f);
    EXPECT_FLOAT_EQ(front->color.a, 0.0f);
    EXPECT_FLOAT_EQ(v.item->screenshotPortrait_ImageBehind[0]->color.a, 1.0f) << "the frames behind never fade";
}

TEST(CrossPromotionItem, AnAppWithoutPortraitsDisablesEveryPortraitFrame) {
    ItemView v(2, 2);
    v.Frames(1);
    // The first content had portraits, so this also proves that frames already showing a picture
    // are switched off when the new content has none.
    v.item->SetContent("com.other.two", "S2", "Two", nullptr, {}, v.shots);
    v.UntilSwitch(1);
    for (auto& f : v.item->screenshotPortrait_Image) EXPECT_FALSE(f->enabled());
    for (auto& f : v.item->screenshotPortrait_ImageBehind) EXPECT_FALSE(f->enabled());
    EXPECT_TRUE(v.item->screenshotLandscape_ImageBehind[0]->enabled()) << "the landscape frames go on";
}

TEST(CrossPromotionItem, TapsOpenTheStorePageAndTheFirstResumeReportsTheReturn) {
    ItemView v(1, 1);
    v.Frames(1);
    v.world.SetApplicationPaused(true);
    v.world.SetApplicationPaused(false);
    EXPECT_EQ(v.Events("CrossPromotionReenteredAfterStore"), 0) << "a resume without a tap sends nothing";

    // Both taps come before the first pause, so two links are opened but only one return is
    // pending. The first resume uses it up and the second has nothing left to report.
    v.button->Click();
    v.button->Click();
    v.world.SetApplicationPaused(true);
    v.world.SetApplicationPaused(false);
    v.world.SetApplicationPaused(true);
    v.world.SetApplicationPaused(false);
    EXPECT_EQ(v.Events("CrossPromotionStoreLinkOpened"), 2);
    EXPECT_EQ(v.Events("CrossPromotionReenteredAfterStore"), 1);
    ASSERT_EQ(v.opener->opened.size(), 2u);
    EXPECT_EQ(v.opener->opened[0], "https://play.google.com/store/apps/details?id=com.other.app");

    // This tap makes a return pending again; the new content set before the pause has to clear it,
    // which is why the count stays at 1.
    v.button->Click();
    v.item->SetContent("com.other.next", "S", "Next", nullptr, {}, {});
    v.world.SetApplicationPaused(true);
    v.world.SetApplicationPaused(false);
    EXPECT_EQ(v.Events("CrossPromotionReenteredAfterStore"), 1) << "new content cancels the return event";

    // The latest event carries the title "Next", so it was sent for the new content and not by the
    // tap before it, which belonged to "Other App".
    const engine::AnalyticsEvent& e = v.analytics->events().back();
    ASSERT_EQ(e.params.size(), 2u);
    EXPECT_EQ(e.params[0].name, "GameTitle");
    EXPECT_EQ(std::get<std::string>(e.params[0].value), "Next");
    EXPECT_EQ(e.params[1].name, "MassAppPromotion");
    EXPECT_TRUE(std::get<bool>(e.params[1].value));
}

TEST(CrossPromotionItem, AFeedIdentifierCannotLeaveTheStorePage) {
    ItemView v(1, 1);
    v.Frames(1);
    v.item->SetContent("x&y=1 #/../ javascript:alert(1)", "S", "Evil", nullptr, {}, {});
    v.item->OpenStoreLink();
    ASSERT_EQ(v.opener->opened.size(), 1u);
    const std::string& url = v.opener->opened[0];
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(url.rfind("https://play.google.com/store/apps/details?id=", 0), 0u);
    // An ampersand would start another parameter, a # would start a fragment and a blank would
    // break the address, so none of them may appear unescaped. The search starts inside the fixed
    // prefix, which holds none of the three.
    EXPECT_EQ(url.find_first_of("& #", 20), std::string::npos) << url;
}
