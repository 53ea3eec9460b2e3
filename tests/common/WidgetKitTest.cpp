/*
 * Taps a button through different covers made by WidgetKit and counts the clicks that arrive. Each
 * case builds a cover on its own canvas, taps the button's centre, then removes the cover.
 */
#include "common/WidgetKit.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "tests/engine/ui/UIFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace bulwark;

class WidgetKitTest : public bulwark::test::UIFixture {};

// Captions and pictures lie over buttons everywhere (house ads, the menu's cards):
// they must never take the tap; a fill is what keeps taps off what lies under a panel.
TEST_F(WidgetKitTest, OnlyAFillOverAButtonTakesItsTap) {
    int clicks = 0;
    engine::Button& button = kit::AddButton(t.world, "Press", *canvasObject, "PRESS", {0, 0}, {400, 200},
                                            {0, 0, 1, 1}, {1, 1, 1, 1}, 48);
    button.onClick.Add([&clicks] { ++clicks; });
    const Vec2 centre = Centre(*button.GetComponent<engine::RectTransform>());
    const auto picture = std::make_shared<const engine::Image>(4, 4);
    struct Case {
        const char* over;
        bool reachesTheButton;
    };
    // With "nothing" the covering canvas is still there but empty, which shows that a canvas alone
    // doesn't stop a tap.
    const Case cases[] = {{"nothing", true}, {"text", true}, {"picture", true}, {"fill", false}};
    for (const Case& c : cases) {
        engine::GameObject& cover = kit::AddCanvas(t.world, "Cover", 1);
        const std::string over = c.over;
        // At 600 by 300 the covers are larger than the 400 by 200 button, so its centre lies under
        // them.
        if (over == "text") kit::AddText(t.world, "Text", cover, "OVER", {0, 0}, {600, 300}, 60, {1, 1, 1, 1});
        if (over == "picture") kit::AddPicture(t.world, "Picture", cover, {0, 0}, {600, 300}, picture);
        if (over == "fill") kit::AddFill(t.world, "Fill", cover, {0, 0}, {600, 300}, {0, 0, 0, 0.5f}, 20);
        clicks = 0;
        Tap(centre);
        EXPECT_EQ(clicks, c.reachesTheButton ? 1 : 0) << "under " << c.over;
        // Without this, covers from earlier cases would pile up and a later result could be
        // theirs.
        t.world.Destroy(cover);
        Frame();
    }
}
