// The music and the sound switches as the menu and the game place them.
#include "audio/MusicManager.h"
#include "audio/MusicPlaylist.h"
#include "audio/PitchVariation.h"
#include "audio/SoundOnOff.h"
#include "audio/SoundOnOffMixer.h"
#include "content/audio/AudioContent.h"
#include "content/game/GameScene.h"
#include "content/menu/MainMenuScene.h"
#include "content/Scenes.h"
#include "content/Systems.h"
#include "content/sounds/GameSounds.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "tests/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::TestWorld;

namespace {

// Runs on the game's own set of systems with AudioMode::None; clips, volumes and mixer values can
// still be read, and the tests check those instead of sound.
class AudioContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        content::InstallSystems(t.world, nullptr, AudioMode::None);  // the game's own set
        audio = t.world.GetSystem<AudioSystem>();
        content::RegisterScenes(t.world);
    }
    // Press and release over the centre of a widget, through the UI system.
    void Tap(const char* name) { ASSERT_TRUE(t.TapWidget(name)) << "no widget " << name; }
    // Compares clips by address, so a clip counts only if it is the very object held in the list,
    // not an equal copy.
    static bool Contains(const std::vector<std::shared_ptr<AudioClip>>& clips, const AudioClip* clip) {
        return std::any_of(clips.begin(), clips.end(), [&](const auto& c) { return c.get() == clip; });
    }

    // Declared before the world, so it is constructed first and destroyed last and is in place for
    // the world's whole life.
    LogCapture log;
    TestWorld t;
    AudioSystem* audio = nullptr;
};

} // namespace

TEST_F(AudioContentTest, MenuPlaysItsMusicAndTheGameSceneTakesOverWithAFade) {
    const auto& sounds = content::GameSounds::Get();
    ASSERT_TRUE(t.world.LoadSceneNow("MainMenu"));
    t.Frames(2);
    MusicManager* manager = t.world.Instance<MusicManager>();
    ASSERT_NE(manager, nullptr);
    // This reference is used across the scene changes below, which works only because the same
    // manager, with its source, survives them; the comparisons with manager check that.
    AudioSource& source = *manager->source();
    EXPECT_EQ(source.outputGroup(), "Music");
    ASSERT_TRUE(source.isPlaying());
    EXPECT_TRUE(Contains(sounds.menuTracks, source.clip().get()));
    EXPECT_GT(manager->FadeDuration(), 0.0f);
    EXPECT_TRUE(manager->Playlist->Shuffle);
    t.RunFor(3.0f);
    EXPECT_NEAR(manager->Volume(), content::kMusicVolume, 1e-4) << "faded in";

    t.world.LoadScene(content::kGameScene);
    t.RunFor(1.0f);
    // One second after the change is asked for, the volume is already under 60 percent of full
    // while the clip is still a menu track: the fade comes first and the switch of lists after it.
    EXPECT_LT(manager->Volume(), content::kMusicVolume * 0.6f) << "the menu music fades out";
    EXPECT_TRUE(Contains(sounds.menuTracks, source.clip().get()));
    // Now 2.5 seconds after the request, the fade has ended and the game's list has taken over on
    // the same source.
    t.RunFor(1.5f);
    EXPECT_EQ(t.world.Instance<MusicManager>(), manager);
    // The scene's own music object goes with the menu, although the manager lives on.
    EXPECT_EQ(t.world.Find("MenuMusic"), nullptr);
    EXPECT_NE(t.world.Find("GameMusic"), nullptr);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(Contains(sounds.gameTracks, source.clip().get()));
    for (const char* name : {"Field", "Fortress"}) {
        SCOPED_TRACE(name);
        GameObject* o = t.world.Find(name);
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->GetComponent<PitchVariation>(), nullptr) << "hits and shots vary in pitch";
    }

    t.world.LoadScene("MainMenu");  // back: the menu's copies of the manager go, its list takes over
    t.RunFor(3.0f);
    EXPECT_EQ(t.world.Instance<MusicManager>(), manager);
    EXPECT_EQ(t.world.CountObjectsOfType<MusicManager>(), 1);
    EXPECT_EQ(t.world.CountObjectsOfType<MusicPlaylist>(), 1);
    EXPECT_TRUE(Contains(sounds.menuTracks, source.clip().get()));
}

TEST_F(AudioContentTest, MenuSwitchesToggleOnATapAndShowTheirState) {
    t.world.prefs().SetInt("FirstSignIn", 0);  // a returning player: no sign-in card over the menu
    ASSERT_TRUE(t.world.LoadSceneNow("MainMenu"));
    t.Frames(2);
    Tap("SettingsButton");  // the switches sit on the settings card
    t.RunFor(1);
    auto* sound = t.world.FindObjectOfType<SoundOnOff>();
    auto* music = t.world.FindObjectOfType<SoundOnOffMixer>();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(music, nullptr);
    auto* label = t.world.Find("MusicSwitchLabel")->GetComponent<UIText>();
    EXPECT_EQ(label->text(), "Music on");
    // The default of -1 tells a missing key from a stored 0, so this also proves that the value
    // has been written by now.
    EXPECT_EQ(t.world.prefs().GetInt("SoundOn", -1), 1);
    EXPECT_EQ(t.world.prefs().GetInt("MusicOn", -1), 1);

    Tap("MusicSwitch");
    EXPECT_EQ(label->text(), "Music off");
    EXPECT_EQ(t.world.prefs().GetInt("MusicOn", -1), 0);
    // Starts at a value other than the expected -90, so the check below passes only if the mixer
    // has filled it in.
    float db = 0;
    audio->mixer().GetFloat("MusicVolume", db);
    EXPECT_EQ(db, -90.0f);
    // Sprites are compared by address, which relies on NotePicture handing out the same image each
    // time it is asked for the same state.
    EXPECT_EQ(music->targetImage->sprite(), content::NotePicture(false).get());

    Tap("SoundSwitch");
    EXPECT_EQ(t.world.prefs().GetInt("SoundOn", -1), 0);
    EXPECT_EQ(AudioListener::Volume(t.world), 0.0f);
    EXPECT_EQ(sound->targetRenderer->sprite(), content::SpeakerPicture(false).get());
    // Only the sound goes back on. The music stays off, which is the choice looked for after the
    // menu is loaded again.
    Tap("SoundSwitch");
    EXPECT_EQ(AudioListener::Volume(t.world), 1.0f);

    // The choices hold in the next menu.
    t.world.LoadScene("MainMenu");
    t.Frames(2);
    // The label is looked up again, since the earlier pointer belongs to the menu that has just
    // been replaced.
    EXPECT_EQ(t.world.Find("MusicSwitchLabel")->GetComponent<UIText>()->text(), "Music off");
}

// Checks that stored choices apply even when the game scene is the first one loaded, with no menu
// before it to apply them.
TEST_F(AudioContentTest, StoredSwitchesHoldInWhicheverSceneTheGameStartsIn) {
    struct Case {
        const char* scene;
        int stored;  // "SoundOn" and "MusicOn"
        float volume, musicDb;
    } cases[] = {
        {"Game", 0, 0.0f, SoundOnOffMixer::kOffValue},
        {"Game", 1, 1.0f, SoundOnOffMixer::kOnValue},
        {"MainMenu", 0, 0.0f, SoundOnOffMixer::kOffValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.stored));
        // A world per case, separate from the fixture's, so that no volume, mixer value or
        // preference is left over from the case before.
        TestWorld fresh;  // a run that starts here
        content::InstallSystems(fresh.world, nullptr, AudioMode::None);
        content::RegisterScenes(fresh.world);
        AudioListener::SetVolume(fresh.world, c.stored ? 0.0f : 1.0f);  // the opposite of the stored choice
        // Both preferences are written before the scene loads, as they would be at the start of a
        // later run.
        fresh.world.prefs().SetInt("SoundOn", c.stored);
        fresh.world.prefs().SetInt("MusicOn", c.stored);
        ASSERT_TRUE(fresh.world.LoadSceneNow(c.scene));
        fresh.Frames(2);
        EXPECT_EQ(AudioListener::Volume(fresh.world), c.volume);
        float db = 0;
        // The return value is checked as well, so that the starting 0 in db cannot be mistaken for
        // a value read from the mixer.
        EXPECT_TRUE(fresh.world.GetSystem<AudioSystem>()->mixer().GetFloat("MusicVolume", db));
        EXPECT_EQ(db, c.musicDb);
    }
}

TEST_F(AudioContentTest, SwitchesFitAnyRectangleAndPicturesDifferByState) {
    auto& row = RectTransform::Create(t.world, "Row");
    // No scene is loaded here: the switches are built on a bare row, which shows that they do not
    // depend on the menu's layout.
    const content::SoundSwitches made = content::AddSoundSwitches(t.world, &row);
    ASSERT_NE(made.sound, nullptr);
    ASSERT_NE(made.music, nullptr);
    EXPECT_NE(row.gameObject().FindChild("SoundSwitchSlot"), nullptr);
    // Without a parent nothing is built; the call returns a null switch and logs the reason, which
    // the fixture's log capture picks up.
    EXPECT_EQ(content::AddSoundSwitches(t.world, nullptr).sound, nullptr);
    EXPECT_TRUE(log.Contains("no parent rectangle"));

    // Adds up the alpha of all pixels and divides by 255, giving the area in fully opaque pixels:
    // 1000 pixels at 255 and 100 at 51 make 260,100, or 1020. A blank picture gives 0.
    auto coverage = [](const Image& image) {
        long sum = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) sum += image.PixelAt(x, y).a;
        return sum / 255;
    };
    for (bool on : {true, false}) {
        EXPECT_GT(coverage(*content::SpeakerPicture(on)), 1500);
        EXPECT_GT(coverage(*content::NotePicture(on)), 1500);
    }
    // Compares total areas only, so the on and off pictures must differ in how much they cover;
    // two different shapes of equal area would fail.
    EXPECT_NE(coverage(*content::SpeakerPicture(true)), coverage(*content::SpeakerPicture(false)));
    EXPECT_NE(coverage(*content::NotePicture(true)), coverage(*content::NotePicture(false)));
}

TEST_F(AudioContentTest, HitAndShotSourcesGetAVaryingPitch) {
    auto& o = t.world.CreateObject("Fortress");
    // The source is added before the variation, so it is already on the object when the variation
    // is attached.
    auto& source = o.AddComponent<AudioSource>();
    auto& variation = content::AddPitchVariation(o);
    EXPECT_TRUE(variation.keepSwitching);
    // The variation gets one frame to act before the pitch is read.
    t.Frames(1);
    EXPECT_GE(source.pitch(), variation.minValue);
    EXPECT_LE(source.pitch(), variation.maxValue);
    // Limits the width of the whole range, not the distance from normal pitch: 0.96 to 1.04 would
    // pass at 0.08, while 0.9 to 1.1 would not.
    EXPECT_LT(variation.maxValue - variation.minValue, 0.1f) << "a nuance, not a detune";
}
