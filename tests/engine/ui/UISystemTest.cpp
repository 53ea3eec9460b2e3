/*
 * Checks how the UI finds the widgets under the pointer, turns presses and releases into button
 * clicks, and tells the game when the pointer belongs to the UI. Input is fed one frame at a time
 * through the fixture's Press, MoveTo, Release and Tap, and each of them runs a whole world frame.
 * Where a press began decides both whether a button is clicked and whether the pointer stays
 * consumed while it is held.
 */
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "tests/engine/ui/UIFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bulwark::engine;

namespace {

// Reads what the game's aiming code reads, from Update.
struct OverUIProbe : Component {
    // One entry a frame, in order, so a test can tell the answer in the press frame from that in
    // the release frame.
    std::vector<bool> seen;
    void Update() override {
        UISystem* ui = world().GetSystem<UISystem>();
        // Without a UI system the pointer counts as free.
        seen.push_back(ui && ui->IsPointerOverUI(input().PointerPosition()));
    }
};

class UISystemTest : public bulwark::test::UIFixture {
protected:
    Button& MakeButton(const std::string& name, Vec2 centre, Vec2 size = {300, 120}, GameObject* parent = nullptr) {
        RectTransform& rt = Widget(name, parent, centre, size);
        rt.gameObject().AddComponent<UIImage>();
        Button& b = rt.gameObject().AddComponent<Button>();
        // Records the widget's name at each click, before any handler the test adds later, so a
        // click is noted even if that handler hides the button.
        b.onClick.Add([this, &rt] { clicks.push_back(rt.gameObject().name()); });
        return b;
    }
    std::vector<std::string> clicks;
    // Reused between raycasts without being cleared, which works because RaycastAll replaces the
    // earlier results.
    std::vector<GameObject*> hits;
};

TEST_F(UISystemTest, RaycastAllListsWidgetsUnderThePointTopmostFirst) {
    ui.SetScreenSize({540, 960});
    RectTransform& panel = Widget("panel", nullptr, {0, 0}, {800, 800});
    panel.gameObject().AddComponent<UIImage>();
    RectTransform& icon = Widget("icon", &panel.gameObject(), {0, 0}, {200, 200});
    icon.gameObject().AddComponent<UIImage>();
    RectTransform& label = Widget("label", &panel.gameObject(), {0, 0}, {100, 100});
    label.gameObject().AddComponent<UIText>().raycastTarget = false;
    GameObject& overlay = MakeCanvas("overlay", 10);
    RectTransform& popup = Widget("popup", &overlay, {0, 0}, {100, 100});
    popup.gameObject().AddComponent<UIImage>();

    ui.RaycastAll(Centre(icon), hits);
    EXPECT_EQ(hits, (std::vector<GameObject*>{&popup.gameObject(), &icon.gameObject(), &panel.gameObject()}))
        << "higher canvas first, then children over parents; a text that is no raycast target is skipped";

    // At half scale 80 pixels are 160 units: past the icon's half width of 100, but inside the
    // panel's 400.
    const Vec2 beside = Centre(icon) + Vec2(80, 0);  // 160 canvas units right: on the panel only
    ui.RaycastAll(beside, hits);
    EXPECT_EQ(hits, (std::vector<GameObject*>{&panel.gameObject()}));
    ui.RaycastAll(Px({20, 20}), hits);
    EXPECT_TRUE(hits.empty());

    overlay.SetActive(false);
    // With the overlay off and the icon no longer a target, the panel is left alone; a newly added
    // group does not block it until its flag is cleared.
    icon.gameObject().GetComponent<UIImage>()->raycastTarget = false;
    panel.gameObject().AddComponent<CanvasGroup>();
    ui.RaycastAll(Centre(icon), hits);
    EXPECT_EQ(hits, (std::vector<GameObject*>{&panel.gameObject()}));
    panel.gameObject().GetComponent<CanvasGroup>()->blocksRaycasts = false;
    ui.RaycastAll(Centre(icon), hits);
    EXPECT_TRUE(hits.empty()) << "a group that does not block raycasts hides its whole subtree";
}

TEST_F(UISystemTest, PointerIsOverUIOnlyAboveAWidgetOnTheUILayer) {
    RectTransform& w = Widget("w", nullptr, {0, 0}, {200, 200});
    w.gameObject().AddComponent<UIImage>();
    EXPECT_TRUE(ui.IsPointerOverUI(Centre(w)));
    EXPECT_FALSE(ui.IsPointerOverUI(Centre(w) + Vec2(150, 0)));
    // The raycast lists widgets of any layer, while the pointer test counts only those on the UI
    // layer, so the two answers part here.
    w.gameObject().SetLayer(0);
    ui.RaycastAll(Centre(w), hits);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_FALSE(ui.IsPointerOverUI(Centre(w))) << "hit, but not on the UI layer";
}

// The click hides the button before the probe's Update runs, so a fresh look under the pointer
// would find nothing there. The frame must still count as over the UI, or the game would take the
// release as its own.
TEST_F(UISystemTest, ButtonThatHidesItselfOnClickStillCountsAsOverUIForThatFrame) {
    Button& b = MakeButton("close", {0, 0});
    b.onClick.Add([&b] { b.gameObject().SetActive(false); });
    auto& probe = t.world.CreateObject("cannon").AddComponent<OverUIProbe>();
    const Vec2 p = Centre(*b.GetComponent<RectTransform>());

    Press(p);
    Release(p);
    EXPECT_EQ(clicks, std::vector<std::string>{"close"});
    EXPECT_FALSE(b.gameObject().activeSelf());
    EXPECT_TRUE(ui.PointerConsumed());
    // The hold on the pointer ends with the release frame; the next frame looks under the pointer
    // afresh and finds nothing, as the button is hidden.
    MoveTo(p);
    EXPECT_FALSE(ui.PointerConsumed());
    EXPECT_EQ(probe.seen, (std::vector<bool>{true, true, false}))
        << "press frame, release frame (button already hidden), then the next frame";

    // The same within a single-frame tap.
    b.gameObject().SetActive(true);
    probe.seen.clear();
    // Press and release share a frame here, so the probe adds a single entry for the tap.
    Tap(p);
    MoveTo(p);
    EXPECT_EQ(probe.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(UISystemTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    Button& a = MakeButton("a", {0, 300});
    MakeButton("b", {0, -300});
    // Canvas points: the centre is (540, 960), so the buttons 300 above and below it are at y 1260
    // and 660.
    const Vec2 onA = Px({540, 1260}), onB = Px({540, 660}), off = Px({100, 100});
    struct Case {
        const char* what;
        std::vector<Vec2> path;  // press at the first point, move through the rest, release at the last
        std::vector<std::string> clicks;
    };
    const Case cases[] = {
        {"tap in place", {onA, onA}, {"a"}},
        {"release beside", {onA, off}, {}},
        {"release on another button", {onA, onB}, {}},
        {"press beside, release on it", {off, onA}, {}},
        {"leave and come back", {onA, off, onA}, {"a"}},
    };
    for (const Case& c : cases) {
        clicks.clear();
        Press(c.path.front());
        // Only a press that begins on the button marks it as pressed.
        EXPECT_EQ(a.IsPressed(), c.path.front() == onA) << c.what;
        // Visits just the points between first and last, so a two-point path has no move frame.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) MoveTo(c.path[i]);
        Release(c.path.back());
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_FALSE(a.IsPressed()) << c.what;
    }
}

// Ownership is settled at the press: one that starts on a widget stays with the UI even after
// being dragged off it, and one that starts on the field stays with the game while it is held,
// even over a button.
TEST_F(UISystemTest, HeldPressOnAWidgetKeepsThePointerConsumedUntilAfterTheRelease) {
    Button& b = MakeButton("b", {0, 0});
    const Vec2 p = Centre(*b.GetComponent<RectTransform>());
    const Vec2 field = Px({100, 100});
    Press(p);
    EXPECT_TRUE(ui.PointerConsumed());
    MoveTo(field);  // dragged off the button onto the game field, still held
    EXPECT_TRUE(ui.PointerConsumed());
    EXPECT_TRUE(ui.IsPointerOverUI(field));
    Release(field);
    EXPECT_TRUE(ui.PointerConsumed()) << "the release ends a press that began on the UI";
    MoveTo(field);
    EXPECT_FALSE(ui.IsPointerOverUI(field));

    Press(field);  // a press on the field belongs to the game
    EXPECT_FALSE(ui.PointerConsumed());
    MoveTo(p);
    EXPECT_FALSE(ui.PointerConsumed());
    Release(p);
    EXPECT_TRUE(ui.PointerConsumed()) << "released over a widget";
    // Neither drag is a click: the first ended off the button and the second began off it.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UISystemTest, PressedAndDisabledButtonsTintTheirGraphic) {
    Button& b = MakeButton("b", {0, 0});
    UIImage& image = *b.GetComponent<UIImage>();
    image.color = Color(1, 0.5f, 0, 1);
    const Vec2 p = Centre(*b.GetComponent<RectTransform>());
    Press(p);
    // The tint is kept apart from the image's colour and multiplied in when drawing, so a release
    // only has to set it back to white.
    EXPECT_EQ(image.stateTint(), b.pressedTint);
    EXPECT_LT(image.DrawColor(1).r, 1.0f) << "darker while held";
    EXPECT_EQ(image.color, Color(1, 0.5f, 0, 1)) << "the colour itself is left alone";
    Release(p);
    EXPECT_EQ(image.stateTint(), Color(1, 1, 1, 1));
    EXPECT_EQ(clicks, std::vector<std::string>{"b"});
    clicks.clear();

    b.SetInteractable(false);
    // The tint changes at once, without waiting for a frame.
    EXPECT_EQ(image.stateTint(), b.disabledTint);
    Tap(p);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(ui.PointerConsumed()) << "a disabled button still stops the pointer";
    // Enabled again first, so that the missing click below can only be due to the group.
    b.SetInteractable(true);
    b.GetComponent<RectTransform>()->gameObject().AddComponent<CanvasGroup>().interactable = false;
    Tap(p);
    EXPECT_TRUE(clicks.empty()) << "a non-interactable group disables the buttons below";
}

} // namespace
