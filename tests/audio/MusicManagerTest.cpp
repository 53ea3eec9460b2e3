/*
 * Checks the music manager and its playlists by what they leave behind: the rendered loopback
 * capture, the log lines and the objects still in the world. A test builds an AudioRig, adds a
 * manager and a playlist or registers scenes that do so, lets frames run and reads the levels
 * back. Clips hold a constant level, so a reading tells which track sounds and, divided by the
 * clip's level, how loud it is played. Clearing the capture around an action makes its times count
 * from there.
 */
#include "tests/audio/GameAudioSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::AudioRig;
using bulwark::test::HeardTracks;
using bulwark::test::LevelAt;
using bulwark::test::LevelClip;
using bulwark::test::ScriptedDraws;

namespace {

using Clips = std::vector<std::shared_ptr<AudioClip>>;

// The expectations are read from rendered samples, so the loopback check sits in SetUp, where each
// test passes it first.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override { BULWARK_SKIP_WITHOUT_LOOPBACK(); }
};

// Three short tracks whose levels name them: track n plays at n × 0.1.
Clips ThreeTracks(double seconds = 0.25) {
    // The step of 0.1 is the default unit of HeardTracks, so a level of 0.2 reads back as 0.2 /
    // 0.1 = track 2.
    return {LevelClip("one", 0.1f, seconds), LevelClip("two", 0.2f, seconds), LevelClip("three", 0.3f, seconds)};
}

} // namespace

TEST_F(MusicTest, TrackRisesOverItsFirstFadeDurationAndFallsOverItsLast) {
    struct Case {
        float fade, volume;
    };
    // With a fade of 2 s on a 4 s track the two ramps meet at 2.0 s, with no level stretch between
    // them.
    const Case cases[] = {{0.0f, 0.8f}, {1.0f, 1.0f}, {2.0f, 0.5f}};
    constexpr double kLength = 4.0;
    constexpr float kLevel = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE("FadeDuration " + std::to_string(c.fade));
        AudioRig rig;
        MusicManager& manager = rig.Manager();
        rig.Playlist("Music", {LevelClip("song", kLevel, kLength)}, [&](MusicPlaylist& l) {
            l.FadeDuration = c.fade;
            l.volume = c.volume;
        });
        rig.t.RunFor(static_cast<float>(kLength) + 0.1f);
        ASSERT_EQ(rig.t.world.Instance<MusicManager>(), &manager);
        // The track started with the first rendered frame, so capture time = track time.
        for (double x : {0.05, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 3.95}) {
            // The lower of the two ramps wins, capped at 1. For fade 2 and volume 0.5 at x = 1.5
            // this is min(1, 0.75, 1.25) = 0.75, so the expected level is 0.5 × 0.5 × 0.75 =
            // 0.1875. A fade of 0 must skip the division.
            double envelope = 1.0;
            if (c.fade > 0) envelope = std::min({1.0, x / c.fade, (kLength - x) / c.fade});
            EXPECT_NEAR(LevelAt(rig.Rendered(), x - 0.01, x + 0.01), kLevel * c.volume * envelope, 0.03 * kLevel)
                << "at " << x << " s";
        }
    }
}

TEST_F(MusicTest, StopFadesOutInRealTimeWhileTheGameIsFrozen) {
    for (float fade : {1.0f, 0.0f}) {
        SCOPED_TRACE("FadeDuration " + std::to_string(fade));
        AudioRig rig;
        MusicManager& manager = rig.Manager();
        rig.Playlist("Music", {LevelClip("song", 0.5f, 10.0)}, [&](MusicPlaylist& l) { l.FadeDuration = fade; });
        rig.t.RunFor(2.0f);
        // A time scale of 0 stops game time, so a fade counted in it would never move. Clearing
        // the capture next makes x the seconds since Stop.
        rig.t.world.time().SetTimeScale(0.0f);
        rig.audio->ClearRendered();
        manager.Stop(true);
        rig.t.RunFor(1.2f);
        const auto r = rig.Rendered();
        for (double x : {0.25, 0.5, 0.75}) {
            // With a fade of 1 s the level at 0.25 s is 0.5 × 0.75 = 0.375. Without a fade the
            // track must already be silent at the first reading.
            const float expected = fade > 0 ? 0.5f * static_cast<float>(1.0 - x / fade) : 0.0f;
            EXPECT_NEAR(LevelAt(r, x - 0.01, x + 0.01), expected, 0.015f) << "at " << x << " s";
        }
        EXPECT_EQ(LevelAt(r, 1.05, 1.2), 0.0f);
        EXPECT_FALSE(manager.source()->isPlaying());
    }
}

TEST_F(MusicTest, RepeatModesDecideWhatFollowsTheLastTrack) {
    struct Case {
        const char* name;
        RepeatMode repeat;
        std::deque<int> shuffleDraws;  // empty: no shuffle
        std::vector<int> heard;        // the first tracks heard
        bool exact;                    // and nothing after them
    };
    // Equal neighbours such as 1, 1 count as separate plays only when HeardTracks finds at least
    // 200 silent samples (about 4 ms) between them; a gapless repeat would read as one run. The
    // scripted draws 2, 1, 2 are expected to turn 1, 2, 3 into 3, 2, 1.
    const Case cases[] = {
        {"Playlist wraps around", RepeatMode::Playlist, {}, {1, 2, 3, 1, 2, 3, 1}, false},
        {"Track repeats the first", RepeatMode::Track, {}, {1, 1, 1, 1, 1, 1, 1}, false},
        {"Track after a shuffle repeats the new first", RepeatMode::Track, {2, 1, 2}, {3, 3, 3, 3, 3, 3}, false},
        {"shuffled Playlist keeps the new order", RepeatMode::Playlist, {2, 1, 2}, {3, 2, 1, 3, 2, 1}, false},
        {"None stops after the last", RepeatMode::None, {}, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        // Must exist before the playlist is added, so that the shuffle takes these draws. Declared
        // after the rig, it is destroyed first and resets the stream while the world is still
        // alive.
        ScriptedDraws draws(rig.t.world.presentation(), c.shuffleDraws);
        MusicManager& manager = rig.Manager();
        MusicPlaylist& list = rig.Playlist("Music", ThreeTracks(), [&](MusicPlaylist& l) {
            l.Repeat = c.repeat;
            l.Shuffle = !c.shuffleDraws.empty();
        });
        // Seven plays of 0.25 s, the longest expected list, take 1.75 s, which leaves 0.45 s for
        // the gaps between them.
        rig.t.RunFor(2.2f);
        std::vector<int> heard = HeardTracks(rig.Rendered());
        if (!c.exact) {
            // Guards the resize below, which would otherwise fill a short result up with zeros.
            ASSERT_GE(heard.size(), c.heard.size());
            heard.resize(c.heard.size());
        }
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(list.MusicList.size(), 3u);
        const bool ended = c.repeat == RepeatMode::None;
        EXPECT_EQ(rig.log.Count("music list completed _ no repeat"), ended ? 1 : 0);
        EXPECT_EQ(manager.source()->isPlaying(), !ended);
        if (ended) {
            // A later Play() runs the list's end once more and plays nothing.
            manager.Play();
            rig.t.Frames(3);
            EXPECT_EQ(rig.log.Count("music list completed _ no repeat"), 2);
            EXPECT_EQ(rig.log.Count("music list counter: 4"), 1);
            EXPECT_FALSE(manager.source()->isPlaying());
        }
    }
}

TEST_F(MusicTest, StopThenPlayGoesOnWithTheTrackAfterTheStoppedOne) {
    AudioRig rig;
    MusicManager& manager = rig.Manager();
    rig.Playlist("Music", ThreeTracks(0.5), [](MusicPlaylist& l) { l.Repeat = RepeatMode::None; });
    rig.t.RunFor(0.2f);
    manager.Stop(false);
    rig.t.RunFor(0.3f);
    EXPECT_FALSE(manager.source()->isPlaying());
    // The counter still points at the stopped track, so Play has to step on from 0 to 1 rather
    // than start the same track again.
    EXPECT_EQ(manager.counter(), 0);
    manager.Play();
    rig.t.RunFor(1.2f);
    EXPECT_EQ(HeardTracks(rig.Rendered()), (std::vector<int>{1, 2, 3}));
}

TEST_F(MusicTest, NextDuringTheFadeOutEndsItSilentAndTheNextTrackFadesInFromSilence) {
    AudioRig rig;
    MusicManager& manager = rig.Manager();
    // The playlist receives a copy of this vector, so the clips stay owned here and b remains
    // valid for the comparison below.
    Clips clips = {LevelClip("a", 0.1f, 2.0), LevelClip("b", 0.3f, 2.0)};
    const AudioClip* b = clips[1].get();
    rig.Playlist("Music", clips, [](MusicPlaylist& l) { l.FadeDuration = 0.5f; });
    rig.t.RunFor(1.75f);  // half way through the first track's fade-out
    AudioSource& source = *manager.source();
    ASSERT_NEAR(manager.Volume(), 0.5f, 0.05f);
    rig.audio->ClearRendered();
    manager.Next();
    // Going one frame at a time ends the loop right after the frame in which b begins. The count
    // rises only while b is not yet playing, and a loop that runs out of tries leaves it at 31 for
    // the check below.
    int frames = 0;
    while (!(source.clip().get() == b && source.isPlaying()) && frames++ < 30) rig.t.Frames(1);
    ASSERT_LT(frames, 30) << "the next track never started";
    // The frame just rendered is the first of the new track; before it, silence.
    const std::size_t start = rig.Rendered().size() / 2 - 800;
    const auto r = rig.Rendered();
    // Sound from before the clear still leaves the limiter for this many frames, so silence can be
    // demanded only after them.
    const std::size_t tail = bulwark::test::kLimiterDelayFrames;
    EXPECT_EQ(bulwark::test::Peak(r.subspan(2 * tail, 2 * (start - tail))), 0.0f)
        << "the stopped track is not heard again";
    // One frame is 800 samples of a 24000-sample fade, so the level can climb to about 0.3 × 0.033
    // = 0.01, below the limit of 0.015.
    EXPECT_LT(bulwark::test::Peak(r.subspan(2 * start)), 0.3f * 0.05f) << "the next track starts from silence";
    rig.t.RunFor(0.6f);
    // Taken anew, because r only covers what had been rendered before the last 0.6 s.
    const auto all = rig.Rendered();
    const double t0 = static_cast<double>(start) / bulwark::test::kRate;
    EXPECT_NEAR(LevelAt(all, t0 + 0.24, t0 + 0.26), 0.15f, 0.015f);
    EXPECT_NEAR(LevelAt(all, t0 + 0.55, t0 + 0.6), 0.3f, 0.005f);
}

TEST_F(MusicTest, PlaySongStartsAtOnceAndTheListGoesOnAfterIt) {
    AudioRig rig;
    MusicManager& manager = rig.Manager();
    rig.Playlist("Music", {LevelClip("a", 0.1f, 1.0), LevelClip("b", 0.2f, 1.0)});
    rig.t.RunFor(0.5f);
    manager.PlaySong(LevelClip("song", 0.3f, 0.5));
    rig.t.RunFor(2.0f);
    const auto r = rig.Rendered();
    const double d = bulwark::test::kLimiterDelaySeconds;
    // The capture lags by the limiter's delay, so the window moves by d; otherwise its start would
    // still hold the old track.
    EXPECT_NEAR(LevelAt(r, 0.5 + d, 0.52 + d), 0.3f, 1e-3) << "the song replaces the track in the same frame";
    // Track a is cut at 0.5 s, the song lasts until about 1.0 s, b until about 2.0 s, and then the
    // list wraps to a. The song takes no place in the list: b follows as it would have after a.
    EXPECT_EQ(HeardTracks(r), (std::vector<int>{1, 3, 2, 1}));
}

// Scenes as the game has them: the first carries the manager and a playlist, the second
// only a playlist. The second list (FadeDuration 1, shuffled) takes over at its load.
TEST_F(MusicTest, PlaylistTakesOverAtASceneLoadFadingTheOldMusicOutInRealTime) {
    struct Case {
        const char* name;
        bool listOnManager;  // the first scene's playlist sits on the manager's object
        bool reloadFirst;    // load the first scene again instead of the second
    };
    const Case cases[] = {
        {"own object", false, false},
        {"on the manager's object", true, false},
        {"restart of the same scene", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        World& w = rig.t.world;
        auto menuClip = LevelClip("menu", 0.1f, 10.0);
        w.RegisterScene("Menu", [&](World&) {
            MusicManager& m = rig.Manager();
            auto setup = [](MusicPlaylist& l) { l.FadeDuration = 1.0f; };
            if (c.listOnManager) rig.Playlist(m.gameObject(), {menuClip}, setup);
            else rig.Playlist("MenuMusic", {menuClip}, setup);
        });
        w.RegisterScene("Game", [&](World&) {
            rig.Playlist("GameMusic", {LevelClip("x", 0.3f, 5.0), LevelClip("y", 0.2f, 5.0)}, [](MusicPlaylist& l) {
                l.FadeDuration = 1.0f;
                l.Shuffle = true;
            });
        });
        ASSERT_TRUE(w.LoadSceneNow("Menu"));
        rig.t.RunFor(2.0f);
        MusicManager* manager = rig.t.world.Instance<MusicManager>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NEAR(LevelAt(rig.Rendered(), 1.9, 2.0), 0.1f, 1e-3);

        ScriptedDraws draws(rig.t.world.presentation(), {1, 1});  // the shuffle swaps the two tracks
        w.LoadScene(c.reloadFirst ? "Menu" : "Game");
        rig.t.Frames(1);  // the load happens at the end of this frame
        // Cleared after the frame that did the load, so time 0 of the capture is the start of the
        // takeover.
        rig.audio->ClearRendered();
        rig.t.RunFor(2.5f);

        EXPECT_EQ(rig.t.world.Instance<MusicManager>(), manager) << "the first manager stays";
        // Menu builds a second manager when it is loaded again, so this also checks that the copy
        // is removed.
        EXPECT_EQ(w.CountObjectsOfType<MusicManager>(), 1);
        EXPECT_EQ(w.CountObjectsOfType<MusicPlaylist>(), 1) << "the old playlist is gone";
        if (c.listOnManager) {
            EXPECT_EQ(manager->GetComponent<MusicPlaylist>(), nullptr);
        } else {
            // On a restart the name belongs to the list that the reload has just built, so finding
            // it is right; otherwise the old object must be gone.
            EXPECT_EQ(w.Find("MenuMusic") != nullptr, c.reloadFirst);
        }
        MusicPlaylist* current = manager->Playlist.Get();
        ASSERT_NE(current, nullptr);
        if (!c.reloadFirst) {
            EXPECT_EQ(current->MusicList.front()->name(), "y") << "shuffled order";
        }

        const auto r = rig.Rendered();
        // The old track falls from 0.1 to silence over 1 s, which gives 0.1 × (1 − 0.25) = 0.075
        // at the first reading.
        for (double x : {0.25, 0.5, 0.75})
            EXPECT_NEAR(LevelAt(r, x - 0.01, x + 0.01), 0.1f * (1.0 - x), 0.004f) << "fade-out at " << x;
        // Then the new list's first track, from its start and with its own fade-in.
        const float first = c.reloadFirst ? 0.1f : 0.2f;
        // The new track starts only once the old one has faded out, at about 1 s, so between 1.03
        // and 1.06 s it has gained about 0.045 of its level. By 2.3 s both fades are over.
        EXPECT_LT(LevelAt(r, 1.03, 1.06), first * 0.1f);
        EXPECT_NEAR(LevelAt(r, 2.3, 2.35), first, 1e-3);
        EXPECT_EQ(manager->counter(), 0);
    }
}

// A scene's list placed on an object with other components: when the next scene's list
// takes over, the object (kept only by its list) goes too, children included, while a
// list beside a persistent singleton leaves its neighbours alone.
TEST_F(MusicTest, TakeoverLeavesNothingOfTheOldScenesListObjectBehind) {
    AudioRig rig;
    World& w = rig.t.world;
    w.RegisterScene("Menu", [&](World&) {
        rig.Manager();
        GameObject& decor = w.CreateObject("MenuDecor");
        decor.AddComponent<AudioSource>();
        w.CreateObject("MenuDecorChild", &decor);
        rig.Playlist(decor, {LevelClip("menu", 0.1f, 10.0)});
    });
    w.RegisterScene("Game", [&](World&) { rig.Playlist("GameMusic", {LevelClip("game", 0.3f, 10.0)}); });
    w.RegisterScene("Other", [](World&) {});
    ASSERT_TRUE(w.LoadSceneNow("Menu"));
    rig.t.RunFor(0.5f);
    w.LoadScene("Game");
    rig.t.RunFor(0.5f);
    // Looked up before the third scene loads: the takeover itself has to remove the object, not a
    // later scene change.
    EXPECT_EQ(w.Find("MenuDecor"), nullptr);
    EXPECT_EQ(w.Find("MenuDecorChild"), nullptr);
    w.LoadScene("Other");
    rig.t.RunFor(0.5f);
    EXPECT_EQ(w.Find("MenuDecor"), nullptr) << "nothing of the menu survives";
    EXPECT_NE(w.Find("GameMusic"), nullptr);
    EXPECT_EQ(w.CountObjectsOfType<MusicPlaylist>(), 1);
    EXPECT_NE(rig.t.world.Instance<MusicManager>(), nullptr) << "the manager's object stays";
}

TEST_F(MusicTest, PlaylistThatDoesNotTakeOverSurvivesBesideTheCurrentOne) {
    struct Case {
        const char* name;
        bool activateOnAwake, overwrite;
    };
    // Each case switches off one of the two flags, and either alone must be enough to leave the
    // menu's list in charge.
    const Case cases[] = {{"ActivateOnAwake off", false, true}, {"OverwriteExistingPlaylist off", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        World& w = rig.t.world;
        w.RegisterScene("Menu", [&](World&) {
            rig.Manager();
            rig.Playlist("MenuMusic", {LevelClip("menu", 0.1f, 10.0)});
        });
        w.RegisterScene("Game", [&](World&) {
            rig.Playlist("GameMusic", {LevelClip("game", 0.3f, 10.0)}, [&](MusicPlaylist& l) {
                l.ActivateOnAwake = c.activateOnAwake;
                l.OverwriteExistingPlaylist = c.overwrite;
            });
        });
        w.RegisterScene("Other", [](World&) {});
        ASSERT_TRUE(w.LoadSceneNow("Menu"));
        rig.t.RunFor(0.5f);
        MusicPlaylist* menuList = rig.t.world.Instance<MusicManager>()->Playlist.Get();
        w.LoadScene("Game");
        rig.t.RunFor(0.5f);
        // An empty scene clears away what does not persist, so a GameMusic found afterwards has
        // outlived its own scene.
        w.LoadScene("Other");
        rig.t.RunFor(0.5f);
        EXPECT_NE(w.Find("GameMusic"), nullptr) << "survives beside the current list";
        EXPECT_NE(w.Find("MenuMusic"), nullptr);
        EXPECT_EQ(rig.t.world.Instance<MusicManager>()->Playlist.Get(), menuList);
        EXPECT_NEAR(bulwark::test::TailLevel(*rig.audio), 0.1f, 1e-3) << "the menu music plays on";
    }
}

TEST_F(MusicTest, TrackThatCannotStartCostsTheListAFrameAndItGoesOn) {
    struct Case {
        const char* name;
        bool withSystem;
        Clips clips;
    };
    const Case cases[] = {
        {"missing clips", true, {nullptr, nullptr}},
        {"empty clips", true, {AudioClip::FromFloat("empty", 1, 48000, {}), nullptr}},
        {"no audio output at all", false, {LevelClip("a", 0.1f, 1.0), LevelClip("b", 0.2f, 1.0)}},
    };
    constexpr int kFrames = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig(AudioMode::Loopback, c.withSystem);
        MusicManager& manager = rig.Manager();
        rig.Playlist("Music", c.clips);
        rig.t.Frames(kFrames);
        // Twenty frames allow between 10 and 20 tries: a list that skipped several dead tracks in
        // one frame would exceed the upper limit, and one that gave up would fall under the lower.
        const int tries = rig.log.Count("play music list, counter: ");
        EXPECT_LE(tries, kFrames) << "never more than one track per frame";
        EXPECT_GE(tries, kFrames / 2) << "the list goes on";
        EXPECT_EQ(rig.log.Count("did not start"), 1) << "said once";
        EXPECT_FALSE(manager.source()->isPlaying());
    }
}

TEST_F(MusicTest, ListWithoutClipsPlaysNothingAndLogsAsItsModeSays) {
    struct Case {
        RepeatMode repeat;
        int counterLines;  // over 10 frames
        int completed;
    };
    // With nothing to play, Playlist wraps and tries again on each of the 10 frames, None reaches
    // its end once and is done, and Track logs neither line.
    const Case cases[] = {{RepeatMode::Playlist, 10, 0}, {RepeatMode::None, 1, 1}, {RepeatMode::Track, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.repeat));
        AudioRig rig;
        rig.Manager();
        rig.Playlist("Music", {}, [&](MusicPlaylist& l) { l.Repeat = c.repeat; });
        rig.t.Frames(10);
        EXPECT_EQ(rig.log.Count("music list counter: "), c.counterLines);
        EXPECT_EQ(rig.log.Count("music list length: 0"), c.counterLines);
        EXPECT_EQ(rig.log.Count("music list completed _ no repeat"), c.completed);
        EXPECT_EQ(rig.log.Count("play music list"), 0);
    }
}

TEST_F(MusicTest, ManagerStartsSilentKeepsTheFirstCopyAndNamesAnEmptySceneList) {
    AudioRig rig;
    auto& o = rig.t.world.CreateObject("MusicManager");
    auto& source = o.AddComponent<AudioSource>();
    source.SetClip(LevelClip("loud", 0.5f, 1.0));
    source.SetVolume(1.0f);
    auto& emptyList = rig.t.world.CreateObject("Empty").AddComponent<MusicPlaylist>();
    // Keeps the list from taking over by itself, so it reaches the manager only through the
    // Playlist field.
    emptyList.ActivateOnAwake = false;
    // The scene sets Playlist before the manager wakes.
    {
        // Holds back the waking until the block ends. The field has to be set by then, because the
        // manager's line about the empty list is looked for right after.
        World::BuildScope scope(rig.t.world);
        auto& m = rig.t.world.CreateObject("MusicManager2").AddComponent<MusicManager>();
        m.Playlist = &emptyList;
    }
    MusicManager* first = rig.t.world.Instance<MusicManager>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(rig.log.Contains("There is no music in the list"));
    o.AddComponent<MusicManager>();  // a later copy destroys its own object
    rig.t.Frames(2);
    EXPECT_EQ(rig.t.world.Instance<MusicManager>(), first);
    EXPECT_EQ(rig.t.world.Find("MusicManager"), nullptr);
    EXPECT_EQ(first->Volume(), 0.0f) << "silent until a playlist takes over";
    EXPECT_FALSE(first->source()->playOnAwake());
    first->Play();  // a list without clips plays nothing and does not crash
    rig.t.Frames(2);
    EXPECT_FALSE(first->source()->isPlaying());
}

TEST_F(MusicTest, FadelessTakeoverPlaysAtTheNewListsVolumeNotTheFadedLevel) {
    AudioRig rig;
    MusicManager& manager = rig.Manager();
    rig.Playlist("Old", {LevelClip("old", 0.1f, 4.0)}, [](MusicPlaylist& l) { l.FadeDuration = 1.0f; });
    rig.t.RunFor(3.75f);  // three quarters into the old track's fade-out
    // At 3.75 s of 4 s the fade leaves 0.25 of the volume. The new list must not inherit that
    // value but play at 0.5, heard as 0.3 × 0.5 = 0.15.
    ASSERT_LT(manager.Volume(), 0.4f);
    rig.Playlist("New", {LevelClip("new", 0.3f, 4.0)}, [](MusicPlaylist& l) { l.volume = 0.5f; });
    rig.t.RunFor(0.5f);
    EXPECT_EQ(manager.Playlist->gameObject().name(), "New");
    EXPECT_EQ(manager.Volume(), 0.5f);
    EXPECT_NEAR(bulwark::test::TailLevel(*rig.audio), 0.15f, 1e-3);
}

TEST_F(MusicTest, PlaySongDuringATracksFadeOutIsNotFadedByThatTrack) {
    AudioRig rig;
    MusicManager& manager = rig.Manager();
    rig.Playlist("Music", {LevelClip("a", 0.1f, 2.0), LevelClip("b", 0.2f, 2.0)},
                 [](MusicPlaylist& l) { l.FadeDuration = 0.5f; });
    rig.t.RunFor(1.8f);
    rig.audio->ClearRendered();
    manager.PlaySong(LevelClip("song", 0.3f, 3.0));
    rig.t.RunFor(3.2f);
    const auto r = rig.Rendered();
    // The song began 0.2 s before the old track's end, when the volume was down to 0.4. It must
    // instead climb from zero, to 0.3 × 0.25 / 0.5 = 0.15 at 0.25 s, and hold its full level past
    // the moment when the old track would have ended.
    for (double x : {0.25, 1.0, 1.75, 2.2})
        EXPECT_NEAR(LevelAt(r, x - 0.01, x + 0.01), x < 0.5 ? 0.3 * x / 0.5 : 0.3, 0.015) << "song at " << x << " s";
    // With 0.3 s of the song left, its 0.5 s fade stands at 0.6, which gives 0.3 × 0.6 = 0.18.
    EXPECT_NEAR(LevelAt(r, 2.7, 2.72), 0.3 * 0.3 / 0.5, 0.015) << "its own fade-out";
}
