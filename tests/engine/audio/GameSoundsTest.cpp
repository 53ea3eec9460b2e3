/*
 * Checks the game's sounds in two ways: by reading clip samples directly for length, edges, level,
 * pitch and repeatability, and by playing them through the loopback device and measuring the
 * captured output. Effects and Tracks flatten GameSounds into lists, so one rule can be applied to
 * a whole kind of clip. The playback tests add an AudioSystem in loopback mode to a TestWorld,
 * start music with PlayFrom and advance frames before they look at the capture. They are skipped
 * where OpenAL has no loopback device.
 */
#include "content/sounds/EffectSynth.h"
#include "content/sounds/GameSounds.h"
#include "content/sounds/MusicSynth.h"
#include "engine/Log.h"
#include "engine/audio/AudioSource.h"
#include "tests/TestWorld.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace bulwark;
using content::GameSounds;
using engine::AudioClip;

namespace {

std::vector<std::shared_ptr<AudioClip>> Effects(const GameSounds& g) {
    // Copies the vector of pointers, so appending here leaves the shared GameSounds list as it
    // was.
    std::vector<std::shared_ptr<AudioClip>> all = g.blockHits;
    all.insert(all.end(), {g.shot, g.pickup, g.gameOver, g.buttonClick});
    return all;
}

std::vector<std::shared_ptr<AudioClip>> Tracks(const GameSounds& g) {
    std::vector<std::shared_ptr<AudioClip>> all = g.menuTracks;
    all.insert(all.end(), g.gameTracks.begin(), g.gameTracks.end());
    return all;
}

// A music source as the game has it, playing `track` from `seconds` on.
engine::AudioSource& PlayFrom(test::TestWorld& t, std::shared_ptr<AudioClip> track, float seconds) {
    auto& s = t.world.CreateObject("music").AddComponent<engine::AudioSource>();
    // Starting is left to the explicit Play() below, once group, clip and position are set.
    s.SetPlayOnAwake(false);
    s.SetOutputGroup("Music");
    s.SetClip(std::move(track));
    s.SetTime(seconds);
    s.Play();
    return s;
}

// Gain 1 gives 0 dB and 0.5 about -6 dB. The floor keeps silence finite, at -180 dB, instead of
// taking the logarithm of zero.
float Db(float gain) { return 20.0f * std::log10(std::max(gain, 1e-9f)); }

// A click is a jump from silence: the clip must start and end on (almost) nothing and
// get there smoothly.
void ExpectNoClickAtTheEdges(const AudioClip& c) {
    SCOPED_TRACE(c.name());
    // Guards the n - 1 and n - 2 below against wrapping on an empty clip. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_GT(c.samples(), 100u);
    const std::size_t n = c.samples();
    EXPECT_LT(std::fabs(c.Sample(0)), 1e-3f);
    EXPECT_LT(std::fabs(c.Sample(n - 1)), 1e-3f);
    EXPECT_LT(std::fabs(c.Sample(1)), 0.02f);
    EXPECT_LT(std::fabs(c.Sample(n - 2)), 0.02f);
}

} // namespace

TEST(GameSoundsTest, EverySoundExistsWithItsExpectedShape) {
    const GameSounds& g = GameSounds::Get();
    EXPECT_GE(g.blockHits.size(), 6u);
    for (const auto& c : Effects(g)) {
        ASSERT_TRUE(c);
        SCOPED_TRACE(c->name());
        EXPECT_FALSE(c->empty());
        EXPECT_LT(c->length(), 3.0f) << "effects are short";
    }
    const auto tracks = Tracks(g);
    EXPECT_GE(tracks.size(), 3u);
    EXPECT_FALSE(g.menuTracks.empty());
    EXPECT_FALSE(g.gameTracks.empty());
    for (const auto& c : tracks) {
        SCOPED_TRACE(c->name());
        EXPECT_GE(c->length(), 30.0f);
        EXPECT_LE(c->length(), 90.0f);
    }
}

TEST(GameSoundsTest, NoClipClicksAndEveryLevelSitsBelowFullScale) {
    const GameSounds& g = GameSounds::Get();
    float quietestEffect = 0.0f;
    for (const auto& c : Effects(g)) {
        ExpectNoClickAtTheEdges(*c);
        const float peak = Db(c->Peak());
        EXPECT_LT(peak, 0.0f) << c->name();
        // -7 dB is a linear peak of about 0.45. For the music below, -3 and -12 dB are about 0.71
        // and 0.25.
        EXPECT_GT(peak, -7.0f) << c->name() << " is too quiet beside the others";
        quietestEffect = std::min(quietestEffect, peak);
    }
    for (const auto& c : Tracks(g)) {
        ExpectNoClickAtTheEdges(*c);
        const float peak = Db(c->Peak());
        EXPECT_LT(peak, -3.0f) << c->name() << ": music sits below the effects";
        EXPECT_GT(peak, -12.0f) << c->name();
    }
}

TEST(GameSoundsTest, MusicNeverDropsOutBeforeItsEnding) {
    for (const auto& c : Tracks(GameSounds::Get())) {
        SCOPED_TRACE(c->name());
        const std::size_t rate = static_cast<std::size_t>(c->frequency());
        const std::size_t seconds = static_cast<std::size_t>(c->length());
        // Skips the first second and the ending. A 40.5 s track gives seconds = 40, so s runs from
        // 1 to 36 and the last window ends at 37 s.
        for (std::size_t s = 1; s + 3 < seconds; ++s) {
            double sum = 0;
            for (std::size_t i = s * rate; i < (s + 1) * rate; ++i) sum += c->Sample(i) * c->Sample(i);
            // The mean square is a power, hence 10 rather than 20 times the logarithm; -40 dB is
            // an RMS of 0.01. The added 1e-12 keeps digital silence at -120 dB.
            ASSERT_GT(10.0 * std::log10(sum / rate + 1e-12), -40.0) << "second " << s << " is (nearly) silent";
        }
    }
}

TEST(GameSoundsTest, StrongerBlocksSoundLower) {
    const GameSounds& g = GameSounds::Get();
    // Above any possible count, since the window holds 2400 samples, so tier 0 passes its first
    // comparison.
    int previous = 1 << 30;
    for (std::size_t tier = 0; tier < g.blockHits.size(); ++tier) {
        const AudioClip& c = *g.blockHits[tier];
        // Zero crossings from 10 to 60 ms, once the knock of the attack has died away.
        int crossings = 0;
        // Crossings stand in for pitch: a steady 400 Hz tone changes sign about 40 times in these
        // 50 ms. The indices assume 48 kHz.
        for (std::size_t i = 480; i < 2880; ++i)
            if ((c.Sample(i - 1) < 0) != (c.Sample(i) < 0)) ++crossings;
        EXPECT_LT(crossings, previous) << "tier " << tier;
        previous = crossings;
    }
    struct Case {
        int strength;
        std::size_t tier;
    };
    // The expected tiers follow the highest power of two within the strength: 100 lies between 64
    // and 128, so tier 6. 5000 would give 12 but stays at 7, and strengths below 1 use tier 0.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{100, 6},
                          Case{5000, 7}}) {
        EXPECT_EQ(g.BlockHit(c.strength), g.blockHits[c.tier]) << "strength " << c.strength;
    }
}

TEST(GameSoundsTest, SynthesisIsDeterministic) {
    EXPECT_EQ(content::MakeBlockHit(3), content::MakeBlockHit(3));
    EXPECT_EQ(content::MakeGameOver(), content::MakeGameOver());
    content::SongPlan plan = GameSounds::GamePlans()[0];
    plan.bars = 6;  // short, but with intro, a section and the ending
    // Sized after bars is changed, because the frame count is taken from the plan.
    std::vector<float> a(content::SongFrames(plan)), b(content::SongFrames(plan));
    content::RenderSong(plan, a);
    content::RenderSong(plan, b);
    EXPECT_EQ(a, b);
    // Two silent buffers would also compare equal; this rules them out.
    EXPECT_GT(test::Peak(a), 0.1f);
}

TEST(GameSoundsTest, MusicTrackPlaysThroughTheLoopbackDevice) {
    BULWARK_SKIP_WITHOUT_LOOPBACK();
    engine::LogCapture log;
    test::TestWorld t;
    auto& audio = t.world.AddSystem<engine::AudioSystem>(engine::AudioMode::Loopback);
    auto& s = PlayFrom(t, GameSounds::Get().gameTracks[0], 20.0f);  // 16-bit samples, made as it starts
    t.Frames(30);
    EXPECT_TRUE(s.isPlaying());
    // Thirty frames of 1/60 s advance the position by half a second.
    EXPECT_NEAR(s.time(), 20.5f, 1e-3);
    EXPECT_GT(test::Peak(audio.RenderedSamples()), 0.05f);
}

// The moment that used to clip: a volley whose balls hit blocks in the same frames, over
// the game music, with shots and a pickup. The mix stays within full scale.
TEST(GameSoundsTest, BusyVolleyOverTheMusicNeverLeavesFullScale) {
    BULWARK_SKIP_WITHOUT_LOOPBACK();
    engine::LogCapture log;
    test::TestWorld t;
    auto& audio = t.world.AddSystem<engine::AudioSystem>(engine::AudioMode::Loopback);
    const GameSounds& sounds = GameSounds::Get();
    PlayFrom(t, sounds.gameTracks[0], 20.0f);
    auto& field = t.world.CreateObject("field").AddComponent<engine::AudioSource>();
    field.SetOutputGroup("Effects");
    auto& fortress = t.world.CreateObject("fortress").AddComponent<engine::AudioSource>();
    fortress.SetOutputGroup("Effects");
    t.Frames(1);
    for (int frame = 0; frame < 30; ++frame) {
        // Twelve one-shots a frame for 30 frames start 360 hits, with the tiers rotating so that
        // different clips overlap.
        for (int hit = 0; hit < 12; ++hit) field.PlayOneShot(sounds.blockHits[(frame + hit) % sounds.blockHits.size()]);
        if (frame % 12 == 0) fortress.PlayOneShot(sounds.shot);
        if (frame == 10) field.PlayOneShot(sounds.pickup);
        t.Frames(1);
    }
    t.RunFor(0.5f);
    const auto rendered = audio.RenderedSamples();
    // 48000 interleaved floats are half a second of stereo at 48 kHz, enough for the peaks to mean
    // something.
    ASSERT_GT(rendered.size(), 48000u);
    EXPECT_GT(test::Peak(rendered), 0.5f) << "loud enough to have clipped";
    EXPECT_LE(test::Peak(rendered), 1.0f);
}
