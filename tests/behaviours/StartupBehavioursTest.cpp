/*
 * Checks behaviours that act when they are created, on the first frame, after a wait or on a call,
 * by what they leave behind in objects, preferences, analytics or the log. Outside influences are
 * controlled through the world: ScriptedRandom hands out chosen draws and records the ranges asked
 * for, ManualClock supplies the date, and the analytics service records its events. Random draws
 * and clocks are set up before the first frame, since the behaviours use them at start. Waits are
 * sampled a little before and after they are due, so frame rounding does not decide the outcome.
 */
#include "behaviours/DeleteStoredPreferences.h"
#include "behaviours/DestroyObjectOnInput.h"
#include "behaviours/DisableAfterDate.h"
#include "behaviours/DisableBeforeDate.h"
#include "behaviours/FindChildWithTagHelper.h"
#include "behaviours/KeepAsLastTransformSibling.h"
#include "behaviours/PersistAcrossScenes.h"
#include "behaviours/RandomDisableOnStart.h"
#include "behaviours/RandomStartRotation.h"
#include "behaviours/RandomStartRotationDimension.h"
#include "behaviours/RandomStartScale.h"
#include "behaviours/RandomStartTranslation.h"
#include "behaviours/RenameObject.h"
#include "behaviours/SendAnalyticsMessage.h"
#include "behaviours/SetMeshRendererSortingLayer.h"
#include "behaviours/SetTargetFPS.h"
#include "behaviours/SortingLayerHigherThanOther.h"
#include "behaviours/WaitAndDestroy.h"
#include "behaviours/WaitAndDisableObjects.h"
#include "behaviours/WaitAndEnableObject.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Random.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/SortingLayers.h"
#include "engine/services/Analytics.h"
#include "engine/services/Clock.h"
#include "engine/ui/InputField.h"
#include "tests/TestWorld.h"
#include "tests/common/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bulwark {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vec3;
using test::ScriptedRandom;
using test::TestWorld;
using namespace std::chrono;

// The direction of the object's x axis in the xy plane. The result lies between -180 and 180, so a
// turn of 359 degrees reads as -1.
float ZDegrees(const GameObject& o) {
    const Vec3 r = o.transform().right();
    return std::atan2(r.y, r.x) * engine::kRadToDeg;
}

// The draw is a whole number from 0 to 99 and the object stays if it is not above the chance. A
// chance of 50 therefore keeps the draws 0 to 50, which is 51 of them, and 0 still keeps one. It
// takes a negative chance to keep none. 49.5 keeps 0 to 49, so the chance is not rounded first.
TEST(RandomDisableOnStartTest, KeepsTheObjectWhenTheDrawIsAtMostTheChance) {
    struct Case {
        float chanceToStay;
        int kept;  // of the 100 possible draws
    };
    const Case cases[] = {{50, 51}, {99, 100}, {150, 100}, {0, 1}, {-1, 0}, {-50, 0}, {49.5f, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chanceToStay);
        int kept = 0;
        // Going through the possible draws one by one gives an exact count instead of a
        // statistical one.
        for (int draw = 0; draw < 100; ++draw) {
            TestWorld t;
            ScriptedRandom random(t.world.presentation());
            random.ints = {draw};
            GameObject& o = t.world.CreateObject("Maybe");
            o.AddComponent<RandomDisableOnStart>().chanceToStay = c.chanceToStay;
            t.Frames(1);
            // One draw, with the upper end 100 excluded. If the behaviour asked for another range
            // or drew twice, the counts below would mean nothing, so the test stops here.
            ASSERT_EQ(random.intRanges, (std::vector<std::pair<int, int>>{{0, 100}}));
            kept += o.activeSelf() ? 1 : 0;
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(RandomStartRotationTest, WholeDegreesFromZeroTo359AboutZOnly) {
    {
        // First the two ends of the range with scripted draws, handed out in creation order: A
        // gets 0 and B gets 359.
        TestWorld t;
        ScriptedRandom random(t.world.presentation());
        random.ints = {0, 359};
        GameObject& a = t.world.CreateObject("A");
        // The tilt is there to show that the whole rotation is replaced and the random angle is
        // not added to it.
        a.transform().SetRotation(engine::QuatFromEulerZXY({40, 20, 10}));
        a.AddComponent<RandomStartRotation>();
        GameObject& b = t.world.CreateObject("B");
        b.AddComponent<RandomStartRotation>();
        t.Frames(1);
        EXPECT_EQ(random.intRanges, (std::vector<std::pair<int, int>>{{0, 360}, {0, 360}})) << "360 never drawn";
        EXPECT_NEAR(ZDegrees(a), 0, 1e-3f);
        EXPECT_NEAR(a.transform().forward().z, 1, 1e-5f) << "x and y angles become 0";
        EXPECT_NEAR(ZDegrees(b), -1, 1e-3f);
    }
    // Then the real generator, with a fixed seed so that a failure repeats. 500 objects are enough
    // to show a fractional angle if one were drawn.
    TestWorld t;
    t.world.random().SetRunSeed(7);
    std::vector<GameObject*> objects;
    for (int i = 0; i < 500; ++i) {
        objects.push_back(&t.world.CreateObject("R"));
        objects.back()->AddComponent<RandomStartRotation>();
    }
    t.Frames(1);
    for (const GameObject* o : objects) {
        const float degrees = ZDegrees(*o);
        EXPECT_NEAR(degrees, std::round(degrees), 2e-3f);
    }
}

// The seven numbers are used up in creation order: one angle, then x, y and z of the scale, then
// x, y and z of the shift. A component that drew once more or in another order would move the
// values of those after it.
TEST(RandomStartValuesTest, DrawEachComponentInItsRange) {
    TestWorld t;
    ScriptedRandom random(t.world.presentation());
    random.floats = {12.5f, 0.5f, 2, 3, 1, -1, 4};
    GameObject& turned = t.world.CreateObject("Turned");
    turned.AddComponent<RandomStartRotationDimension>();
    GameObject& scaled = t.world.CreateObject("Scaled");
    auto& scale = scaled.AddComponent<RandomStartScale>();
    scale.minScale = {0.5f, 1, 2};
    scale.maxScale = {1, 3, 4};
    GameObject& moved = t.world.CreateObject("Moved");
    moved.transform().SetPosition({10, 0, 0});
    moved.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)));
    auto& translation = moved.AddComponent<RandomStartTranslation>();
    translation.minTranslation = {-1, -1, 0};
    translation.maxTranslation = {1, 1, 5};
    t.Frames(1);
    // The ranges are recorded in the order of the draws, so this fixes the order as well. The
    // first one is the default range of the rotation behaviour.
    EXPECT_EQ(random.floatRanges, (std::vector<std::pair<float, float>>{
                                      {-30, 30}, {0.5f, 1}, {1, 3}, {2, 4}, {-1, 1}, {-1, 1}, {0, 5}}));
    EXPECT_NEAR(ZDegrees(turned), 12.5f, 1e-3f);
    EXPECT_EQ(scaled.transform().localScale(), Vec3(0.5f, 2, 3));
    // The object is turned 90 degrees about z, so its x axis points along world y and its y axis
    // along world -x. The shift (1, -1) becomes (1, 1) in the world, and (10, 0) moves to (11, 1).
    const Vec3 p = moved.transform().position();  // (1, -1, 4) in its own axes
    EXPECT_NEAR(p.x, 11, 1e-5f);
    EXPECT_NEAR(p.y, 1, 1e-5f);
    EXPECT_NEAR(p.z, 4, 1e-5f);
}

// Local 2026-12-24 12:00 at UTC+1, unless a case says otherwise.
sys_seconds Utc(year_month_day date, hours h, minutes m = minutes(0)) { return sys_days(date) + h + m; }

// Both dates switch at the local midnight that begins the day. DisableAfterDate turns the object
// off from that second on, and DisableBeforeDate does so until one second earlier. The row on
// tomorrow's local date tells local time from UTC: 23:30 UTC on the 24th is 00:30 on the 25th at
// UTC+1, so the object stays, while a comparison of UTC dates would turn it off.
TEST(DatedBehavioursTest, AfterFromThatMidnightOnAndBeforeUntilIt) {
    enum Kind { After, Before };
    struct Case {
        const char* name;
        Kind kind;
        int day, month, year;
        sys_seconds now;
        bool active;
    };
    const auto noon = Utc(2026y / 12 / 24, hours(11));
    const auto localMidnight = Utc(2026y / 12 / 23, hours(23));  // 2026-12-24 00:00 local
    const Case cases[] = {
        {"after today", After, 24, 12, 2026, noon, false},
        {"after tomorrow", After, 25, 12, 2026, noon, true},
        {"after yesterday", After, 23, 12, 2026, noon, false},
        {"after today, at its first second", After, 24, 12, 2026, localMidnight, false},
        {"after today, a second before", After, 24, 12, 2026, localMidnight - seconds(1), true},
        {"before tomorrow", Before, 25, 12, 2026, noon, false},
        {"before today", Before, 24, 12, 2026, noon, true},
        {"before today, at its first second", Before, 24, 12, 2026, localMidnight, true},
        {"before tomorrow, on tomorrow's local date", Before, 25, 12, 2026, Utc(2026y / 12 / 24, hours(23), minutes(30)),
         true},
        {"after a leap day", After, 29, 2, 2024, noon, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        // The second argument is the local offset from UTC. The clock has to be in place before
        // the first frame, when the date is checked.
        t.world.services().clock = std::make_shared<engine::ManualClock>(c.now, hours(1));
        GameObject& o = t.world.CreateObject("Dated");
        if (c.kind == After) {
            auto& d = o.AddComponent<DisableAfterDate>();
            d.day = c.day, d.month = c.month, d.year = c.year;
        } else {
            auto& d = o.AddComponent<DisableBeforeDate>();
            d.day = c.day, d.month = c.month, d.year = c.year;
        }
        t.Frames(1);
        EXPECT_EQ(o.activeSelf(), c.active);
    }
}

// An invalid date leaves the object active under both behaviours, with a log line as the sole
// effect. The rows cover zeros, days the month lacks, 29 February outside a leap year, and month
// 13. The year 70000 does not fit into 16 bits: cut down it would be 4464, a valid year, and the
// before variant would then disable its object.
TEST(DatedBehavioursTest, InvalidDatesOnlyLogAndTheDateIsReadOnlyAtStart) {
    struct Case {
        int day, month, year;
    };
    const Case invalid[] = {{0, 0, 0}, {30, 2, 2026}, {29, 2, 2025}, {1, 13, 2026}, {32, 1, 2026}, {1, 1, 70000}};
    for (const Case& c : invalid) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        // Starts before the world so that the messages from the first frame are caught.
        engine::LogCapture log;
        TestWorld t;
        t.world.services().clock = std::make_shared<engine::ManualClock>(Utc(2026y / 12 / 24, hours(11)));
        GameObject& a = t.world.CreateObject("A");
        auto& after = a.AddComponent<DisableAfterDate>();
        after.day = c.day, after.month = c.month, after.year = c.year;
        GameObject& b = t.world.CreateObject("B");
        auto& before = b.AddComponent<DisableBeforeDate>();
        before.day = c.day, before.month = c.month, before.year = c.year;
        t.Frames(1);
        EXPECT_TRUE(a.activeSelf());
        EXPECT_TRUE(b.activeSelf());
        // One message from each of the two components.
        EXPECT_EQ(log.Count("is not a valid date"), 2);
    }

    TestWorld t;
    // Kept in a variable so that the test can move the time after the world has taken the clock.
    auto clock = std::make_shared<engine::ManualClock>(Utc(2026y / 12 / 24, hours(11)));
    t.world.services().clock = clock;
    GameObject& o = t.world.CreateObject("Dated");
    auto& after = o.AddComponent<DisableAfterDate>();
    after.day = 25, after.month = 12, after.year = 2026;
    t.Frames(1);
    // Now 26 December, past the configured 25th. An object that checked again on a later frame
    // would be disabled.
    clock->Advance(days(2));
    t.Frames(5);
    EXPECT_TRUE(o.activeSelf()) << "a date passed while the object lives changes nothing";
}

// With a time scale of 0 the scaled clock stands still, so after 1.1 s just the real-time wait of
// 1 s is over. Once the scale is back at 1, the other wait gets its full second. Two hidden
// objects show that the whole list is enabled.
TEST(WaitAndEnableObjectTest, RealTimeWaitsRunWhileTheGameIsFrozen) {
    for (const bool realtime : {true, false}) {
        SCOPED_TRACE(realtime ? "real time" : "scaled time");
        TestWorld t;
        std::vector<GameObject*> hidden;
        auto& waiter = t.world.CreateObject("Waiter").AddComponent<WaitAndEnableObject>();
        for (const char* name : {"First", "Second"}) {
            hidden.push_back(&t.world.CreateObject(name));
            hidden.back()->SetActive(false);
            waiter.objectsToEnable.emplace_back(hidden.back());
        }
        waiter.waitingTime = 1;
        waiter.useRealtime = realtime;
        // Set before the first frame, so the scaled wait collects no time at all beforehand.
        t.world.time().SetTimeScale(0);
        t.RunFor(1.1f);
        EXPECT_EQ(hidden[0]->activeSelf(), realtime);
        EXPECT_EQ(hidden[1]->activeSelf(), realtime);
        t.world.time().SetTimeScale(1);
        t.RunFor(1.1f);
        EXPECT_TRUE(hidden[0]->activeSelf());
        EXPECT_TRUE(hidden[1]->activeSelf());
    }
}

// The waits count from the same start and do not follow one another: the 3 s entry is due at 3 s,
// not at 1 + 3 = 4 s. When the first entry is the disabler itself, its deactivation ends the waits
// still open, so the second object is still active at 3.5 s.
TEST(WaitAndDisableObjectsTest, EachEntryWaitsItsOwnTimeAndDisablingItselfEndsTheRest) {
    struct Sample {
        // Seconds since the start, not since the previous sample.
        float at;
        bool first, second;
    };
    struct Case {
        const char* name;
        bool firstIsSelf;
        std::vector<Sample> samples;
    };
    const Case cases[] = {
        {"1 s and 3 s", false, {{0.9f, true, true}, {1.1f, false, true}, {2.9f, false, true}, {3.1f, false, false}}},
        {"itself at 1 s", true, {{0.9f, true, true}, {1.1f, false, true}, {3.5f, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        GameObject& self = t.world.CreateObject("Disabler");
        // In the self case this is a second name for the disabler, so the samples of first then
        // show the disabler's own state.
        GameObject& first = c.firstIsSelf ? self : t.world.CreateObject("First");
        GameObject& second = t.world.CreateObject("Second");
        auto& disabler = self.AddComponent<WaitAndDisableObjects>();
        disabler.objectsToDisable = {{&first, 1}, {&second, 3}};
        float elapsed = 0;
        for (const Sample& s : c.samples) {
            t.RunFor(s.at - elapsed);
            elapsed = s.at;
            EXPECT_EQ(first.activeSelf(), s.first) << s.at;
            EXPECT_EQ(second.activeSelf(), s.second) << s.at;
        }
    }
}

// The default wait is one scaled second. At half speed, 1.9 s of running time is 0.95 scaled
// seconds and 2.1 s is 1.05, so the object goes between the two.
TEST(WaitAndDestroyTest, DestroysAfterItsTimeInScaledSeconds) {
    struct Case {
        float timeScale, stillThereAt, goneAt;
    };
    const Case cases[] = {{1, 0.9f, 1.1f}, {0.5f, 1.9f, 2.1f}};
    for (const Case& c : cases) {
        TestWorld t;
        t.world.time().SetTimeScale(c.timeScale);
        GameObject& o = t.world.CreateObject("Brief");
        o.AddComponent<WaitAndDestroy>();
        // Holds on without keeping the object alive: it turns empty on destruction, while the
        // plain reference o must not be used after that.
        const Ref<GameObject> ref(o);
        t.RunFor(c.stillThereAt);
        EXPECT_TRUE(ref.Live());
        t.RunFor(c.goneAt - c.stillThereAt);
        EXPECT_FALSE(ref);
    }
}

// The idle frames come first, to show that the object does not go by itself.
TEST(DestroyObjectOnInputTest, GoesAtTheFirstHeldKeyOrButton) {
    for (const bool pointer : {true, false}) {
        TestWorld t;
        GameObject& o = t.world.CreateObject("Splash");
        o.AddComponent<DestroyObjectOnInput>();
        const Ref<GameObject> ref(o);
        t.Frames(3);
        ASSERT_TRUE(ref);
        // The input frame is opened by hand so that the press falls into the very frame the world
        // then runs.
        t.world.input().BeginFrame();
        if (pointer) t.world.input().PressPointer();
        else t.world.input().PressKey(engine::Key::Space);
        t.world.Frame(t.frameTime);
        EXPECT_FALSE(ref);
    }
}

// The cast is not checked at run time, so the world's analytics service has to be the recording
// one.
engine::RecordingAnalytics& Recorded(TestWorld& t) {
    return static_cast<engine::RecordingAnalytics&>(*t.world.services().analytics);
}

// The limit is 15 units, and the text must be longer. Counting bytes would be wrong: fifteen times
// é is 30 bytes but 15 units, so it is not sent. Counting characters would be wrong too: seven
// emoji and two letters are 9 characters but 7 * 2 + 2 = 16 units, so they are sent.
TEST(SendAnalyticsMessageTest, SendsTheTypedTextOnlyWhenLongerThanTheMinimumInUtf16Units) {
    struct Case {
        const char* name;
        std::string text;
        bool sent;
    };
    std::string emoji7;
    for (int i = 0; i < 7; ++i) emoji7 += "\xF0\x9F\x90\x9B";  // U+1F41B: two UTF-16 units
    const Case cases[] = {
        {"15 characters", "Ball goes thru!", false},
        {"16 characters", "Ball goes thru!!", true},
        {"15 two-byte characters", "ééééééééééééééé", false},
        {"16 two-byte characters", "éééééééééééééééé", true},
        {"7 pairs and one", emoji7 + "x", false},
        {"7 pairs and two", emoji7 + "xy", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        GameObject& o = t.world.CreateObject("Feedback");
        auto& field = o.AddComponent<engine::InputField>();
        auto& sender = o.AddComponent<SendAnalyticsMessage>();
        // Lets both components start before the text is typed and sent.
        t.Frames(1);
        field.SetText(c.text);
        sender.SendAnalyticsInfo();
        const auto& events = Recorded(t).events();
        // The test has to stop on a wrong count, because the first event is read below.
        ASSERT_EQ(events.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(events[0].name, "BugReport");
        ASSERT_EQ(events[0].params.size(), 1u);
        EXPECT_EQ(events[0].params[0].name, "value");
        // Throws if the parameter holds another type, so this also checks that the text is sent as
        // a string.
        EXPECT_EQ(std::get<std::string>(events[0].params[0].value), c.text);
    }
}

// The call must return quietly when the object has no input field to read from.
TEST(SendAnalyticsMessageTest, WithoutAFieldNothingIsSent) {
    TestWorld t;
    auto& sender = t.world.CreateObject("Feedback").AddComponent<SendAnalyticsMessage>();
    t.Frames(1);
    sender.SendAnalyticsInfo();
    EXPECT_TRUE(Recorded(t).events().empty());
}

// Owns the world together with the objects made in it, so references from Add are good for as long
// as the Tree lives.
struct Tree {
    TestWorld t;
    GameObject& Add(const char* name, GameObject* parent, const char* tag = "") {
        GameObject& o = t.world.CreateObject(name, parent);
        o.SetTag(tag);
        return o;
    }
};

// Keeps the order, so a comparison of names also checks the order of the objects.
std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> names;
    for (const GameObject* o : objects) names.push_back(o->name());
    return names;
}

// Root has the children A, B and C. A holds A1 and the tagged A2, B is tagged and holds the tagged
// B1, and C holds the tagged C1. Root is tagged as well, to show that the object the search starts
// from is not reported.
TEST(FindChildWithTagHelperTest, SearchesDepthFirstInChildOrderAndNeverTheParent) {
    Tree tree;
    GameObject& root = tree.Add("Root", nullptr, "Gem");
    GameObject& a = tree.Add("A", &root);
    tree.Add("A1", &a);
    tree.Add("A2", &a, "Gem");
    GameObject& b = tree.Add("B", &root, "Gem");
    tree.Add("B1", &b, "Gem");
    GameObject& c = tree.Add("C", &root);
    tree.Add("C1", &c, "Gem");

    GameObject* first = FindChildWithTagHelper::FindChildWithTag(root, "Gem");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "A2") << "the grandchild under the first child before the tagged second child";
    EXPECT_EQ(FindChildWithTagHelper::FindChildWithTag(root, "None"), nullptr);
    EXPECT_EQ(FindChildWithTagHelper::FindChildWithTag(b, "Other"), nullptr);

    // The search for several does not go below a match, which is why B1 is absent here. Starting
    // from B it is found, since B itself is then the starting point.
    EXPECT_EQ(Names(FindChildWithTagHelper::FindChildrenWithTag(root, "Gem")),
              (std::vector<std::string>{"A2", "B", "C1"}))
        << "B alone, not its tagged child";
    EXPECT_EQ(Names(FindChildWithTagHelper::FindChildrenWithTag(b, "Gem")), (std::vector<std::string>{"B1"}));
    EXPECT_TRUE(FindChildWithTagHelper::FindChildrenWithTag(root, "None").empty());
}

// Several small behaviours share one world and one first frame; they sit on separate objects and
// do not affect one another.
TEST(SceneUtilityBehavioursTest, RenameSortFrameRateAndSiblingOrder) {
    // The layer list is static and outlives the world, so the destructor clears it for later
    // tests. Being declared before the world, it is cleared only after the world is gone.
    struct Layers {
        Layers() { engine::SortingLayers::Set({"Back", "Default", "Front"}); }
        ~Layers() { engine::SortingLayers::Set({}); }
    } layers;
    TestWorld t;
    GameObject& renamed = t.world.CreateObject("Old");
    renamed.AddComponent<RenameObject>().newName = "New";
    GameObject& kept = t.world.CreateObject("Kept");
    auto& later = kept.AddComponent<RenameObject>();
    later.newName = "Later";
    // This one keeps its name through the first frame and changes it when RenameNow is called,
    // either to newName or to the name passed in.
    later.renameOnStart = false;

    GameObject& mesh = t.world.CreateObject("Mesh");
    mesh.AddComponent<engine::ShapeRenderer>();
    auto& layer = mesh.AddComponent<SetMeshRendererSortingLayer>();
    layer.sortingLayerName = "Front";
    layer.sortingOrder = 7;
    GameObject& under = t.world.CreateObject("Under");
    auto& other = under.AddComponent<engine::ShapeRenderer>();
    other.SetSortingLayerName("Back");
    other.orderInLayer = -4;
    GameObject& over = t.world.CreateObject("Over");
    auto& overShape = over.AddComponent<engine::ShapeRenderer>();
    // Takes over the layer of the other renderer and goes one above its order: -4 + 1 = -3, still
    // in Back.
    over.AddComponent<SortingLayerHigherThanOther>().otherRenderer = &other;

    t.world.CreateObject("Pacer").AddComponent<SetTargetFPS>();

    GameObject& parent = t.world.CreateObject("Panel");
    GameObject& top = t.world.CreateObject("Top", &parent);
    // Added before X and Y, so it is the first child and has to be moved to become the last.
    top.AddComponent<KeepAsLastTransformSibling>();
    t.world.CreateObject("X", &parent);
    t.world.CreateObject("Y", &parent);

    t.Frames(1);
    EXPECT_EQ(renamed.name(), "New");
    EXPECT_EQ(kept.name(), "Kept");
    later.RenameNow();
    EXPECT_EQ(kept.name(), "Later");
    later.RenameNow("Now");
    EXPECT_EQ(kept.name(), "Now");

    const auto* meshShape = mesh.GetComponent<engine::ShapeRenderer>();
    EXPECT_EQ(meshShape->sortingLayerName(), "Front");
    EXPECT_EQ(meshShape->orderInLayer, 7);
    EXPECT_EQ(overShape.sortingLayerName(), "Back");
    EXPECT_EQ(overShape.orderInLayer, -3);

    EXPECT_EQ(t.world.time().targetFrameRate(), 30);

    EXPECT_EQ(Names(parent.children()), (std::vector<std::string>{"X", "Y", "Top"}));
    // A child that arrives later puts Top out of place again, which shows that the position is
    // restored after the first frame too.
    t.world.CreateObject("Z", &parent);
    t.Frames(1);
    EXPECT_EQ(Names(parent.children()), (std::vector<std::string>{"X", "Y", "Z", "Top"}));
}

// Local has to be gone after the second load. Without that check, a load that simply added the new
// scene to the old one would let Keeper pass as well.
TEST(PersistAcrossScenesTest, MarkedObjectSurvivesASceneLoad) {
    TestWorld t;
    t.world.RegisterScene("First", [](engine::World& w) {
        w.CreateObject("Keeper").AddComponent<PersistAcrossScenes>();
        w.CreateObject("Local");
    });
    t.world.RegisterScene("Second", [](engine::World& w) { w.CreateObject("Other"); });
    t.world.LoadSceneNow("First");
    // Keeper's component gets a frame in the first scene before the next load is requested.
    t.Frames(1);
    t.world.LoadScene("Second");
    t.Frames(1);
    EXPECT_NE(t.world.Find("Keeper"), nullptr);
    EXPECT_EQ(t.world.Find("Local"), nullptr);
    EXPECT_NE(t.world.Find("Other"), nullptr);
}

// No frame is run: the values must be gone as soon as the component has been added, so that
// objects created after it already find the defaults.
TEST(DeleteStoredPreferencesTest, EveryStoredValueIsBackAtItsDefaultOnceCreated) {
    TestWorld t;
    auto& prefs = t.world.prefs();
    prefs.SetInt("Highscore", 4321);
    prefs.SetString("PREF_NextAdDate", "45000.5");
    t.world.CreateObject("Reset").AddComponent<DeleteStoredPreferences>();
    // Checking the key shows that the entry is removed, not overwritten with 0.
    EXPECT_FALSE(prefs.HasKey("Highscore"));
    EXPECT_EQ(prefs.GetInt("Highscore", 0), 0);
    EXPECT_FALSE(prefs.HasKey("PREF_NextAdDate"));
}

} // namespace
} // namespace bulwark
