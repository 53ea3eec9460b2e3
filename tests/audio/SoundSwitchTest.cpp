/*
 * Checks the two sound switches against the stored preference, the listener volume or mixer value,
 * the picture or label, the log and the analytics events. A test builds a rig, stores a value if
 * one is wanted, adds the switch and sets its fields before the first frame, because the switch
 * uses them when it starts; SwitchSound is then called directly. The stored integer leads: 1 is on
 * and 0 is off, a missing key turns on at the start, and other values leave everything as it is.
 */
#include "audio/SoundOnOff.h"
#include "audio/SoundOnOffMixer.h"
#include "engine/Image.h"
#include "engine/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/services/Analytics.h"
#include "tests/audio/GameAudioSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::AudioRig;
using bulwark::test::LevelClip;
using bulwark::test::TailLevel;

namespace {

// No loopback check here: preferences, mixer values and logs can be read without rendered sound,
// so only the two tests that measure levels ask for it.
class SwitchTest : public ::testing::Test {
protected:
    static void Put(AudioRig& rig, std::optional<int> value, const char* key) {
        if (value) rig.t.world.prefs().SetInt(key, *value);
        else rig.t.world.prefs().DeleteKey(key);
    }
    static std::optional<int> Stored(AudioRig& rig, const char* key) {
        // Tells a missing key apart from a stored 0, which a plain GetInt with a default could not
        // do.
        if (!rig.t.world.prefs().HasKey(key)) return std::nullopt;
        return rig.t.world.prefs().GetInt(key, -12345);
    }
    // What the world's analytics heard, as name=value.
    static std::vector<std::string> SoundEvents(const AudioRig& rig) {
        std::vector<std::string> out;
        auto* recorded = dynamic_cast<const RecordingAnalytics*>(rig.t.world.services().analytics.get());
        if (!recorded) {
            // The helper returns a value, so a fatal ASSERT cannot be used here; the failure is
            // recorded and an empty list goes back to the caller.
            ADD_FAILURE() << "the world's analytics do not record";
            return out;
        }
        for (const AnalyticsEvent& e : recorded->events()) {
            if (e.name != "soundOnOff") continue;
            for (const AnalyticsParam& p : e.params)
                out.push_back(p.name + "=" + std::get<std::string>(p.value));
        }
        return out;
    }

    // The tests compare pictures by address, so the two need only be separate objects; their
    // colours play no part.
    std::shared_ptr<const Image> on_ = std::make_shared<Image>(4, 4, Color{0, 1, 0, 1});
    std::shared_ptr<const Image> off_ = std::make_shared<Image>(4, 4, Color{1, 0, 0, 1});
};

// The lines logged since `from`, in order.
std::vector<std::string> LinesFrom(const LogCapture& log, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < log.Lines().size(); ++i) out.push_back(log.Lines()[i].text);
    return out;
}

} // namespace

TEST_F(SwitchTest, MasterSwitchStartsFromTheStoredChoice) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        std::optional<int> storedAfter;
        float volume;     // listener volume after start (0.5 = left alone)
        int picture;      // 1 on, 0 off, -1 none set
    };
    // A first start stores 1, so the next start finds a choice; 7 is neither on nor off and is
    // kept as it is.
    const Case cases[] = {
        {"first start", std::nullopt, 1, 1.0f, 1},
        {"stored on", 1, 1, 1.0f, 1},
        {"stored off", 0, 0, 0.0f, 0},
        {"stored junk", 7, 7, 0.5f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        Put(rig, c.stored, "SoundOn");
        // 0.5 is neither of the values the switch sets, so finding it afterwards shows that the
        // volume was left alone.
        AudioListener::SetVolume(rig.t.world, 0.5f);
        auto& image = RectTransform::Create(rig.t.world, "SoundButton").gameObject().AddComponent<UIImage>();
        auto& sw = image.gameObject().AddComponent<SoundOnOff>();
        sw.targetRenderer = &image;
        sw.soundOnSprite = on_;
        sw.soundOffSprite = off_;
        rig.t.Frames(1);
        EXPECT_EQ(Stored(rig, "SoundOn"), c.storedAfter);
        EXPECT_EQ(AudioListener::Volume(rig.t.world), c.volume);
        const Image* expected = c.picture == 1 ? on_.get() : c.picture == 0 ? off_.get() : nullptr;
        EXPECT_EQ(image.sprite(), expected);
    }
}

TEST_F(SwitchTest, MasterSwitchTogglesStoredValueListenerVolumeAndPicture) {
    struct Case {
        const char* name;
        std::optional<int> before;
        std::optional<int> after;
        float volume;  // 0.5 = left alone
    };
    const Case cases[] = {
        {"on to off", 1, 0, 0.0f},
        {"off to on", 0, 1, 1.0f},
        {"missing reads as off", std::nullopt, 1, 1.0f},
        {"junk stays", 3, 3, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        auto& image = RectTransform::Create(rig.t.world, "SoundButton").gameObject().AddComponent<UIImage>();
        auto& sw = image.gameObject().AddComponent<SoundOnOff>();
        sw.targetRenderer = &image;
        sw.soundOnSprite = on_;
        sw.soundOffSprite = off_;
        // Lets the switch start first, which would store 1 for a missing key. Only then is the
        // value to be toggled put in place, so that SwitchSound meets it unaltered.
        rig.t.Frames(1);
        Put(rig, c.before, "SoundOn");
        AudioListener::SetVolume(rig.t.world, 0.5f);
        sw.SwitchSound();
        EXPECT_EQ(Stored(rig, "SoundOn"), c.after);
        EXPECT_EQ(AudioListener::Volume(rig.t.world), c.volume);
        // For a junk value the volume stays at 0.5, which names neither picture, so the picture is
        // not compared.
        if (c.volume != 0.5f) {
            EXPECT_EQ(image.sprite(), c.volume > 0 ? on_.get() : off_.get());
        }
    }
}

TEST_F(SwitchTest, StoredSoundOffSilencesEverythingMusicIncluded) {
    BULWARK_SKIP_WITHOUT_LOOPBACK();
    AudioRig rig;
    Put(rig, 0, "SoundOn");
    auto& effect = rig.t.world.CreateObject("Effect").AddComponent<AudioSource>();
    effect.SetClip(LevelClip("hum", 0.2f, 5.0));
    rig.Manager();
    rig.Playlist("Music", {LevelClip("song", 0.3f, 5.0)});
    auto& sw = rig.t.world.CreateObject("SoundSwitch").AddComponent<SoundOnOff>();
    rig.t.Frames(10);
    // The effect keeps playing while nothing is heard: the switch mutes at the listener and does
    // not stop sources, so both sounds return together at 0.2 + 0.3 = 0.5.
    EXPECT_TRUE(effect.isPlaying());
    EXPECT_EQ(bulwark::test::Peak(rig.Rendered()), 0.0f);
    sw.SwitchSound();
    rig.t.Frames(2);
    EXPECT_NEAR(TailLevel(*rig.audio), 0.5f, 1e-3) << "both heard again";
}

TEST_F(SwitchTest, MusicSwitchFirstStartLogsTurnsOnAndStores) {
    AudioRig rig;
    auto& image = RectTransform::Create(rig.t.world, "MusicButton").gameObject().AddComponent<UIImage>();
    auto& label = RectTransform::Create(rig.t.world, "MusicLabel").gameObject().AddComponent<UIText>();
    auto& sw = image.gameObject().AddComponent<SoundOnOffMixer>();
    sw.myMixer = &rig.audio->mixer();
    sw.targetImage = &image;
    sw.targetText = &label;
    sw.soundOnSprite = on_;
    sw.soundOffSprite = off_;
    rig.t.Frames(1);
    // The 0 in the first line is the missing key as read, before the switch stores its 1. The
    // whole log is compared, so an extra line would fail the test.
    EXPECT_EQ(LinesFrom(rig.log), (std::vector<std::string>{"sound variable: MusicVolume, 0", "Sound/Music On"}));
    EXPECT_EQ(Stored(rig, "MusicOn"), 1);
    float db = 0;
    ASSERT_TRUE(rig.audio->mixer().GetFloat("MusicVolume", db));
    EXPECT_EQ(db, 1.0f);
    EXPECT_EQ(image.sprite(), on_.get());
    EXPECT_EQ(label.text(), "Music on");
    EXPECT_TRUE(SoundEvents(rig).empty()) << "starting is not a switch";
}

TEST_F(SwitchTest, MusicSwitchTogglesOffAndOnWithEventsAndHeardLevels) {
    BULWARK_SKIP_WITHOUT_LOOPBACK();
    AudioRig rig;
    auto& music = rig.t.world.CreateObject("Music").AddComponent<AudioSource>();
    music.SetClip(LevelClip("song", 0.4f, 10.0));
    music.SetOutputGroup("Music");
    auto& effect = rig.t.world.CreateObject("Effect").AddComponent<AudioSource>();
    effect.SetClip(LevelClip("hum", 0.1f, 10.0));
    effect.SetOutputGroup("Effects");
    auto& label = RectTransform::Create(rig.t.world, "MusicLabel").gameObject().AddComponent<UIText>();
    auto& sw = rig.t.world.CreateObject("MusicSwitch").AddComponent<SoundOnOffMixer>();  // world's mixer
    sw.targetText = &label;
    rig.t.Frames(2);
    // 1 dB is a gain of about 1.122, so the music is heard at about 0.4 × 1.122 = 0.449 and, with
    // the effect's unchanged 0.1, the sum is 0.549.
    const float onGain = AudioMixer::DecibelsToGain(1.0f);
    EXPECT_NEAR(TailLevel(*rig.audio), 0.4f * onGain + 0.1f, 1e-3);

    struct Step {
        std::optional<int> stored;
        float db;
        const char* text;
        float heard;
        const char* logged;
    };
    // The switch has started as on, so the first step must turn it off. At −90 dB the music keeps
    // a gain of about 0.00003, far below the tolerance, which leaves just the effect's 0.1.
    const Step steps[] = {{0, -90.0f, "Music off", 0.1f, "Sound/Music Off"},
                          {1, 1.0f, "Music on", 0.4f * onGain + 0.1f, "Sound/Music On"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        const std::size_t from = rig.log.Lines().size();
        sw.SwitchSound();
        rig.t.Frames(2);
        EXPECT_EQ(Stored(rig, "MusicOn"), s.stored);
        float db = 0;
        ASSERT_TRUE(rig.audio->mixer().GetFloat("MusicVolume", db));
        EXPECT_EQ(db, s.db);
        EXPECT_EQ(label.text(), s.text);
        EXPECT_NEAR(TailLevel(*rig.audio), s.heard, 1e-3);
        EXPECT_EQ(LinesFrom(rig.log, from), (std::vector<std::string>{"Switch Sound/Music", s.logged}));
    }
    EXPECT_EQ(SoundEvents(rig), (std::vector<std::string>{"MusicVolume=Off", "MusicVolume=On"}));
}

TEST_F(SwitchTest, MusicSwitchWithAStoredValueOtherThanZeroOrOneChangesNothing) {
    AudioRig rig;
    Put(rig, 5, "MusicOn");
    auto& label = RectTransform::Create(rig.t.world, "MusicLabel").gameObject().AddComponent<UIText>();
    label.SetText("untouched");
    auto& sw = rig.t.world.CreateObject("MusicSwitch").AddComponent<SoundOnOffMixer>();
    sw.targetText = &label;
    rig.t.Frames(1);
    sw.SwitchSound();
    EXPECT_EQ(LinesFrom(rig.log), (std::vector<std::string>{"sound variable: MusicVolume, 5", "Switch Sound/Music"}));
    EXPECT_EQ(Stored(rig, "MusicOn"), 5);
    EXPECT_EQ(label.text(), "untouched");
    // Starts at a value other than the expected one, so reading 0 shows that GetFloat wrote it and
    // that the switch did not touch the mixer.
    float db = 123;
    rig.audio->mixer().GetFloat("MusicVolume", db);
    EXPECT_EQ(db, 0.0f);
    EXPECT_TRUE(SoundEvents(rig).empty());
}

TEST_F(SwitchTest, MusicSwitchStartsOffWhenStoredOffAndHonoursItsOwnNames) {
    AudioRig rig;
    Put(rig, 0, "EffectsOn");
    auto& sw = rig.t.world.CreateObject("EffectsSwitch").AddComponent<SoundOnOffMixer>();
    // Both names are set before the first frame, so that the start already reads EffectsOn and
    // sets EffectsVolume; the music's key and value must stay untouched.
    sw.variableNameOnMixer = "EffectsVolume";
    sw.playerPrefVariable = "EffectsOn";
    rig.t.Frames(1);
    float effects = 0, music = 0;
    rig.audio->mixer().GetFloat("EffectsVolume", effects);
    rig.audio->mixer().GetFloat("MusicVolume", music);
    EXPECT_EQ(effects, -90.0f);
    EXPECT_EQ(music, 0.0f);
    EXPECT_FALSE(rig.t.world.prefs().HasKey("MusicOn"));
    sw.SwitchSound();
    EXPECT_EQ(SoundEvents(rig), (std::vector<std::string>{"EffectsVolume=On"}));
    EXPECT_EQ(Stored(rig, "EffectsOn"), 1);
}

TEST_F(SwitchTest, MusicSwitchWithoutAnyMixerStillStoresAndShowsItsChoice) {
    // Without the system rig.audio stays null, so this test may not read the mixer or the capture
    // through it.
    AudioRig rig(AudioMode::Loopback, /*withSystem=*/false);
    auto& label = RectTransform::Create(rig.t.world, "MusicLabel").gameObject().AddComponent<UIText>();
    auto& sw = rig.t.world.CreateObject("MusicSwitch").AddComponent<SoundOnOffMixer>();
    sw.targetText = &label;
    rig.t.Frames(1);
    // The start stores 1, the first switch 0 and the second 1 again. Only the two switches send
    // events, and the missing mixer is logged once over all three attempts.
    sw.SwitchSound();
    sw.SwitchSound();
    EXPECT_EQ(Stored(rig, "MusicOn"), 1);
    EXPECT_EQ(label.text(), "Music on");
    EXPECT_EQ(rig.log.Count("no audio mixer"), 1);
    EXPECT_EQ(SoundEvents(rig).size(), 2u);
}
