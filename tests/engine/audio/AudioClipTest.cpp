/*
 * Checks how AudioClip turns raw or generated samples into a clip: its length and shape, what it
 * refuses or repairs, and when deferred content is made. FromInt16 and FromFloat take their
 * samples at once, while Deferred keeps a generator and runs it on first use. Bad input never
 * throws here; it gives an empty or repaired clip and is reported through the log, which
 * LogCapture collects.
 */
#include "engine/Log.h"
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace bulwark::engine;

TEST(AudioClipTest, ShapeAndLengthFollowTheSamples) {
    // Samples are interleaved, so 88200 values in two channels are 44100 per channel, or one
    // second at this rate.
    auto stereo = AudioClip::FromInt16("s", 2, 44100, std::vector<std::int16_t>(44100 * 2, 1000));
    EXPECT_EQ(stereo->samples(), 44100u);
    EXPECT_FLOAT_EQ(stereo->length(), 1.0f);
    EXPECT_EQ(stereo->channels(), 2);
    EXPECT_NEAR(stereo->Sample(10, 1), 1000 / 32767.0f, 1e-6);
    EXPECT_EQ(stereo->Sample(44100, 0), 0.0f) << "outside the clip";
    auto mono = AudioClip::FromFloat("m", 1, 48000, std::vector<float>(24000, -0.5f));
    EXPECT_FLOAT_EQ(mono->length(), 0.5f);
    // The peak is a magnitude: samples of -0.5 give 0.5.
    EXPECT_FLOAT_EQ(mono->Peak(), 0.5f);
}

TEST(AudioClipTest, BadInputIsLoggedAndGivesAnEmptyOrRepairedClip) {
    LogCapture log;
    // 30 values divide evenly by 3, so it is the channel count alone that gets this clip refused.
    EXPECT_TRUE(AudioClip::FromFloat("three", 3, 48000, std::vector<float>(30, 0.1f))->empty());
    EXPECT_TRUE(log.Contains("3 channels"));
    EXPECT_TRUE(AudioClip::FromInt16("slow", 1, 1000, std::vector<std::int16_t>(30, 1))->empty());
    EXPECT_TRUE(log.Contains("1000 Hz"));
    EXPECT_TRUE(AudioClip::Deferred("none", 1, 48000, 100, AudioClip::Format::Float32, nullptr)->empty());

    // Five values make two stereo pairs; the one left over is dropped.
    auto odd = AudioClip::FromFloat("odd", 2, 48000, std::vector<float>(5, 0.1f));
    EXPECT_EQ(odd->samples(), 2u);
    EXPECT_TRUE(log.Contains("whole number"));

    // NaN becomes 0 and values beyond full scale are cut to 1 or -1, while the good 0.5 isn't
    // counted among the repairs.
    auto wild = AudioClip::FromFloat("wild", 1, 48000, {0.5f, std::nanf(""), 3.0f, -7.0f});
    ASSERT_EQ(wild->samples(), 4u);
    EXPECT_EQ(wild->Sample(1), 0.0f);
    EXPECT_EQ(wild->Sample(2), 1.0f);
    EXPECT_EQ(wild->Sample(3), -1.0f);
    EXPECT_TRUE(log.Contains("repaired"));

    // The length is judged before anything is generated, so a request for 2^40 samples must fail
    // without running the generator.
    EXPECT_TRUE(AudioClip::Deferred("endless", 1, 48000, std::size_t{1} << 40, AudioClip::Format::Int16,
                                    [](std::span<float>) { FAIL() << "never generated"; })
                    ->empty());
    EXPECT_TRUE(log.Contains("longer than 30 minutes"));

    auto sloppy = AudioClip::Deferred("sloppy", 1, 48000, 3, AudioClip::Format::Float32, [](std::span<float> out) {
        out[0] = std::nanf("");
        out[1] = 2.0f;
        out[2] = 0.5f;
    });
    // This first read runs the generator, and its output goes through the same repair as samples
    // handed in directly.
    EXPECT_EQ(sloppy->Sample(0), 0.0f);
    EXPECT_EQ(sloppy->Sample(1), 1.0f);
    EXPECT_EQ(sloppy->Sample(2), 0.5f);
    EXPECT_EQ(sloppy->repairedSamples(), 2u);
}

TEST(AudioClipTest, DeferredContentIsMadeOnceOnFirstUseEvenWhenAskedFromTwoThreads) {
    std::atomic<int> fills{0};
    auto clip = AudioClip::Deferred("late", 1, 48000, 48000, AudioClip::Format::Int16, [&](std::span<float> out) {
        ++fills;
        // The pause keeps the first fill running long enough for the second thread to ask
        // meanwhile, which would expose a double fill.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = 0.25f;
    });
    EXPECT_FLOAT_EQ(clip->length(), 1.0f) << "the length is known before the content";
    EXPECT_FALSE(clip->ready());
    EXPECT_EQ(fills.load(), 0);
    std::thread other([&] { clip->Prepare(); });
    const float s = clip->Sample(100);  // waits for the other thread's fill if it runs
    other.join();
    // 0.25 has no exact 16-bit value, hence the tolerance, a few steps of 1/32767 wide.
    EXPECT_NEAR(s, 0.25f, 1e-4);
    EXPECT_TRUE(clip->ready());
    EXPECT_EQ(fills.load(), 1);
    EXPECT_EQ(clip->int16Data().size(), 48000u);
    EXPECT_TRUE(clip->floatData().empty());
}
