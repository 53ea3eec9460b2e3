/*
 * Streams float samples into a temporary file and turns it into the finished WAV at the end.
 * Open() writes a header with zero sizes, Append() adds and counts samples, and Close() rewrites
 * the header with the real sizes before renaming. The first error is kept in error_ and turns
 * later appends into no-ops, so callers may check once, at Close().
 */
#include "engine/audio/WavWriter.h"

#include "engine/SafeFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace bulwark::engine {

namespace {

constexpr std::size_t kHeaderBytes = 58;  // RIFF, fmt (18), fact and data chunk heads
// The size fields are 32 bits wide and the RIFF one also counts header bytes. Stereo at 48000 Hz
// reaches this limit after about 3 hours and 6 minutes.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;
constexpr std::size_t kBufferBytes = 1 << 20;

void Put16(std::uint8_t*& p, std::uint16_t v) {
    *p++ = static_cast<std::uint8_t>(v);
    *p++ = static_cast<std::uint8_t>(v >> 8);
}

// Lowest byte first, as WAV requires: 48000 is written as 80 BB 00 00 in hex.
void Put32(std::uint8_t*& p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *p++ = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutTag(std::uint8_t*& p, const char* tag) {
    std::memcpy(p, tag, 4);
    p += 4;
}

} // namespace

WavWriter::~WavWriter() { Discard(); }

bool WavWriter::Open(const std::filesystem::path& path, int sampleRate, int channels) {
    Discard();
    error_.clear();
    samples_ = 0;
    path_ = path;
    rate_ = sampleRate;
    channels_ = channels;
    if (sampleRate <= 0 || channels <= 0) {
        Fail("no sound format");
        return false;
    }
    std::string why;
    const int fd = SafeFile::CreateBeside(path, part_, why);
    if (fd < 0) {
        Fail(why);
        return false;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        Fail(std::strerror(errno));
        ::close(fd);
        std::error_code ec;
        std::filesystem::remove(part_, ec);
        return false;
    }
    // Must come before the first write to the stream.
    std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
    return WriteHeader();
}

bool WavWriter::WriteHeader() {
    const std::uint64_t dataBytes = samples_ * sizeof(float);
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::uint8_t* p = h.data();
    PutTag(p, "RIFF");
    // Excludes the tag and this field: one second of stereo at 48000 Hz gives 384000 + 50.
    Put32(p, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes));
    PutTag(p, "WAVE");
    PutTag(p, "fmt ");
    Put32(p, 18);
    Put16(p, 3);  // IEEE float
    Put16(p, static_cast<std::uint16_t>(channels_));
    Put32(p, static_cast<std::uint32_t>(rate_));
    Put32(p, static_cast<std::uint32_t>(rate_ * channels_ * sizeof(float)));
    Put16(p, static_cast<std::uint16_t>(channels_ * sizeof(float)));
    Put16(p, 32);
    Put16(p, 0);
    PutTag(p, "fact");
    Put32(p, 4);
    Put32(p, static_cast<std::uint32_t>(frames()));
    PutTag(p, "data");
    Put32(p, static_cast<std::uint32_t>(dataBytes));
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
        Fail(std::strerror(errno));
        return false;
    }
    return true;
}

void WavWriter::Append(std::span<const float> samples) {
    if (!file_ || failed() || samples.empty()) return;
    // Checked before writing, so a batch that does not fit is refused whole.
    if ((samples_ + samples.size()) * sizeof(float) > kMaxDataBytes) {
        Fail("the sound is longer than a WAV file can hold");
        return;
    }
    static_assert(sizeof(float) == 4, "WAV float samples are 4 bytes");
    if (std::fwrite(samples.data(), sizeof(float), samples.size(), file_) != samples.size()) {
        Fail(std::strerror(errno));
        return;
    }
    samples_ += samples.size();
}

bool WavWriter::Close() {
    if (!file_) return false;
    if (!failed()) {
        // Flushing first brings out write errors still hidden in the buffer.
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) Fail(std::strerror(errno));
        else if (WriteHeader() && std::fflush(file_) != 0) Fail(std::strerror(errno));
    }
    // Closing can fail too, so the rename waits for its result.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed && !failed()) Fail(std::strerror(errno));
    if (!failed()) {
        std::string why;
        if (SafeFile::Replace(part_, path_, why)) return true;
        Fail(why);
    }
    if (failed()) {
        std::error_code ec;
        std::filesystem::remove(part_, ec);
        return false;
    }
    return true;
}

void WavWriter::Fail(std::string why) {
    // Later errors usually follow from the first, so that one is kept.
    if (error_.empty()) error_ = std::move(why);
}

void WavWriter::Discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(part_, ec);
}

} // namespace bulwark::engine
