/*
 * Checks the arithmetic of AudioMixer, from decibels to gain and from exposed parameter names to
 * the gain of a group. SetFloat stores decibels under a name, and GroupGain multiplies the group's
 * own gain by those of its parents. Unknown names and NaN make the calls fail without changing
 * what was stored.
 */
#include "engine/Log.h"
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bulwark::engine;

TEST(AudioMixerTest, DecibelsMapToGainWithSilenceAtMinus80AndACapAtPlus20) {
    struct Case {
        float db, gain;
    };
    for (const Case& c : {Case{0, 1}, Case{-6.0206f, 0.5f}, Case{-20, 0.1f}, Case{1, 1.12202f}, Case{20, 10},
                          Case{40, 10}, Case{-79.9f, 1.0116e-4f}, Case{-80, 0}, Case{-90, 0}}) {
        SCOPED_TRACE(c.db);
        // The tolerance follows the expected gain, as the values run from 10 down to 0.0001; the
        // small constant keeps it above zero for silence. -79.9 dB still gives a gain, so -80 is a
        // sharp cut.
        EXPECT_NEAR(AudioMixer::DecibelsToGain(c.db), c.gain, c.gain * 1e-4f + 1e-9f);
    }
    EXPECT_EQ(AudioMixer::DecibelsToGain(std::nanf("")), 0.0f);
}

TEST(AudioMixerTest, ExposedParametersReadBackAndChildGroupsMultiplyTheirParents) {
    AudioMixer m;
    // A value the mixer would not return by itself, so reading 0 proves that GetFloat wrote it.
    float v = 123;
    ASSERT_TRUE(m.GetFloat("MusicVolume", v));
    EXPECT_EQ(v, 0.0f);
    const unsigned before = m.version();
    ASSERT_TRUE(m.SetFloat("MusicVolume", -90.0f));
    ASSERT_TRUE(m.GetFloat("MusicVolume", v));
    EXPECT_EQ(v, -90.0f) << "the value written is read back, even below silence";
    EXPECT_NE(m.version(), before);
    EXPECT_EQ(m.GroupGain(m.FindGroup("Music")), 0.0f);

    ASSERT_TRUE(m.SetFloat("MusicVolume", -6.0206f));
    ASSERT_TRUE(m.SetFloat("MasterVolume", -6.0206f));
    // Music at 0.5 under a master at 0.5 gives 0.25, while Effects, still at 0 dB, shows the
    // master's 0.5 alone.
    EXPECT_NEAR(m.GroupGain(m.FindGroup("Music")), 0.25f, 1e-5);
    EXPECT_NEAR(m.GroupGain(m.FindGroup("Effects")), 0.5f, 1e-5);
    EXPECT_NEAR(m.GroupGain(AudioMixer::kMaster), 0.5f, 1e-5);

    const int voices = m.AddGroup("Voices", "Effects");
    ASSERT_TRUE(m.Expose("VoicesVolume", "Voices"));
    ASSERT_TRUE(m.SetFloat("EffectsVolume", -20.0f));
    // Three levels: master 0.5, Effects 0.1 and Voices at 0 dB give 0.5 * 0.1 * 1 = 0.05.
    EXPECT_NEAR(m.GroupGain(voices), 0.05f, 1e-5);
    EXPECT_EQ(m.AddGroup("Voices"), voices) << "an existing name is not added twice";
}

TEST(AudioMixerTest, UnknownNamesReturnFalseAndAreLoggedOnceEach) {
    AudioMixer m;
    LogCapture log;
    float v = 7;
    EXPECT_FALSE(m.SetFloat("SfxVolume", -10));
    EXPECT_FALSE(m.SetFloat("SfxVolume", -10));
    EXPECT_FALSE(m.GetFloat("SfxVolume", v));
    EXPECT_EQ(v, 7.0f) << "out is left alone";
    EXPECT_FALSE(m.GetFloat("Other", v));
    // Two writes and a read share this name and log one line between them.
    EXPECT_EQ(log.Count("SfxVolume"), 1);
    EXPECT_EQ(log.Count("Other"), 1);
    EXPECT_FALSE(m.SetFloat("MusicVolume", std::nanf("")));
    ASSERT_TRUE(m.GetFloat("MusicVolume", v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(m.Expose("X", "NoSuchGroup"));
    // The group is still created when its parent is unknown, and plays at full gain.
    EXPECT_EQ(m.GroupGain(m.AddGroup("Orphan", "NoSuchParent")), 1.0f);
    EXPECT_TRUE(log.Contains("NoSuchParent"));
}
