/*
 * Checks the scroll view and the text input field by feeding them simulated pointer, wheel and
 * keyboard input. Each fixture builds a small widget tree, and its listeners record clicks, value
 * changes and finished edits, which the tests then compare with the expected results. Input is
 * delivered frame by frame, so the order of presses, moves and releases is part of each scenario.
 * Pointer positions count y downwards while canvas positions count it upwards, so a negative
 * pointer move drags content up the screen.
 */
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "tests/engine/ui/UIFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bulwark::engine;

namespace {

// The content is 2000 tall in a viewport of 800, which leaves 1200 of travel. The scroll offsets
// expected in these tests follow from that figure, so changing either height means recalculating
// them.
class ScrollViewTest : public bulwark::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // Viewport (240, 560, 600, 800); content 2000 tall hanging from its top edge.
        RectTransform& vp = Widget("viewport", nullptr, {0, 0}, {600, 800});
        vp.gameObject().AddComponent<UIImage>();
        scroll = &vp.gameObject().AddComponent<ScrollView>();
        content = &RectTransform::Create(t.world, "content", &vp.gameObject());
        // Anchored to the viewport's top edge with the pivot at its own top, the content rests at
        // anchored y 0, and y grows as it scrolls up. The zero width delta below makes it exactly
        // as wide as the viewport, so there is no sideways travel.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 2000});
        scroll->SetContent(content);
        scroll->onValueChanged.Add([this](Vec2 p) { changes.push_back(p); });
        // An item near the content's top, and one 1060 below it (canvas y 300 at rest:
        // on screen, but below the viewport).
        item = &Widget("item", &content->gameObject(), {0, -100}, {400, 100});
        item->SetAnchors({0.5f, 1}, {0.5f, 1});
        item->gameObject().AddComponent<UIImage>();
        itemButton = &item->gameObject().AddComponent<Button>();
        itemButton->onClick.Add([this] { ++clicks; });
        low = &Widget("low", &content->gameObject(), {0, -1060}, {400, 100});
        low->SetAnchors({0.5f, 1}, {0.5f, 1});
        low->gameObject().AddComponent<UIImage>();
    }
    ScrollView* scroll = nullptr;
    RectTransform* content = nullptr;
    RectTransform* item = nullptr;
    RectTransform* low = nullptr;
    Button* itemButton = nullptr;
    int clicks = 0;
    std::vector<Vec2> changes;
};

TEST_F(ScrollViewTest, NormalizedPositionReadsAndMovesTheContent) {
    EXPECT_EQ(scroll->normalizedPosition(), Vec2(0, 1)) << "at the top; the non-scrolling axis reads 0";
    struct Case {
        float set, read, anchoredY;
    };
    // The offset is (1 - position) * 1200, so 0.25 gives 0.75 * 1200 = 900. Positions outside 0 to
    // 1 are clamped: 5 reads back as 1 and -1 as 0.
    const Case cases[] = {{0, 0, 1200}, {0.25f, 0.25f, 900}, {1, 1, 0}, {5, 1, 0}, {-1, 0, 1200}};
    for (const Case& c : cases) {
        scroll->SetNormalizedPosition({0.7f, c.set});
        EXPECT_NEAR(scroll->normalizedPosition().y, c.read, 1e-4) << c.set;
        EXPECT_NEAR(content->anchoredPosition().y, c.anchoredY, 1e-2) << c.set;
        EXPECT_EQ(content->anchoredPosition().x, 0) << "nothing to scroll sideways";
    }
    EXPECT_FALSE(changes.empty());
}

TEST_F(ScrollViewTest, DraggingScrollsClampedAndTakesThePressFromTheButton) {
    const Vec2 start = Centre(*item);
    Press(start);
    MoveTo(start + Vec2(0, -150));
    MoveTo(start + Vec2(40, -300));  // up the screen: the content follows; sideways is off
    EXPECT_NEAR(content->anchoredPosition().y, 300, 1e-2);
    EXPECT_EQ(content->anchoredPosition().x, 0);
    // The drag of 300 used up a quarter of the 1200 travel: 1 - 300 / 1200 = 0.75.
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.75f, 1e-4);
    EXPECT_FALSE(itemButton->IsPressed()) << "the drag took the press over";
    MoveTo(start + Vec2(0, -5000));
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-4) << "clamped at the bottom end";
    Release(start + Vec2(0, -5000));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(changes.empty());

    // A small wobble under the drag threshold is still a tap.
    scroll->SetNormalizedPosition({0, 1});
    Press(Centre(*item));
    MoveTo(Centre(*item) + Vec2(4, 5));
    Release(Centre(*item) + Vec2(4, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scroll->normalizedPosition().y, 1);
}

TEST_F(ScrollViewTest, WheelScrollsTheViewUnderThePointerOnly) {
    // This point lies on the item's button, a child of the content, so the wheel has to reach the
    // scroll view from a widget inside it.
    const Vec2 over = Centre(*item);
    struct Step {
        Vec2 at, notches;
        float anchoredY;
    } steps[] = {
        {over, {0, 1}, 0},            // toward the top: already there
        {over, {0, -1}, 120},         // toward the user: the content moves up
        {over, {0, -2.5f}, 420},      // fine-grained wheels give fractions
        {{10, 10}, {0, -1}, 420},     // beside the view: nothing
        {over, {0, -100}, 1200},      // clamped at the bottom end
    };
    for (const Step& step : steps) {
        Frame([&](bulwark::engine::Input& in) {
            in.SetPointerPosition(step.at);
            in.AddWheel(step.notches);
        });
        EXPECT_NEAR(content->anchoredPosition().y, step.anchoredY, 1e-2) << step.notches.y;
    }
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScrollViewTest, AFlickGlidesOnSlowingDownAndAPressStopsIt) {
    const Vec2 start = Centre(*item);
    Press(start);
    // One move per frame gives the drag a steady speed of 20 px a frame, which the glide after the
    // release starts from.
    for (int i = 1; i <= 4; ++i) MoveTo(start + Vec2(0, -20.0f * i));  // 20 px a frame
    Release(start + Vec2(0, -80));
    const float released = content->anchoredPosition().y;
    std::vector<float> steps;
    float last = released;
    for (int i = 0; i < 10; ++i) {
        Frame();
        steps.push_back(content->anchoredPosition().y - last);
        last = content->anchoredPosition().y;
    }
    EXPECT_GT(steps.front(), 5.0f) << "it glides on";
    // The strict comparison needs the glide to keep moving for all ten frames. It would fail if
    // the content reached the end of its travel, where two steps in a row would both be 0.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]) << "slowing down, frame " << i;
    // The item has moved away with the content by now, so the press aims at the viewport's own
    // centre, which stays in place.
    const Vec2 middle = Centre(*scroll->GetComponent<RectTransform>());
    Press(middle);
    const float stopped = content->anchoredPosition().y;
    Release(middle);
    Frame();
    EXPECT_EQ(content->anchoredPosition().y, stopped) << "a press stops it";

    // Held still before letting go: no glide.
    scroll->SetNormalizedPosition({0, 1});
    Press(start);
    MoveTo(start + Vec2(0, -60));
    // Ten frames without movement let the drag's speed die away before the release. The content
    // has still been dragged, so only the glide should be absent.
    for (int i = 0; i < 10; ++i) MoveTo(start + Vec2(0, -60));
    Release(start + Vec2(0, -60));
    const float held = content->anchoredPosition().y;
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, held, 1.0f);
}

TEST_F(ScrollViewTest, ContentOutsideTheViewportIsNotHit) {
    std::vector<GameObject*> hits;
    const Vec2 lowCentre = Centre(*low);
    // Pointer y is 1920 minus canvas y. The viewport ends at canvas y 560, so this item, centred
    // on 300, is on the screen but entirely clipped away.
    EXPECT_NEAR(lowCentre.y, 1920 - 300, 1e-3) << "fixture: on screen, below the viewport";
    ui.RaycastAll(lowCentre, hits);
    EXPECT_TRUE(hits.empty());
    scroll->SetNormalizedPosition({0, 0.5f});  // content up by 600: `low` now at canvas y 900
    ui.RaycastAll(Centre(*low), hits);
    ASSERT_FALSE(hits.empty());
    // Hits are ordered from front to back: the item drawn over the content comes first and the
    // viewport behind it comes last.
    EXPECT_EQ(hits[0], &low->gameObject());
    EXPECT_EQ(hits.back(), &scroll->gameObject());
}

// One focusable field with listeners that keep the text of each finished edit and count the value
// changes, so a test can tell an edit in progress from one that has ended.
class InputFieldTest : public bulwark::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        RectTransform& rt = Widget("field", nullptr, {0, 0}, {600, 100});
        rt.gameObject().AddComponent<UIImage>();
        field = &rt.gameObject().AddComponent<InputField>();
        field->placeholder = "Describe the problem";
        field->onEndEdit.Add([this](const std::string& s) { ended.push_back(s); });
        field->onValueChanged.Add([this](const std::string&) { ++changes; });
        at = Centre(rt);
    }
    // The whole string arrives within a single frame, so the field handles it as one piece of
    // input, however many characters it holds.
    void Type(const char* text) {
        Frame([&](Input& in) { in.AppendText(text); });
    }
    // Press and release go into separate frames, so each call is one complete keystroke and a
    // repeated key is seen as pressed anew.
    void Key(Key k) {
        Frame([&](Input& in) { in.PressKey(k); });
        Frame([&](Input& in) { in.ReleaseKey(k); });
    }
    InputField* field = nullptr;
    Vec2 at;
    std::vector<std::string> ended;
    int changes = 0;
};

TEST_F(InputFieldTest, TypingEditsTheFocusedFieldAndReturnEndsTheEdit) {
    Type("ignored");
    EXPECT_EQ(field->text(), "") << "not focused yet";
    Tap(at);
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(ui.TextInputActive());
    Type("h\xC3\xA9");  // "hé"
    Type("a\tb\n");     // control characters are dropped
    // The literal is split because a hex escape takes in every hex digit that follows. Written as
    // one piece, \xA9ab would be read as a single escape.
    EXPECT_EQ(field->text(), "h\xC3\xA9" "ab");
    Key(Key::Backspace);
    Key(Key::Backspace);
    Key(Key::Backspace);
    EXPECT_EQ(field->text(), "h") << "backspace removes whole characters";
    Type("ello there");
    Key(Key::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"hello there"});
    Type("!");
    EXPECT_EQ(field->text(), "hello there");
    // Changes are counted per input, not per character: two typed strings, three backspaces and
    // "ello there" make 6. Text sent without focus and the Return key add nothing.
    EXPECT_EQ(changes, 6);
}

TEST_F(InputFieldTest, PressElsewhereEndsTheEditAndTheLimitCountsCharacters) {
    field->characterLimit = 4;
    Tap(at);
    Type("\xC3\xA9t\xC3\xA9s!");  // "étés!": five characters, seven bytes
    // The limit of 4 keeps "étés", which takes six bytes. A limit counted in bytes would have cut
    // the text inside the second accented letter.
    EXPECT_EQ(field->text(), "\xC3\xA9t\xC3\xA9s");
    Tap(Px({50, 50}));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"\xC3\xA9t\xC3\xA9s"});
    Tap(at);
    EXPECT_TRUE(field->isFocused());
    // Losing focus through deactivation must not call onEndEdit, so the list keeps just the entry
    // from the press outside the field.
    field->gameObject().SetActive(false);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(ui.TextInputActive());
    EXPECT_EQ(ended.size(), 1u) << "deactivation drops the focus quietly";
}

} // namespace
