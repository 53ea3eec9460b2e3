/*
 * Runs AudioSource components against an AudioSystem and checks both what they report and, with
 * the loopback device, the samples that come out. Each world frame renders its share of 48000 Hz
 * stereo sound, 800 sample frames at 1/60 s, so positions and levels can be predicted exactly.
 * LoopbackTest measures rendered sound, while AudioModeTest runs the same playback rules with the
 * loopback device and with no device. The final tests cover the mode announcement, a world without
 * an audio system and the limits on settings. Settings and Play calls take effect in the sound
 * with the next frames, so levels are measured after a few of them.
 */
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "tests/TestWorld.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <span>
#include <thread>
#include <string>

using namespace bulwark::engine;
using bulwark::test::ConstantClip;
using bulwark::test::Peak;
using bulwark::test::kLimiterDelayFrames;
using bulwark::test::TailLevel;
using bulwark::test::TestWorld;
using bulwark::test::ToneClip;

namespace {

// A world with its own audio system and log capture. Members are destroyed in reverse order, so
// the capture outlives the world and also takes in lines logged while the system closes.
class AudioWorld {
public:
    explicit AudioWorld(AudioMode mode) { audio = &t.world.AddSystem<AudioSystem>(mode); }

    // The component is set up before any frame runs, which leaves time to choose play-on-awake: it
    // is read when the source starts, on the first frame.
    AudioSource& Source(std::shared_ptr<AudioClip> clip, bool playOnAwake = true, std::string name = "speaker") {
        auto& o = t.world.CreateObject(std::move(name));
        auto& s = o.AddComponent<AudioSource>();
        s.SetClip(std::move(clip));
        s.SetPlayOnAwake(playOnAwake);
        return s;
    }

    LogCapture log;  // keeps the mode lines out of the test output
    TestWorld t;
    // Not owned: the system belongs to the world and goes with it.
    AudioSystem* audio = nullptr;
};

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip happens before the world is built, so w stays null on machines without the
        // loopback device and the test body doesn't run.
        BULWARK_SKIP_WITHOUT_LOOPBACK();
        w = std::make_unique<AudioWorld>(AudioMode::Loopback);
        ASSERT_EQ(w->audio->mode(), AudioMode::Loopback);
    }
    std::unique_ptr<AudioWorld> w;
};

} // namespace

TEST_F(LoopbackTest, PlayingClipIsHeardAndStopLeavesSilence) {
    auto& s = w->Source(ToneClip(440, 0.5f, 2.0));
    w->t.Frames(6);  // Start plays it on the first frame
    ASSERT_TRUE(s.isPlaying());
    EXPECT_GT(Peak(w->audio->RenderedSamples()), 0.2f);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    w->audio->ClearRendered();
    w->t.Frames(3);
    // 3 frames of 800 sample frames with two channels each. Rendering goes on after Stop, so
    // silence shows up as zeros and not as missing samples.
    ASSERT_EQ(w->audio->RenderedSamples().size(), 3u * 800 * 2);
    // The first kLimiterDelayFrames are left out, two values each, because they can still carry
    // sound from before the Stop.
    EXPECT_EQ(Peak(w->audio->RenderedSamples().subspan(2 * kLimiterDelayFrames)), 0.0f);
    EXPECT_EQ(w->audio->busyVoices(), 0);
}

TEST_F(LoopbackTest, ClipThatRunsOutStopsAndFreesItsVoice) {
    auto& s = w->Source(ToneClip(440, 0.5f, 0.1));
    // 8000 sample frames, against the 4800 of a clip of 0.1 s.
    w->t.Frames(10);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_EQ(w->audio->busyVoices(), 0);
    auto all = w->audio->RenderedSamples();
    EXPECT_GT(Peak(all.subspan(0, 4800 * 2)), 0.2f) << "the first 0.1 s holds the tone";
    EXPECT_EQ(Peak(all.subspan((4800 + kLimiterDelayFrames) * 2)), 0.0f) << "and nothing follows it";
}

TEST_F(LoopbackTest, PlayOneShotMixesOverThePlayingClipAndStopEndsBoth) {
    // A constant level instead of a tone makes one reading at the end enough, and two clips add up
    // exactly with no phase to consider.
    auto& s = w->Source(ConstantClip(0.25f, 5.0));
    w->t.Frames(3);
    const float mainOnly = TailLevel(*w->audio);
    ASSERT_GT(mainOnly, 0.05f);
    const long long before = s.timeSamples();
    s.PlayOneShot(ConstantClip(0.25f, 0.5), 1.0f);
    w->t.Frames(3);
    EXPECT_NEAR(TailLevel(*w->audio), 2 * mainOnly, 1e-4) << "one-shot adds to the main clip";
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.timeSamples(), before + 3 * 800) << "the main clip went on undisturbed";
    EXPECT_EQ(w->audio->busyVoices(), 2);
    // With the 3 frames before, the one-shot is now 0.55 s old and over, as it lasts 0.5 s.
    w->t.RunFor(0.5f);
    EXPECT_NEAR(TailLevel(*w->audio), mainOnly, 1e-4) << "the one-shot ended, the main clip remains";
    EXPECT_EQ(w->audio->busyVoices(), 1);
    // The one-shot has not been rendered yet when Stop comes, and must still be dropped with the
    // main clip.
    s.PlayOneShot(ConstantClip(0.25f, 0.5), 1.0f);
    s.Stop();
    w->audio->ClearRendered();
    w->t.Frames(2);
    EXPECT_EQ(Peak(w->audio->RenderedSamples().subspan(2 * kLimiterDelayFrames)), 0.0f);
    EXPECT_EQ(w->audio->busyVoices(), 0);
}

TEST_F(LoopbackTest, OneClipSoundsAsAtMostFourOneShotsTheOldestGivingWay) {
    ASSERT_EQ(w->audio->maxCopiesPerClip(), 4);
    // One-shots bring their own clip, so a source without one can play them.
    auto& s = w->Source(nullptr, false);
    const auto clip = ConstantClip(0.05f, 1.0);
    s.PlayOneShot(clip);
    w->t.Frames(3);
    const float one = TailLevel(*w->audio);
    ASSERT_GT(one, 0.01f);
    // The first copy is now 0.55 s old, which sets its end well apart from that of the four
    // started next.
    w->t.RunFor(0.5f);
    for (int i = 0; i < 4; ++i) s.PlayOneShot(clip);
    w->t.Frames(3);
    EXPECT_NEAR(TailLevel(*w->audio), 4 * one, 1e-4);
    EXPECT_EQ(w->audio->busyVoices(), 4);
    // Past the end of the first copy: four still sound, so it was the one that gave way.
    w->t.RunFor(0.6f);
    // The first copy would have ended at 1.0 s and it is now 1.2 s, while the later four last
    // until 1.55 s. Had one of those been dropped instead, just three would sound here.
    EXPECT_NEAR(TailLevel(*w->audio), 4 * one, 1e-4);
    // Same level and length but a separate clip object: the cap counts copies of one clip, not
    // sounds that are alike.
    s.PlayOneShot(ConstantClip(0.05f, 1.0));  // another clip is not held back by them
    w->t.Frames(3);
    EXPECT_NEAR(TailLevel(*w->audio), 5 * one, 1e-4);
}

TEST_F(LoopbackTest, VolumeListenerMixerAndMuteScaleTheRenderedLevel) {
    AudioWorld other(AudioMode::Loopback);  // its volume is its own
    struct Case {
        const char* name;
        std::function<void(AudioSource&, AudioSystem&)> apply;
        // Expected level after the change divided by the level before it, so the absolute output
        // level doesn't matter.
        float ratio;
    };
    const Case cases[] = {
        {"source volume 0.5", [](AudioSource& s, AudioSystem&) { s.SetVolume(0.5f); }, 0.5f},
        {"listener volume 0.25", [](AudioSource& s, AudioSystem&) { AudioListener::SetVolume(s.world(), 0.25f); }, 0.25f},
        {"listener volume 0", [](AudioSource& s, AudioSystem&) { AudioListener::SetVolume(s.world(), 0.0f); }, 0.0f},
        {"another world's listener volume 0",
         [&other](AudioSource&, AudioSystem&) { AudioListener::SetVolume(other.t.world, 0.0f); }, 1.0f},
        {"MusicVolume -6.02 dB",
         [](AudioSource&, AudioSystem& a) { a.mixer().SetFloat("MusicVolume", -6.0206f); }, 0.5f},
        {"MusicVolume +1 dB", [](AudioSource&, AudioSystem& a) { a.mixer().SetFloat("MusicVolume", 1.0f); }, 1.1220f},
        {"MusicVolume -80 dB", [](AudioSource&, AudioSystem& a) { a.mixer().SetFloat("MusicVolume", -80.0f); }, 0.0f},
        {"MusicVolume -90 dB", [](AudioSource&, AudioSystem& a) { a.mixer().SetFloat("MusicVolume", -90.0f); }, 0.0f},
        {"MasterVolume -20 dB", [](AudioSource&, AudioSystem& a) { a.mixer().SetFloat("MasterVolume", -20.0f); }, 0.1f},
        {"EffectsVolume leaves Music alone",
         [](AudioSource&, AudioSystem& a) { a.mixer().SetFloat("EffectsVolume", -80.0f); }, 1.0f},
        {"all three multiply",
         [](AudioSource& s, AudioSystem& a) {
             // Source, group and master each halve the level: 0.5 * 0.5 * 0.5 = 0.125.
             s.SetVolume(0.5f);
             a.mixer().SetFloat("MusicVolume", -6.0206f);
             a.mixer().SetFloat("MasterVolume", -6.0206f);
         },
         0.125f},
        {"mute", [](AudioSource& s, AudioSystem&) { s.SetMute(true); }, 0.0f},
        {"one-shot at scale 0.5",
         [](AudioSource& s, AudioSystem&) {
             // The main clip must stop first, or its full level would be added to the one-shot's
             // half.
             s.Stop();
             s.PlayOneShot(s.clip(), 0.5f);
         },
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, as mixer and listener settings would otherwise carry over to
        // the next.
        AudioWorld aw(AudioMode::Loopback);
        auto& s = aw.Source(ConstantClip(0.5f, 5.0));
        // Without this group MusicVolume would not be the parameter that governs the source, and
        // the EffectsVolume case would prove nothing.
        s.SetOutputGroup("Music");
        aw.t.Frames(3);
        const float reference = TailLevel(*aw.audio);
        ASSERT_GT(reference, 0.1f);
        c.apply(s, *aw.audio);
        aw.t.Frames(2);  // gain changes glide over a few samples; measure after
        EXPECT_NEAR(TailLevel(*aw.audio) / reference, c.ratio, 2e-3);
    }
}

TEST_F(LoopbackTest, StereoClipReachesBothChannelsUnchanged) {
    std::vector<float> frames;
    // The two channels differ in size and sign, so swapping, mixing or copying one into the other
    // would show.
    for (int i = 0; i < 48000; ++i) frames.insert(frames.end(), {0.5f, -0.25f});
    auto& s = w->Source(AudioClip::FromFloat("stereo", 2, 48000, std::move(frames)));
    w->t.Frames(3);
    ASSERT_TRUE(s.isPlaying());
    auto r = w->audio->RenderedSamples();
    // Output is interleaved: the last two values are the left and right of the final frame.
    EXPECT_NEAR(r[r.size() - 2], 0.5f, 1e-4);
    EXPECT_NEAR(r[r.size() - 1], -0.25f, 1e-4);
}

TEST_F(LoopbackTest, ClipOutlivingItsDeviceIsUploadedAgainToTheNext) {
    // The test keeps its own reference, so the clip survives the first world along with whatever
    // it remembers of that device.
    auto clip = ToneClip(440, 0.5f, 1.0);
    w->Source(clip);
    w->t.Frames(3);
    ASSERT_GT(Peak(w->audio->RenderedSamples()), 0.2f);
    w.reset();  // the world, its system and its device go; the clip stays
    AudioWorld next(AudioMode::Loopback);
    auto& s = next.Source(clip);
    next.t.Frames(3);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_GT(Peak(next.audio->RenderedSamples()), 0.2f);
}

TEST_F(LoopbackTest, ClipFreedWhileTheDeviceIsOpenReleasesItsBuffer) {
    {
        auto& s = w->Source(ToneClip(440, 0.5f, 0.05), true, "short");
        // 0.05 s is 3 frames, so after 5 no voice is using the clip when it is let go.
        w->t.Frames(5);  // plays out
        s.SetClip(nullptr);  // the last owner: the clip and its buffer go now
    }
    // Loading and hearing a new clip shows that the device still works once the old buffer has
    // gone.
    auto& again = w->Source(ToneClip(220, 0.5f, 1.0));
    w->audio->ClearRendered();
    w->t.Frames(3);
    EXPECT_TRUE(again.isPlaying());
    EXPECT_GT(Peak(w->audio->RenderedSamples()), 0.2f);
}

TEST_F(LoopbackTest, SwitchingToNoOutputStopsEverythingAndLogsOneLine) {
    auto& s = w->Source(ToneClip(440, 0.5f, 2.0));
    w->t.Frames(2);
    ASSERT_TRUE(s.isPlaying());
    // Start-up lines are cleared, so the single line counted below comes from the switch.
    w->log.Clear();
    w->audio->SetMode(AudioMode::None);
    EXPECT_EQ(w->audio->mode(), AudioMode::None);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(w->log.Lines().size(), 1u);
    EXPECT_TRUE(w->log.Contains("muted"));
    // With no output the source still accepts Play and counts as playing, so game code that waits
    // for a sound behaves alike in both modes.
    s.Play();
    w->t.Frames(2);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(w->audio->RenderedSamples().empty());
}

// The sound card's way with a clip still being made (the music at start-up): the frame
// goes on, the source reads as playing from where it was put, and the clip sounds from
// there once its samples are in. A stalled frame would make the clip by itself after
// the generator's wait, and the silent, not-ready checks would fail.
TEST_F(LoopbackTest, ClipStillBeingMadeWaitsWithoutStallingTheFrameWhenAskedTo) {
    // This asks the system to let a source wait for an unfinished clip instead of making the clip
    // within the frame.
    w->audio->SetWaitForClips(true);
    std::promise<void> gate;
    // A shared future can be copied into the generator, which a plain one can't.
    std::shared_future<void> open = gate.get_future().share();
    auto clip = AudioClip::Deferred("late", 1, 48000, 48000 * 4, AudioClip::Format::Float32,
                                    [open](std::span<float> out) {
                                        // The wait has a limit, so a check that fails before the
                                        // gate opens can't hang the run for good.
                                        open.wait_for(std::chrono::seconds(20));
                                        std::fill(out.begin(), out.end(), 0.25f);
                                    });
    auto& s = w->Source(clip, false);
    s.SetTime(0.5f);
    s.Play();
    w->t.Frames(3);
    EXPECT_FALSE(clip->ready());
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.5f) << "a waiting clip holds its place";
    EXPECT_EQ(Peak(w->audio->RenderedSamples()), 0.0f);
    // Pausing and seeking while the clip isn't there yet must be remembered and applied when it
    // starts.
    s.Pause();
    s.SetTime(1.0f);
    EXPECT_TRUE(s.isPaused());
    gate.set_value();
    // Polls for up to 2000 * 5 ms = 10 s and stops as soon as the clip is ready.
    for (int i = 0; i < 2000 && !clip->ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(clip->ready());
    // The source takes up the finished clip during a frame, so some have to pass before its state
    // is checked.
    w->t.Frames(2);
    EXPECT_TRUE(s.isPaused()) << "paused while waiting, paused once started";
    EXPECT_FLOAT_EQ(s.time(), 1.0f);
    s.UnPause();
    w->audio->ClearRendered();
    w->t.Frames(6);  // 0.1 s
    EXPECT_NEAR(s.time(), 1.1f, 1e-4);
    EXPECT_GT(TailLevel(*w->audio), 0.1f) << "it sounds";
}

// --- behaviour that must be the same with the loopback device and with no device ---

class AudioModeTest : public ::testing::TestWithParam<AudioMode> {
protected:
    // The skip applies to the loopback run alone; the run without a device works on any machine.
    void SetUp() override {
        if (GetParam() == AudioMode::Loopback) BULWARK_SKIP_WITHOUT_LOOPBACK();
        w = std::make_unique<AudioWorld>(GetParam());
        ASSERT_EQ(w->audio->mode(), GetParam());
    }
    std::unique_ptr<AudioWorld> w;
};

// Every TEST_P of this suite runs once per mode, with the mode's name at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Modes, AudioModeTest, ::testing::Values(AudioMode::Loopback, AudioMode::None),
                         [](const auto& info) { return std::string(AudioModeName(info.param)); });

TEST_P(AudioModeTest, PositionAdvancesExactlyWithTheRenderedFramesTimesPitch) {
    struct Case {
        float pitch;
        float frameTime;
        int clipRate;
    };
    const Case cases[] = {
        {1.0f, 1.0f / 60, 48000}, {2.0f, 1.0f / 60, 48000}, {0.5f, 1.0f / 60, 48000},
        {1.0f, 1.0f / 70, 48000},  // 685.7 frames per frame: the remainder carries over
        {2.0f, 0.013f, 48000},     {1.0f, 1.0f / 60, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", frame " + std::to_string(c.frameTime) + " s, clip " +
                     std::to_string(c.clipRate) + " Hz");
        AudioWorld aw(GetParam());
        aw.t.frameTime = c.frameTime;
        auto& s = aw.Source(ConstantClip(0.1f, 10.0, c.clipRate), false);
        s.SetPitch(c.pitch);
        s.Play();
        const long long start = aw.audio->renderedFrames();
        double seconds = 0;
        for (int frame = 1; frame <= 25; ++frame) {
            aw.t.Frames(1);
            seconds += c.frameTime;
            const long long rendered = aw.audio->renderedFrames() - start;
            const double clock = aw.t.world.time().unscaledTimeExact();
            // The total comes from the clock and is not a sum of rounded frames: at 1/70 s it is
            // 685 after one frame and 1371 after two, so no remainder is lost. The small addition
            // keeps a clock just under a whole number from losing a frame.
            ASSERT_EQ(aw.audio->renderedFrames(), static_cast<long long>(std::floor(clock * 48000 + 1e-6)));
            const double expected = rendered * static_cast<double>(c.pitch) * c.clipRate / 48000.0;
            // At the device's own rate the position must match to the sample. A 44100 Hz clip is
            // resampled, 800 rendered frames being 735 of its own, and may be off by one.
            ASSERT_NEAR(static_cast<double>(s.timeSamples()), expected, c.clipRate == 48000 ? 0.0 : 1.0) << frame;
            ASSERT_NEAR(s.timeExact(), expected / c.clipRate, 1.0 / c.clipRate) << frame;
        }
        // Compared with the plain sum of frame times, the position may lag by the part of a frame
        // not yet rendered.
        EXPECT_NEAR(s.timeExact(), seconds * c.pitch, 2.0 / 48000 * c.pitch + 1e-6);
    }
}

TEST_P(AudioModeTest, ClipPlaysForItsLengthDividedByPitch) {
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        AudioWorld aw(GetParam());
        auto& s = aw.Source(ConstantClip(0.1f, 0.25), false);  // 12000 frames
        s.SetPitch(pitch);
        s.Play();
        // Rounded up because a clip that ends inside a frame is seen to stop when that frame is
        // done: 15 frames at pitch 1, 7.5 and so 8 at pitch 2, 30 at pitch 0.5.
        const int framesToEnd = static_cast<int>(std::ceil(12000 / (800 * pitch)));  // whole 1/60 s frames
        aw.t.Frames(framesToEnd - 1);
        EXPECT_TRUE(s.isPlaying());
        EXPECT_NEAR(s.time(), (framesToEnd - 1) * 800 * pitch / 48000.0f, 1e-5);
        aw.t.Frames(1);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_EQ(s.time(), 0.0f);
    }
}

TEST_P(AudioModeTest, SoundKeepsTimeWhileTheGameIsFrozenOrSpedUp) {
    auto& s = w->Source(ConstantClip(0.1f, 5.0), false);
    s.Play();
    // Neither a frozen nor a tripled game time may change the 800 sample frames rendered per
    // frame.
    w->t.world.time().SetTimeScale(0.0f);
    w->t.Frames(6);
    EXPECT_EQ(s.timeSamples(), 6 * 800);
    w->t.world.time().SetTimeScale(3.0f);
    w->t.Frames(6);
    EXPECT_EQ(s.timeSamples(), 12 * 800);
}

TEST_P(AudioModeTest, LoopingClipWrapsAroundAndKeepsPlaying) {
    auto& s = w->Source(ConstantClip(0.1f, 0.25), false);
    s.SetLoop(true);
    s.Play();
    w->t.Frames(40);  // 32000 frames: twice round and 8000 in
    EXPECT_TRUE(s.isPlaying());
    // The position wraps inside the 12000 frames of the clip: 32000 - 24000 = 8000.
    EXPECT_EQ(s.timeSamples(), 32000 - 2 * 12000);
}

TEST_P(AudioModeTest, PauseHoldsThePositionAndPlayOrUnPauseResumes) {
    auto& s = w->Source(ConstantClip(0.1f, 5.0), false);
    s.Play();
    w->t.Frames(3);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    w->t.Frames(5);
    // Still the 3 * 800 reached before the pause, although 5 more frames have been rendered.
    EXPECT_EQ(s.timeSamples(), 2400);
    s.UnPause();
    w->t.Frames(1);
    EXPECT_EQ(s.timeSamples(), 3200);
    s.Pause();
    s.Play();  // on a paused source: resumes rather than restarts
    w->t.Frames(1);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.timeSamples(), 4000);
    s.Play();  // on a playing one: restarts
    // The restart shows at once, before another frame runs.
    EXPECT_EQ(s.timeSamples(), 0);
}

TEST_P(AudioModeTest, SetTimeMovesThePlayingClipOrWhereTheNextPlayStarts) {
    auto& s = w->Source(ConstantClip(0.1f, 4.0), false);
    // With nothing playing, the position is kept for the next Play, which starts from there and
    // not from 0.
    s.SetTime(1.5f);
    EXPECT_FLOAT_EQ(s.time(), 1.5f);
    s.Play();
    w->t.Frames(6);  // 0.1 s
    EXPECT_NEAR(s.time(), 1.6f, 1e-5);
    s.SetTime(3.0f);
    EXPECT_NEAR(s.time(), 3.0f, 1e-5);
    w->t.Frames(6);
    EXPECT_NEAR(s.time(), 3.1f, 1e-5);
    s.SetTime(99.0f);  // clamped inside the clip
    EXPECT_LT(s.time(), 4.0f);
    // Stop also forgets the position, so the negative time below is tested on a stopped source,
    // where it is held at 0.
    s.Stop();
    EXPECT_EQ(s.time(), 0.0f);
    s.SetTime(-3.0f);
    EXPECT_EQ(s.time(), 0.0f);
}

TEST_P(AudioModeTest, PlayOnAwakeStartsAtStartUnlessASiblingSwitchesItOffInAwake) {
    // Awake of every component on the object has to come before the source's Start, or this switch
    // would be too late.
    struct Quiet : Component {
        void Awake() override { GetComponent<AudioSource>()->SetPlayOnAwake(false); }
    };
    auto& loud = w->Source(ConstantClip(0.1f, 5.0), true, "loud");
    AudioSource* quiet = nullptr;
    {
        // Quiet is added after the source it switches off, so the order in which the two were
        // added must not matter.
        World::BuildScope scope(w->t.world);
        auto& o = w->t.world.CreateObject("quiet");
        quiet = &o.AddComponent<AudioSource>();
        quiet->SetClip(ConstantClip(0.1f, 5.0));
        o.AddComponent<Quiet>();
    }
    EXPECT_FALSE(loud.isPlaying()) << "nothing plays before Start";
    w->t.Frames(1);
    EXPECT_TRUE(loud.isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
}

TEST_P(AudioModeTest, DeactivationStopsAndReactivationReplaysWithPlayOnAwake) {
    auto& s = w->Source(ConstantClip(0.1f, 5.0));
    s.PlayOneShot(ConstantClip(0.1f, 5.0));
    w->t.Frames(10);
    ASSERT_TRUE(s.isPlaying());
    // One voice for the main clip and one for the one-shot; deactivation must free both.
    ASSERT_EQ(w->audio->busyVoices(), 2);
    s.gameObject().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(w->audio->busyVoices(), 0);
    {
        LogCapture quiet;
        s.Play();  // inactive: refused, with one warning
        s.Play();
        EXPECT_EQ(quiet.Count("cannot play while inactive"), 1);
    }
    EXPECT_FALSE(s.isPlaying());
    s.gameObject().SetActive(true);
    // No frame is needed here: unlike the first time, when the source waits for Start, it plays
    // again on activation.
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.timeSamples(), 0) << "starts over";
}

TEST_P(AudioModeTest, DestroyingThePlayingObjectFreesItsVoices) {
    auto& s = w->Source(ConstantClip(0.1f, 5.0));
    w->t.Frames(1);
    s.PlayOneShot(ConstantClip(0.1f, 5.0));
    ASSERT_EQ(w->audio->busyVoices(), 2);
    w->t.world.Destroy(s.gameObject());
    // Destroying is followed by a frame before the voices are counted.
    w->t.Frames(1);
    EXPECT_EQ(w->audio->busyVoices(), 0);
    w->t.Frames(2);  // nothing refers to the freed source any more
}

TEST_P(AudioModeTest, ManyOneShotsReuseTheOldestVoicesWhenThePoolIsFull) {
    auto& s = w->Source(ConstantClip(0.1f, 5.0));
    w->t.Frames(1);
    const int voices = w->audio->voiceCount();
    auto shot = ConstantClip(0.1f, 5.0);
    // Left at its usual value, the per-clip cap would hold the copies back before the pool was
    // full.
    w->audio->SetMaxCopiesPerClip(voices * 2);  // the pool, not the per-clip cap, is what fills up
    LogCapture quiet;
    for (int i = 0; i < voices * 2; ++i) s.PlayOneShot(shot);
    // Twice as many shots as voices, yet the main clip keeps its own, which leaves voices - 1 for
    // the one-shots.
    EXPECT_EQ(w->audio->busyVoices(), voices);
    EXPECT_TRUE(s.isPlaying()) << "one-shots never take the main clip's voice";
    // Taking over an old voice is normal running and isn't logged.
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST(AudioNoDeviceTest, TheModeIsAnnouncedWithOneInfoLine) {
    LogCapture log;
    // Built without a world: the announcement comes from the constructor, so the capture has to
    // exist before it.
    AudioSystem audio(AudioMode::None);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    EXPECT_TRUE(log.Contains("the sound is muted"));
}

TEST(AudioNoSystemTest, SourceWithoutAnAudioSystemPlaysNothingAndReadsStopped) {
    TestWorld t;
    auto& s = t.world.CreateObject("speaker").AddComponent<AudioSource>();
    s.SetClip(ConstantClip(0.1f, 1.0));
    s.Play();
    s.PlayOneShot(s.clip());
    t.Frames(3);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    // Settings are kept by the source itself and work without a system.
    s.SetVolume(0.3f);
    s.Stop();
    EXPECT_FLOAT_EQ(s.volume(), 0.3f);
}

TEST(AudioSourceSettingsTest, OutOfRangeValuesAreClampedAndNaNIgnored) {
    TestWorld t;
    auto& s = t.world.CreateObject("speaker").AddComponent<AudioSource>();
    s.SetVolume(3.0f);
    EXPECT_EQ(s.volume(), 1.0f);
    s.SetVolume(-1.0f);
    EXPECT_EQ(s.volume(), 0.0f);
    s.SetPitch(10.0f);
    EXPECT_EQ(s.pitch(), AudioSource::kMaxPitch);
    s.SetPitch(0.0f);
    // Zero is raised to the lowest pitch, so a playing clip always moves forward and comes to its
    // end.
    EXPECT_EQ(s.pitch(), AudioSource::kMinPitch);
    LogCapture log;
    s.SetPitch(std::nanf(""));
    EXPECT_EQ(s.pitch(), AudioSource::kMinPitch);
    EXPECT_TRUE(log.Contains("pitch must be a number"));
    AudioListener::SetVolume(t.world, 2.0f);
    EXPECT_EQ(AudioListener::Volume(t.world), 1.0f) << "without an AudioSystem nothing plays: it reads 1";
    // The system joins a world that already has a source; from here on the listener volume has a
    // place to be stored.
    auto& audio = t.world.AddSystem<AudioSystem>(AudioMode::None);
    AudioListener::SetVolume(t.world, 2.0f);
    EXPECT_EQ(AudioListener::Volume(t.world), 1.0f);
    AudioListener::SetVolume(t.world, -1.0f);
    // Read from the system directly, to show that the static call reached this world's own volume.
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    AudioListener::SetVolume(t.world, std::nanf(""));
    EXPECT_EQ(AudioListener::Volume(t.world), 0.0f) << "NaN is ignored";
}
