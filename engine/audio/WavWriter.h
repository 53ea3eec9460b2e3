#pragma once
// Writes interleaved float samples to a 32-bit float WAV file (format 3, with the fact
// chunk that such files carry). Samples pass through a large stdio buffer, so the disk is
// reached about every few seconds of stereo sound, not every frame, and appending
// allocates nothing.
//
// The file is written under a new name beside `path` and renamed to `path` by Close()
// once every byte is written (engine/SafeFile: a target that is not a regular file is
// refused, nothing planted under the temporary name is followed); after a failure at any
// step (such a target, a folder that does not exist, a full disk, a run longer than a WAV
// file can hold) nothing is left at `path`, Close() returns false and error() says why.
// Destroying an open writer discards its file. Main thread only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace bulwark::engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::filesystem::path& path, int sampleRate, int channels);
    void Append(std::span<const float> samples);
    bool Close();

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::uint64_t frames() const { return channels_ ? samples_ / static_cast<std::uint64_t>(channels_) : 0; }

private:
    void Fail(std::string why);
    void Discard();
    bool WriteHeader();

    std::filesystem::path path_, part_;
    std::FILE* file_ = nullptr;
    int rate_ = 0, channels_ = 0;
    std::uint64_t samples_ = 0;
    std::string error_;
};

} // namespace bulwark::engine
