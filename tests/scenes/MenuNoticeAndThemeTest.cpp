/*
 * Tests two menu features: a notice that opens once per stored key, and a theme that recolours
 * menu widgets. The notice tests load named scenes, so each load builds a new panel through
 * BuildNotice while the preference store lives on in the same world; that store is what makes the
 * notice appear once. The theme tests build a ThemedMenu, change fields on its customizer or
 * elements, run a frame and read the widget colours. No call announces a change, so a frame must
 * pass before a new colour can be expected.
 */
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "scenes/AnimationManager.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuCustomizer.h"
#include "scenes/MenuText.h"
#include "scenes/UpdateInfoPanel.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

// --- update notice ---

class UpdateInfoPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene is built on each load, not here, so a test can still choose `key` before it
        // loads the menu.
        t.world.RegisterScene("MainMenu", [this](World& w) { BuildNotice(w); });
        t.world.RegisterScene("Game", [](World& w) { w.CreateObject("Field"); });
    }
    PreferenceStore& Store() { return t.world.prefs(); }

    void BuildNotice(World& w) {
        auto c = std::make_shared<AnimatorController>();
        c->AddBool("isOpen");
        AnimState idle;
        idle.name = "Idle";
        c->AddState(idle);
        auto& o = w.CreateObject("UpdateNotice");
        // Points at the newest panel after each load. Once another scene has replaced the menu it
        // refers to an object of the old scene, so Opened() must wait until the menu is loaded
        // again.
        anim = &o.AddComponent<Animator>();
        anim->SetController(c);
        o.AddComponent<AnimationManager>();
        auto& notice = o.AddComponent<UpdateInfoPanel>();
        // A change to `key` thus reaches the component at the next load of the menu, not before.
        if (!key.empty()) notice.playerPrefUpdateString = key;
    }
    bool Opened() const { return anim->GetBool("isOpen"); }

    TestWorld t;
    Animator* anim = nullptr;
    std::string key;  // empty: the default key
};

TEST_F(UpdateInfoPanelTest, OpensOnceFiveSecondsAfterTheFirstStart) {
    t.world.LoadSceneNow("MainMenu");
    // The wait is 5 s: nothing at 4.9 s, open at 5.1 s. The key is still 0 before that, so it is
    // written with the opening and not at the start.
    t.RunFor(4.9f);
    EXPECT_FALSE(Opened());
    EXPECT_EQ(Store().GetInt("Update_Topic", 0), 0);
    t.RunFor(0.2f);
    EXPECT_TRUE(Opened());
    EXPECT_EQ(Store().GetInt("Update_Topic", 0), 1);

    // Every later start: no notice.
    t.world.LoadScene("MainMenu");
    // LoadScene is carried out by the following frame, unlike LoadSceneNow; without it the timing
    // below would begin in the old scene.
    t.Frames(1);
    t.RunFor(10);
    EXPECT_FALSE(Opened());
}

TEST_F(UpdateInfoPanelTest, LeavingDuringTheWaitKeepsTheNoticeForTheNextStart) {
    t.world.LoadSceneNow("MainMenu");
    t.RunFor(3);
    t.world.LoadScene("Game");
    t.Frames(1);
    // 3 s and 5 s add up to 8 s, so a wait that outlived its scene would have set the key by now.
    t.RunFor(5);
    EXPECT_EQ(Store().GetInt("Update_Topic", 0), 0);
    t.world.LoadScene("MainMenu");
    t.Frames(1);
    t.RunFor(5.1f);
    EXPECT_TRUE(Opened());
    EXPECT_EQ(Store().GetInt("Update_Topic", 0), 1);
}

TEST_F(UpdateInfoPanelTest, FrozenTimeHoldsTheNoticeBack) {
    t.world.LoadSceneNow("MainMenu");
    t.world.time().SetTimeScale(0);
    // Twice the wait in unscaled time, yet no scaled time passes.
    t.RunFor(10);
    EXPECT_FALSE(Opened());
    t.world.time().SetTimeScale(1);
    t.RunFor(5.1f);
    EXPECT_TRUE(Opened());
}

TEST_F(UpdateInfoPanelTest, LeavingAFrozenGameDoesNotFreezeTheMenusWait) {
    t.world.LoadSceneNow("Game");
    // Set in the scene that is left; if the scale survived the load, the 5.1 s below would count
    // as nothing.
    t.world.time().SetTimeScale(0);
    t.Frames(1);
    t.world.LoadScene("MainMenu");
    t.Frames(1);
    t.RunFor(5.1f);
    EXPECT_TRUE(Opened()) << "a load starts the new scene at time scale 1";
}

TEST_F(UpdateInfoPanelTest, ANewKeyShowsANewNoticeOnceEvenWhenAnOldKeyIsSet) {
    Store().SetInt("Update_Test_Old", 1);
    // Uses the key that is already set, so this first part shows that it holds the notice back.
    key = "Update_Test_Old";
    t.world.LoadSceneNow("MainMenu");
    t.RunFor(6);
    EXPECT_FALSE(Opened());

    // The old key stays at 1 in the store; the new one has no value yet, so it reads as 0 and the
    // notice is due again.
    key = "Update_Test_New";
    t.world.LoadScene("MainMenu");
    t.Frames(1);
    t.RunFor(5.1f);
    EXPECT_TRUE(Opened());
    EXPECT_EQ(Store().GetInt("Update_Test_New", 0), 1);
}

TEST_F(UpdateInfoPanelTest, AnyStoredValueButZeroCountsAsShown) {
    Store().SetInt("Update_Topic", 7);
    t.world.LoadSceneNow("MainMenu");
    t.RunFor(6);
    EXPECT_FALSE(Opened());
    // The value stays 7, so a notice that is not shown does not write its key either.
    EXPECT_EQ(Store().GetInt("Update_Topic", 0), 7);
}

TEST_F(UpdateInfoPanelTest, WithoutAnAnimationManagerTheKeyStaysUnset) {
    LogCapture log;
    t.world.RegisterScene("Bare", [](World& w) { w.CreateObject("Notice").AddComponent<UpdateInfoPanel>(); });
    t.world.LoadSceneNow("Bare");
    // Runs past the 5 s wait, so the key was left alone when the opening came due, not merely
    // because it was too early.
    t.RunFor(5.1f);
    EXPECT_EQ(Store().GetInt("Update_Topic", 0), 0);
    EXPECT_TRUE(log.Contains("no AnimationManager"));
}

// --- menu colours ---

constexpr Color kPrim = Color::FromRGB(0x112233);
constexpr Color kSec = Color::FromRGB(0x445566);
constexpr Color kTert = Color::FromRGB(0x778899);
// The colour tests expect on a widget the theme has not reached.
constexpr Color kWhite{1, 1, 1, 1};

// A canvas with one customizer and three distinct colours, so a widget that took the wrong colour
// role shows up in the checks.
struct ThemedMenu {
    TestWorld t;
    MenuCustomizer* customizer = nullptr;
    GameObject* canvas = nullptr;

    ThemedMenu() {
        canvas = &t.world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        customizer = &t.world.CreateObject("Customizer").AddComponent<MenuCustomizer>();
        customizer->primaryColor = kPrim;
        customizer->secondaryColor = kSec;
        customizer->tertiaryColor = kTert;
    }
    UIImage& Image(const char* name, GameObject* parent) {
        return RectTransform::Create(t.world, name, parent).gameObject().AddComponent<UIImage>();
    }
    UIText& Text(const char* name, GameObject* parent) {
        return RectTransform::Create(t.world, name, parent).gameObject().AddComponent<UIText>();
    }
    // A button: face (primary), symbol (secondary), rim (tertiary), caption (secondary).
    struct Button {
        // Pointers to components the world owns; they dangle once a test destroys the widget.
        MenuCustomizeObject* element;
        UIImage *face, *symbol, *rim;
        UIText* caption;
    };
    Button AddButton(const char* name) {
        auto& root = RectTransform::Create(t.world, name, canvas).gameObject();
        // A braced list is evaluated from left to right, so the widgets are created under the root
        // in the order written here.
        Button b{&root.AddComponent<MenuCustomizeObject>(), &Image("Face", &root), &Image("Symbol", &root),
                 &Image("Rim", &root), &Text("Caption", &root)};
        b.element->primaryObjects = {b.face};
        b.element->secondaryObjects = {b.symbol};
        b.element->tertiaryObjects = {b.rim};
        // The caption shares the secondary colour with the symbol but sits in a separate list, so
        // texts and images are checked apart.
        b.element->secondaryTexts = {b.caption};
        return b;
    }
};

TEST(MenuCustomizerTest, ThemeChangesShowInTheNextFrame) {
    ThemedMenu m;
    auto b = m.AddButton("Play");
    m.t.Frames(1);
    EXPECT_EQ(b.face->color, kPrim);
    EXPECT_EQ(b.symbol->color, kSec);
    EXPECT_EQ(b.rim->color, kTert);
    EXPECT_EQ(b.caption->color, kSec);

    const Color newSec = Color::FromRGB(0xff8800);
    // Just the field is written; the customizer has to notice the new value by itself in the next
    // frame.
    m.customizer->secondaryColor = newSec;
    m.t.Frames(1);
    EXPECT_EQ(b.symbol->color, newSec);
    EXPECT_EQ(b.caption->color, newSec);
    // The primary colour did not change, so the face must keep it.
    EXPECT_EQ(b.face->color, kPrim);
}

TEST(MenuCustomizerTest, ElementsThatAppearLaterTakeTheThemeInTheirFirstFrame) {
    ThemedMenu m;
    auto hidden = m.AddButton("Hidden");
    // Hidden before the first frame, so it has never been coloured and must still be white
    // afterwards.
    hidden.element->gameObject().SetActive(false);
    m.t.Frames(1);
    EXPECT_EQ(hidden.face->color, kWhite) << "inactive elements are left alone";
    hidden.element->gameObject().SetActive(true);
    auto clone = m.AddButton("Clone");
    // One frame has to serve both the element that was switched on again and the one that was just
    // created.
    m.t.Frames(1);
    EXPECT_EQ(hidden.face->color, kPrim);
    EXPECT_EQ(clone.rim->color, kTert);
}

TEST(MenuCustomizerTest, BrokenElementRecoloursUpToTheFaultAndSaysCustomizeError) {
    ThemedMenu m;
    LogCapture log;
    auto good = m.AddButton("Good");
    auto bad = m.AddButton("Broken");
    auto* extra = &m.Image("Extra", &bad.element->gameObject());
    // The lists are worked through in order: primary images, then secondary ones. The null at
    // index 1 therefore stops the element after the face and the symbol, before `extra`, the rim
    // and the caption.
    bad.element->secondaryObjects = {bad.symbol, nullptr, extra};  // an empty slot
    // Three frames meet the same fault, so a warning given each frame would be counted three
    // times.
    m.t.Frames(3);
    EXPECT_EQ(bad.face->color, kPrim) << "the step before the fault ran";
    EXPECT_EQ(bad.symbol->color, kSec) << "slots before the empty one are recoloured";
    EXPECT_EQ(extra->color, kWhite) << "the rest is skipped";
    EXPECT_EQ(bad.rim->color, kWhite);
    EXPECT_EQ(bad.caption->color, kWhite);
    EXPECT_EQ(good.rim->color, kTert) << "other elements are not disturbed";
    EXPECT_EQ(log.Count("customize error"), 1) << "said when it breaks, not every frame";
    EXPECT_TRUE(log.Contains("'Broken': customize error"));

    // A widget that is destroyed later breaks its element the same way; mending clears it.
    bad.element->secondaryObjects = {bad.symbol};
    // With the empty slot gone the element is worked through to its end, which the caption shows
    // by changing from white.
    m.t.Frames(1);
    EXPECT_EQ(bad.caption->color, kSec);
    // The face is in the primary list, the first step, so nothing after it on this element is
    // recoloured any more.
    m.t.world.Destroy(good.face->gameObject());
    m.t.Frames(2);
    // One from "Broken" and one from "Good"; the second frame with the same fault adds none.
    EXPECT_EQ(log.Count("customize error"), 2);
    EXPECT_TRUE(log.Contains("'Good': customize error"));
    EXPECT_EQ(good.symbol->color, kSec) << "unchanged from before";
}

TEST(MenuCustomizerTest, MarkedLabelsTakeTheThemeFont) {
    ThemedMenu m;
    auto& marked = m.Text("Title", m.canvas);
    marked.gameObject().AddComponent<MenuText>();
    auto& plain = m.Text("Plain", m.canvas);
    m.t.world.CreateObject("MarkerWithoutLabel").AddComponent<MenuText>();  // ignored
    // The font is changed on the customizer alone; the label with the marker follows in the next
    // frame and the plain one does not.
    m.customizer->textFont.bold = true;
    m.t.Frames(1);
    EXPECT_TRUE(marked.bold);
    EXPECT_FALSE(plain.bold);
    // Turned off again to show that the font is carried over in both directions, not just switched
    // to bold once.
    m.customizer->textFont.bold = false;
    m.t.Frames(1);
    EXPECT_FALSE(marked.bold);
}

} // namespace
