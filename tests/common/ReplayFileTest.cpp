/*
 * Checks that WriteReplay and ReadReplay undo each other and that ReadReplay refuses altered bytes
 * with a message that fits the damage. Sample() and SampleWithStart() supply the games; the
 * refusal tests write one, drop its four-byte checksum, alter the body at fixed offsets and Seal
 * it again, so that the reader gets past the checksum to the rule under test. Those offsets are
 * counted by hand from the sample data, so the samples and the constants must change together.
 */
#include "common/ReplayFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <string>
#include <vector>

using namespace bulwark;
using engine::Input;

namespace {

// A short game with every kind of change a frame record can carry.
Replay Sample() {
    Replay r;
    // Five characters, which the offsets below count on: a version of another length would move
    // kSeedAt and everything after it.
    r.gameVersion = "1.2.3";
    r.rulesSeed = 0x1234'5678'9abc'def0ull;
    r.ballBonus = true;
    r.finished = true;
    r.finalScore = 4321;
    r.clock = {812.25, 901.5, 0.0125f, 0.0f};
    // One Input lives through the whole loop, so what is pressed in one frame carries on until its
    // release: the pointer goes down in frame 3 and up in 9, Left goes down in 12 and up in 15.
    Input in;
    for (int i = 0; i < 40; ++i) {
        in.BeginFrame();
        // The comma keeps both calls under the one if; the position is set first, so the press
        // happens there.
        if (i == 3) in.SetPointerPosition({120.5f, 640.25f}), in.PressPointer();
        if (i == 9) in.ReleasePointer();
        if (i == 12) in.PressKey(engine::Key::Left);
        if (i == 15) in.ReleaseKey(engine::Key::Left);
        if (i == 20) in.AppendText("héllo");
        if (i == 22) in.AddWheel({0, -2});
        if (i == 25) in.SetStick({0.5f, -1.0f});
        ReplayFrame f;
        // The frame time changes once, at frame 30, and the screen once, at frame 35, so the file
        // has to carry a change in the middle of a game as well as long runs of equal values.
        f.dt = i < 30 ? 1.0f / 60 : 1.0f / 144;
        f.screen = i < 35 ? engine::IVec2{540, 960} : engine::IVec2{720, 1280};
        f.input = in.Snapshot();
        r.frames.push_back(f);
    }
    // The first number is the frame, and these must rise or the reader refuses the file. The last
    // checkpoint stands at 40, the number of frames, and carries the final score of 4321.
    r.checkpoints = {{10, 2, 0, 77}, {30, 3, 12, 78}, {40, 4, 4321, 79}};
    return r;
}

// Sample() with what a game began on: format 2.
Replay SampleWithStart() {
    Replay r = Sample();
    // A start that is present is what makes WriteReplay choose format 2; without it the same game
    // is written as format 1.
    r.start.emplace();
    r.start->rateCheckIn = 0.375;
    r.start->preferences = {{"AppRateCounter", 14}, {"RateAppLater", 1}, {"Z", -7}};
    return r;
}

// Appends the checksum of the body as four bytes, lowest first, the way a replay file ends. The
// body passed in must not have a checksum yet, or the old one would be summed as data.
std::vector<std::uint8_t> Seal(std::vector<std::uint8_t> body) {
    const std::uint32_t sum = ReplayChecksum(body);
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return body;
}

// Header offsets of Sample(): "BWRP", version, flags, then the 5-byte game version.
constexpr std::size_t kVersionAt = 4, kFlagsAt = 6, kSeedAt = 14, kClockAt = 14 + 8 + 4 + 4,
                      kFramesAt = kClockAt + 8 + 8 + 4 + 4;

// Overwrites four bytes in place, lowest first. The caller must make sure that at + 3 is inside
// the vector, since nothing here checks it.
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// SampleWithStart()'s start block: the rate check (flag, f64), the count, then its
// preferences in key order.
constexpr std::size_t kStartAt = kFramesAt, kPrefsAt = kStartAt + 1 + 8, kFirstKeyAt = kPrefsAt + 1;

// Keeps the header, then one frame of the given bytes and no checkpoints.
void OneFrame(std::vector<std::uint8_t>& b, std::initializer_list<std::uint8_t> frame) {
    // Cuts at the frame count, which only works on a format 1 body: in format 2 the start block
    // begins at this offset. The counts of frames and checkpoints are both four bytes, lowest
    // first.
    b.resize(kFramesAt);
    b.insert(b.end(), {1, 0, 0, 0});
    b.insert(b.end(), frame);
    b.insert(b.end(), {0, 0, 0, 0});
}

} // namespace

TEST(ReplayFileTest, WhatIsWrittenReadsBackFrameForFrame) {
    const Replay r = Sample();
    const std::vector<std::uint8_t> bytes = WriteReplay(r);
    const ReplayReading back = ReadReplay(bytes);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.replay.gameVersion, r.gameVersion);
    EXPECT_EQ(back.replay.rulesSeed, r.rulesSeed);
    EXPECT_TRUE(back.replay.ballBonus);
    EXPECT_TRUE(back.replay.finished);
    EXPECT_EQ(back.replay.finalScore, 4321);
    EXPECT_EQ(back.replay.clock.time, 812.25);
    EXPECT_EQ(back.replay.clock.unscaledTime, 901.5);
    EXPECT_EQ(back.replay.clock.accumulator, 0.0125f);
    EXPECT_EQ(back.replay.clock.timeScale, 0.0f);
    EXPECT_EQ(back.replay.checkpoints, r.checkpoints);
    ASSERT_EQ(back.replay.frames.size(), r.frames.size());
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.replay.frames[i].dt, r.frames[i].dt);
        EXPECT_EQ(back.replay.frames[i].screen, r.frames[i].screen);
        EXPECT_TRUE(back.replay.frames[i].input == r.frames[i].input);
    }
    // Unchanged input costs one byte a frame.
    EXPECT_LT(bytes.size(), 40u * 4 + 100);
    // Frame 20 is the one in which the text was typed. The pointer was released in frame 9 and the
    // stick first moves in 25, so neither may show up in the restored input.
    Input restored;
    restored.Restore(back.replay.frames[20].input);
    EXPECT_STREQ(restored.TextTyped(), "héllo");
    EXPECT_TRUE(restored.PointerHeld() == false && restored.Stick() == engine::Vec2(0, 0));
}

TEST(ReplayFileTest, HostileBytesAreRefusedWithAReason) {
    const std::vector<std::uint8_t> good = WriteReplay(Sample());
    // The body without its four checksum bytes, ready to be altered and sealed.
    const std::vector<std::uint8_t> body(good.begin(), good.end() - 4);
    // Each case changes the body and seals it again unless it says otherwise.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        bool reseal;
        const char* says;
    };
    // Resealed cases must fail on their content, the others on the checksum or before it. Some
    // values are picked to get past an earlier check: 100,000 frames is under the limit but more
    // than the bytes left, and a cut 60 bytes into the frames still leaves one byte for each of
    // the 40, so reading fails inside a frame. In the clock case, 0xbf as the top byte of the f64
    // sets its sign and makes the time negative.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, false, "not a replay"},
        {"another file", [](auto& b) { b[0] = 'P'; }, true, "not a replay"},
        {"a newer format", [](auto& b) { b[kVersionAt] = 3; }, true, "replay format 3 is not one"},
        {"format 0", [](auto& b) { b[kVersionAt] = 0; }, true, "replay format 0 is not one"},
        {"one flipped bit", [](auto& b) { b[kSeedAt] ^= 1; }, false, "damaged: the checksum"},
        {"no checksum", [](auto& b) { b.resize(b.size() - 2); }, false, "damaged"},
        {"a clock that runs backwards", [](auto& b) { b[kClockAt + 7] = 0xbf; }, true, "clock at the start"},
        {"unknown flags", [](auto& b) { b[kFlagsAt + 1] = 0x80; }, true, "unknown header flags"},
        {"a game version with a control character", [](auto& b) { b[9] = '\n'; }, true, "not printable"},
        {"a billion frames", [](auto& b) { PutU32(b, kFramesAt, 1'000'000'000u); }, true, "more than a replay may hold"},
        {"more frames than bytes", [](auto& b) { PutU32(b, kFramesAt, 100'000u); }, true, "fewer bytes than the frames"},
        {"cut in the header", [](auto& b) { b.resize(12); }, true, "cut short in the"},
        {"cut in the frames", [](auto& b) { b.resize(kFramesAt + 4 + 60); }, true, "in frame"},
        {"a frame time that is not a number",
         [](auto& b) { OneFrame(b, {1, 0x00, 0x00, 0xc0, 0x7f}); }, true, "out of its range"},
        {"a key this game does not have",
         [](auto& b) { OneFrame(b, {8, 0, 0, 0, 0x80, 0, 0, 0, 0}); }, true, "out of its range"},
        {"a stick pushed past its end",
         [](auto& b) { OneFrame(b, {128, 0, 0, 0, 0x40, 0, 0, 0, 0}); }, true, "out of its range"},
        {"checkpoints out of order",
         [](auto& b) {
             // The last two checkpoints' frames (30, 40) swapped.
             const std::size_t last = b.size() - 13, before = last - 13;
             // A checkpoint takes 13 bytes and begins with its frame, so the order becomes 10, 40,
             // 30. The body has no checksum here, so its end is the end of the last checkpoint.
             PutU32(b, before, 40), PutU32(b, last, 30);
         },
         true, "out of frame order"},
        {"bytes after the checkpoints", [](auto& b) { b.push_back(0); }, true, "do not fill the rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = c.reseal ? body : good;
        c.change(bytes);
        if (c.reseal) bytes = Seal(bytes);
        const ReplayReading r = ReadReplay(bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
    // The control: if Seal or the cut body were wrong, the resealed cases above could be refused
    // for that alone.
    EXPECT_TRUE(ReadReplay(Seal(body)).ok) << "the untouched body reads";
}

TEST(ReplayFileTest, WhatAGameBeganOnReadsBackAndFormat1FilesStillRead) {
    for (const bool due : {true, false}) {
        SCOPED_TRACE(due ? "a rate check to come" : "the launch had checked");
        Replay r = SampleWithStart();
        // An empty rateCheckIn stands for a launch that had already checked, and must read back as
        // empty, not as 0.
        if (!due) r.start->rateCheckIn.reset();
        const std::vector<std::uint8_t> bytes = WriteReplay(r);
        EXPECT_EQ(bytes[kVersionAt], 2);
        const ReplayReading back = ReadReplay(bytes);
        ASSERT_TRUE(back.ok) << back.error;
        ASSERT_TRUE(back.replay.start.has_value());
        EXPECT_EQ(*back.replay.start, *r.start);
        EXPECT_EQ(back.replay.frames.size(), r.frames.size());
        EXPECT_EQ(back.replay.checkpoints, r.checkpoints);
        // Writing the reading again must give the same bytes, which also covers fields not
        // compared one by one above.
        EXPECT_EQ(WriteReplay(back.replay), bytes);
    }
    // A replay that knows nothing of its start is written as format 1, byte for byte as
    // before; a file an earlier game wrote reads, and writes back unchanged.
    EXPECT_EQ(WriteReplay(Sample())[kVersionAt], 1);
    // Binary mode matters: on Windows, text mode would translate line ends and alter the bytes.
    std::ifstream in(std::string(BULWARK_SOURCE_DIR) + "/tests/common/corpus/whole-game.bwreplay", std::ios::binary);
    const std::vector<std::uint8_t> old{std::istreambuf_iterator<char>(in), {}};
    // A file that can't be opened leaves the vector empty, so this has to stop the test before
    // old[kVersionAt] is read.
    ASSERT_GT(old.size(), 100u);
    ASSERT_EQ(old[kVersionAt], 1);
    const ReplayReading read = ReadReplay(old);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_FALSE(read.replay.start.has_value());
    EXPECT_TRUE(read.replay.finished);
    EXPECT_EQ(WriteReplay(read.replay), old);
}

TEST(ReplayFileTest, AHostileStartIsRefusedWithAReason) {
    const std::vector<std::uint8_t> good = WriteReplay(SampleWithStart());
    const std::vector<std::uint8_t> body(good.begin(), good.end() - 4);
    // Writes the bits of a double, lowest byte first, so that even a NaN can be put into the body.
    auto putF64 = [](std::vector<std::uint8_t>& b, std::size_t at, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        const char* says;
    };
    // Offsets count from the start block: the flag at 54, the f64 at 55, the count of preferences
    // at 63 and the length of the first key at 64. With a count of 4, the reader takes the frame
    // count and the bytes after it for a fourth preference.
    const Case cases[] = {
        {"a rate check neither to come nor made", [](auto& b) { b[kStartAt] = 2; }, "neither to come nor made"},
        {"a rate check at no time", [&](auto& b) { putF64(b, kStartAt + 1, std::nan("")); }, "out of its range"},
        {"a rate check a day away", [&](auto& b) { putF64(b, kStartAt + 1, 86400); }, "out of its range"},
        {"more preferences than may be", [](auto& b) { b[kPrefsAt] = 17; }, "more than a replay may hold"},
        {"more preferences than there are", [](auto& b) { b[kPrefsAt] = 4; }, "preference"},
        {"an empty key", [](auto& b) { b[kFirstKeyAt] = 0; }, "no key of 1 to 64"},
        {"a key with a control character", [](auto& b) { b[kFirstKeyAt + 1] = '\t'; }, "no key of 1 to 64"},
        {"a key twice",
         [](auto& b) {
             // "RateAppLater" (12 bytes) made "AppRateCounter"'s twin by its length and bytes.
             const std::size_t second = kFirstKeyAt + 1 + 14 + 4;
             // The first key's length byte, its 14 characters and its four-byte value put the
             // second key's length at 64 + 1 + 14 + 4 = 83. Length and characters are replaced
             // together, so the entries after it still line up and only the repeated key is wrong.
             const std::string twin = "AppRateCounter";
             b[second] = static_cast<std::uint8_t>(twin.size());
             b.erase(b.begin() + second + 1, b.begin() + second + 1 + 12);
             b.insert(b.begin() + second + 1, twin.begin(), twin.end());
         },
         "repeats a key"},
        {"cut in the start", [](auto& b) { b.resize(kStartAt + 5); }, "cut short in the start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = body;
        c.change(bytes);
        const ReplayReading r = ReadReplay(Seal(bytes));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
    EXPECT_TRUE(ReadReplay(Seal(body)).ok) << "the untouched body reads";
}
