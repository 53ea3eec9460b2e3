/*
 * Runs PitchVariation and SelectRandomAudioClip on objects in a test world and judges them by what
 * their AudioSource then shows: its pitch, its clip and whether it plays. The pitch tests with a
 * source share PitchRig, which builds the object and samples the pitch frame by frame. The clip
 * tests build their own object and use either scripted draws, to fix the choice, or the world's
 * own, to cover the list. Fields and seeds are set before the first frame runs, so that the first
 * draw already uses them.
 */
#include "audio/PitchVariation.h"
#include "audio/SelectRandomAudioClip.h"
#include "tests/audio/GameAudioSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

using namespace bulwark;
using namespace bulwark::engine;
using bulwark::test::AudioRig;
using bulwark::test::LevelClip;
using bulwark::test::ScriptedDraws;

namespace {

struct PitchRig {
    explicit PitchRig(float min, float max, bool keepSwitching) {
        auto& o = rig.t.world.CreateObject("Hit");
        source = &o.AddComponent<AudioSource>();
        source->SetClip(LevelClip("ring", 0.1f, 10.0));
        variation = &o.AddComponent<PitchVariation>();
        variation->minValue = min;
        variation->maxValue = max;
        variation->keepSwitching = keepSwitching;
    }
    // Every pitch the source had, one reading per frame.
    std::vector<float> Pitches(float seconds) {
        std::vector<float> seen;
        // The added half rounds to the nearest frame; a plain cast could lose one when the
        // division lands just below a whole number. At a frame time of 0.02, 2.2 s gives 110
        // frames.
        const int frames = static_cast<int>(seconds / rig.t.frameTime + 0.5f);
        for (int i = 0; i < frames; ++i) {
            rig.t.Frames(1);
            // Compares with the last reading only, so the size is the number of changes seen plus
            // one, and a pitch that comes back later counts again.
            if (seen.empty() || seen.back() != source->pitch()) seen.push_back(source->pitch());
        }
        return seen;
    }
    AudioRig rig;
    AudioSource* source = nullptr;
    PitchVariation* variation = nullptr;
};

} // namespace

TEST(PitchVariationTest, PitchStaysWithinItsRangeAndChangesEveryHalfSecondWhenAsked) {
    struct Case {
        float min, max;
        bool keepSwitching;
        int pitches;  // distinct pitches over 2.2 s
    };
    // With switching on, 2.2 s holds the first pitch and changes at 0.5, 1.0, 1.5 and 2.0 s, which
    // makes 5. A range of no width redraws the same value, so it shows 1.
    const Case cases[] = {{0.95f, 1.05f, false, 1}, {0.8f, 1.2f, true, 5}, {1.1f, 1.1f, true, 1}};
    for (int seed = 1; seed <= 5; ++seed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " seed " + std::to_string(seed));
            PitchRig p(c.min, c.max, c.keepSwitching);
            p.rig.t.world.random().SetRunSeed(static_cast<std::uint64_t>(seed));
            const std::vector<float> seen = p.Pitches(2.2f);
            EXPECT_EQ(static_cast<int>(seen.size()), c.pitches);
            for (float pitch : seen) {
                EXPECT_GE(pitch, c.min);
                EXPECT_LE(pitch, c.max);
            }
        }
    }
}

TEST(PitchVariationTest, PitchReachesThePlaybackRate) {
    BULWARK_SKIP_WITHOUT_LOOPBACK();
    PitchRig p(0.8f, 1.2f, false);
    p.rig.t.world.random().SetRunSeed(3);
    p.rig.t.RunFor(1.0f);
    ASSERT_TRUE(p.source->isPlaying());
    // The product holds only because keepSwitching is off and one pitch lasts the whole second: at
    // pitch 1.1 the clip stands at 1.1 s.
    EXPECT_NEAR(p.source->time(), p.source->pitch() * 1.0f, 1e-3) << "the clip moves on at its pitch";
}

TEST(PitchVariationTest, FrozenTimeOrAClearedFlagStopsTheChanges) {
    {
        SCOPED_TRACE("time scale 0");
        PitchRig p(0.5f, 2.0f, true);
        // Lets the first pitch be set before time stops, so the one value counted below is that
        // pitch held through 2 s of frames.
        p.rig.t.Frames(1);
        p.rig.t.world.time().SetTimeScale(0.0f);
        EXPECT_EQ(p.Pitches(2.0f).size(), 1u);
    }
    {
        SCOPED_TRACE("keepSwitching cleared");
        PitchRig p(0.5f, 2.0f, true);
        p.rig.t.Frames(1);
        p.variation->keepSwitching = false;
        // A change already waiting when the flag is cleared may still come, hence two values; left
        // on, switching would show more over 2 s.
        EXPECT_LE(p.Pitches(2.0f).size(), 2u) << "at most one more change";
    }
}

TEST(PitchVariationTest, ObjectWithoutAnAudioSourceIsLeftAlone) {
    AudioRig rig;
    auto& v = rig.t.world.CreateObject("Silent").AddComponent<PitchVariation>();
    v.keepSwitching = true;
    rig.t.RunFor(1.0f);
    // Even with keepSwitching set, no routine may be left running when there is no source to
    // change.
    EXPECT_EQ(rig.t.world.routines().RunningCount(), 0u);
}

TEST(SelectRandomAudioClipTest, DrawnClipPlaysAndBadListsPlayNothing) {
    struct Case {
        const char* name;
        int clips;
        // Indexes handed out in place of random ones. With three clips the valid ones are 0 to 2,
        // so 3 is just past the end: nothing plays, and unlike the empty list it gives no warning.
        std::deque<int> draws;
        int playing;  // index of the clip that plays, -1 none
        bool warns;
    };
    const Case cases[] = {
        {"third of three", 3, {2}, 2, false},
        {"first of three", 3, {0}, 0, false},
        {"empty list", 0, {}, -1, true},
        {"draw outside the list", 3, {3}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig(AudioMode::None);
        ScriptedDraws draws(rig.t.world.presentation(), c.draws);
        auto& o = rig.t.world.CreateObject("Voice");
        auto& source = o.AddComponent<AudioSource>();
        // Otherwise the source could start by itself, and playing would not prove that the
        // component started it.
        source.SetPlayOnAwake(false);
        auto& select = o.AddComponent<SelectRandomAudioClip>();
        for (int i = 0; i < c.clips; ++i) select.availableClips.push_back(LevelClip("clip" + std::to_string(i), 0.1f, 1.0));
        rig.t.Frames(1);
        if (c.playing >= 0) {
            EXPECT_TRUE(source.isPlaying());
            EXPECT_EQ(source.clip(), select.availableClips[static_cast<std::size_t>(c.playing)]);
        } else {
            EXPECT_FALSE(source.isPlaying());
        }
        select.SelectClip();  // again: no crash, no second warning
        // The count covers both the selection at start and the one by hand, so an empty list must
        // warn once over the two.
        EXPECT_EQ(rig.log.Count("nothing plays"), c.warns ? 1 : 0);
    }
}

TEST(SelectRandomAudioClipTest, EveryClipCanBeDrawnAndNoneOutsideTheList) {
    AudioRig rig(AudioMode::None);
    auto& o = rig.t.world.CreateObject("Voice");
    auto& source = o.AddComponent<AudioSource>();
    auto& select = o.AddComponent<SelectRandomAudioClip>();
    for (int i = 0; i < 4; ++i) select.availableClips.push_back(LevelClip("clip" + std::to_string(i), 0.1f, 0.5));
    rig.t.Frames(1);
    std::set<const AudioClip*> seen;
    // With even draws, the chance that 200 of them miss one of four clips is about 4 × 0.75^200,
    // far too small to fail by luck.
    for (int i = 0; i < 200; ++i) {
        select.SelectClip();
        ASSERT_TRUE(source.isPlaying());
        seen.insert(source.clip().get());
    }
    EXPECT_EQ(seen.size(), 4u);
}
