/*
 * Checks WavWriter by writing into a scratch folder and reading the result back with the
 * independent ReadFloatWav. The success path goes through Open, several Append calls and Close;
 * the failure path covers an Open that fails and a writer destroyed without Close. Counting folder
 * entries shows whether stray files remain.
 */
#include "engine/audio/WavWriter.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace bulwark;
namespace fs = std::filesystem;

namespace {

struct WavWriterTest : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("bulwark-wav-" + std::to_string(getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    long Files() const { return std::distance(fs::directory_iterator(dir), fs::directory_iterator{}); }
};

} // namespace

TEST_F(WavWriterTest, WritesTheSamplesAsAFloatWaveInBlocks) {
    const fs::path file = dir / "out.wav";
    engine::WavWriter w;
    ASSERT_TRUE(w.Open(file, 48000, 2));
    std::vector<float> expected;
    for (int block = 0; block < 3; ++block) {
        std::vector<float> s(1600 + block);  // an odd block leaves half a frame until the next
        // The values run from -1.599 to 2.0, so clamping to full scale would show up in the exact
        // comparison below.
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(block) - 0.001f * static_cast<float>(i);
        w.Append(s);
        expected.insert(expected.end(), s.begin(), s.end());
    }
    EXPECT_FALSE(fs::exists(file)) << "nothing at the name until the file is complete";
    ASSERT_TRUE(w.Close()) << w.error();
    const test::FloatWav read = test::ReadFloatWav(file);
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.sampleRate, 48000);
    // The blocks hold 1600 + 1601 + 1602 = 4803 samples. Integer division expects 2401 whole
    // frames here, while the data must still hold all 4803.
    EXPECT_EQ(read.factFrames, expected.size() / 2);
    EXPECT_EQ(read.samples, expected);
    EXPECT_EQ(Files(), 1) << "no part file left behind";
}

TEST_F(WavWriterTest, FailuresLeaveNothingBehindAndSayWhy) {
    engine::WavWriter missingFolder;
    EXPECT_FALSE(missingFolder.Open(dir / "no" / "out.wav", 48000, 2));
    EXPECT_FALSE(missingFolder.error().empty());
    missingFolder.Append(std::vector<float>(10, 0.5f));
    EXPECT_FALSE(missingFolder.Close());

    {
        // The inner scope runs the writer's destructor before the files are counted.
        engine::WavWriter abandoned;  // a run that stops before closing it
        ASSERT_TRUE(abandoned.Open(dir / "out.wav", 48000, 2));
        abandoned.Append(std::vector<float>(10, 0.5f));
    }
    EXPECT_EQ(Files(), 0);
}
